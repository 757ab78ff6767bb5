// While one of these lives, the posts of this thread leave letting the windows answer to
// the loop that sends them, which does so about ten times a second (a lookup of hundreds
// of pupils, one request each). Every other post lets them answer once it is done.
#pragma once

class CPacedPosts {
 public:
  CPacedPosts() : outer_(active_) { active_ = true; }
  ~CPacedPosts() { active_ = outer_; }
  CPacedPosts(const CPacedPosts&) = delete;
  CPacedPosts& operator=(const CPacedPosts&) = delete;

  static bool Active() { return active_; }

 private:
  bool outer_;
  static inline thread_local bool active_ = false;
};

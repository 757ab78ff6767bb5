// The call identifiers that rows of the call list hold, as the upload under way last read
// or wrote them (a batch's rows as read where they were marked, among them). The service
// answers every batch of an upload with the whole day's calls; a pair that this upload
// already found or put in place changes nothing, a pair for a row it knows is judged by
// what it knows, and only the others are looked up in the call list. Kept for one upload
// only: between two of its batches nothing but the upload writes call identifiers, while
// between two runs a user may set a row to be called again.
#pragma once

#include <cstdint>
#include <unordered_map>

class CCallIdsInPlace {
 public:
  // While one is alive, the upload's pairs are kept; it forgets them when it goes.
  class Upload {
   public:
    explicit Upload(CCallIdsInPlace& ids) : ids_(ids) {
      ids_.ids_.clear();
      ids_.active_ = true;
    }
    ~Upload() {
      ids_.active_ = false;
      ids_.ids_.clear();
    }
    Upload(const Upload&) = delete;
    Upload& operator=(const Upload&) = delete;

   private:
    CCallIdsInPlace& ids_;
  };

  bool Active() const { return active_; }
  // The identifier the row holds as last known, or -1 when it is not known.
  int64_t Known(int64_t recId) const {
    const auto found = ids_.find(recId);
    return found == ids_.end() ? -1 : found->second;
  }
  // What the row holds now that its statements are committed.
  void Keep(int64_t recId, int64_t callId) {
    if (active_) ids_[recId] = callId;
  }

 private:
  bool active_ = false;
  std::unordered_map<int64_t, int64_t> ids_;
};

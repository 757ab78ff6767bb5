// Paces a loop's reports to the please-wait window and its passes of the event loop. A
// loop that runs once a pupil would otherwise wait on the display several times for each
// one; paced, the window is brought up to date and the program's windows answer (a click
// on Cancel among them) about ten times a second, whatever the number of pupils.
#pragma once

#include <chrono>

class CWaitPace {
 public:
  explicit CWaitPace(std::chrono::milliseconds every = std::chrono::milliseconds(100))
      : every_(every) {}

  // True at the first call, then once `every` has passed since the last true.
  bool Due() {
    const auto now = std::chrono::steady_clock::now();
    if (started_ && now - last_ < every_) return false;
    started_ = true;
    last_ = now;
    return true;
  }

 private:
  std::chrono::milliseconds every_;
  bool started_ = false;
  std::chrono::steady_clock::time_point last_;
};

// The progress window of the update programs as their jobs drive it. Its status line is
// the only channel back: the window's Cancel writes "Canceling" into it, which the job
// reads between the pieces of a download.
#pragma once

#include <functional>
#include <string>
#include <vector>

class IUpdaterProgress {
 public:
  static constexpr const char* kCanceling = "Canceling";

  virtual ~IUpdaterProgress() = default;
  virtual void SetStatus(const std::string& status) = 0;
  virtual std::string Status() const = 0;
  virtual void SetRange(int lower, int upper) = 0;
  virtual void SetPos(int pos) = 0;
  // Shows the window (again, after a cancel hid it) and repaints it.
  virtual void Show() = 0;
  // One pass of the message pump: 1, or 0 after a quit message.
  virtual int Pump() = 0;
  // The picture by its bitmap number (129 Parvisto, 133 Tavrel).
  virtual void SetPicture(int bitmap) = 0;

  bool IsCanceling() const { return Status() == kCanceling; }
};

// The "Updating" pause before a file is replaced: the gauge runs from 0 to 10, one step each
// `stepMs`, giving the program that started the updater time to let go of its files.
inline void ShowUpdatingPause(IUpdaterProgress& progress, const std::function<void(int)>& sleep,
                              int stepMs, bool pump) {
  progress.SetStatus("Updating");
  progress.SetRange(0, 10);
  progress.Show();
  for (int pos = 0; pos <= 10; ++pos) {
    progress.SetPos(pos);
    progress.Show();
    sleep(stepMs);
    if (pump) progress.Pump();
  }
}

// Keeps what the window would show; a test can press Cancel at a given pump.
class CRecordingProgress : public IUpdaterProgress {
 public:
  std::string status;
  int lower = 0, upper = 100, pos = 0;
  int shows = 0;
  int pumps = 0;
  bool hidden = false;
  int cancelAtPump = 0;  // 0: never
  int picture = 0;
  std::vector<std::string> statuses;

  void SetStatus(const std::string& s) override {
    status = s;
    statuses.push_back(s);
  }
  std::string Status() const override { return status; }
  void SetRange(int lo, int up) override {
    lower = lo;
    upper = up;
  }
  void SetPos(int p) override { pos = p; }
  void Show() override {
    ++shows;
    hidden = false;
  }
  int Pump() override {
    if (++pumps == cancelAtPump) {
      status = kCanceling;  // what the window's Cancel does
      hidden = true;
    }
    return 1;
  }
  void SetPicture(int bitmap) override { picture = bitmap; }
};

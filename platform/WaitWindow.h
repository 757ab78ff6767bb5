// The please-wait window as the document drives it: a small modeless window with an
// animated picture, two lines of text and, when an operation asks for them, a progress
// bar and a Cancel button. The program's window implements it; tests use the recorder.
#pragma once

#include <string>
#include <vector>

// The document creates at most one window at a time and destroys it itself. Cancel only
// sets a flag that the running operation reads between its steps.
class IWaitWindow {
 public:
  virtual ~IWaitWindow() = default;
  // A new window: both lines empty, progress bar and Cancel hidden, cancel flag clear.
  virtual void Create() = 0;
  // Stops the picture and destroys the window.
  virtual void Destroy() = 0;
  virtual void ShowPicture() = 0;
  virtual void ShowProgress(bool show) = 0;
  // The Cancel button is shown on request and never hidden again while the window lives.
  virtual void ShowCancel() = 0;
  virtual void SetLines(const std::string& first, const std::string& second) = 0;
  virtual void SetRange(int lower, int upper) = 0;
  virtual void SetPos(int pos) = 0;
  virtual bool IsCancelled() const = 0;
  // Shows the window and repaints it at once.
  virtual void ShowNow() = 0;
};

// Keeps what the window would show, and every call in order, for tests.
class CRecordingWaitWindow : public IWaitWindow {
 public:
  bool exists = false;
  int created = 0;
  int destroyed = 0;
  std::string first, second;
  bool pictureVisible = false;
  bool progressVisible = false;
  bool cancelVisible = false;
  bool cancelled = false;
  int lower = 0, upper = 100, pos = 0;
  int shown = 0;
  std::vector<std::string> calls;

  void Create() override {
    exists = true;
    ++created;
    first.clear();
    second.clear();
    pictureVisible = true;
    progressVisible = cancelVisible = cancelled = false;
    lower = 0;
    upper = 100;
    pos = 0;
    calls.push_back("Create");
  }
  void Destroy() override {
    exists = false;
    ++destroyed;
    calls.push_back("Destroy");
  }
  void ShowPicture() override {
    pictureVisible = true;
    calls.push_back("ShowPicture");
  }
  void ShowProgress(bool show) override {
    progressVisible = show;
    calls.push_back(show ? "ShowProgress" : "HideProgress");
  }
  void ShowCancel() override {
    cancelVisible = true;
    calls.push_back("ShowCancel");
  }
  void SetLines(const std::string& line1, const std::string& line2) override {
    first = line1;
    second = line2;
    calls.push_back("SetLines");
  }
  void SetRange(int lo, int up) override {
    lower = lo;
    upper = up;
    calls.push_back("SetRange");
  }
  void SetPos(int p) override {
    pos = p;
    calls.push_back("SetPos");
  }
  bool IsCancelled() const override { return cancelled; }
  void ShowNow() override {
    ++shown;
    calls.push_back("ShowNow");
  }
};

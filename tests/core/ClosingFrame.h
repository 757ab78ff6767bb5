// A main window for tests of long operations: counts the pumps of its message loop and
// reports the program closing after `open` of them.
#pragma once

#include "core/MainFrameModel.h"

class ClosingFrame : public IMainFrame {
 public:
  explicit ClosingFrame(int open) : open_(open) {}
  void ToggleSideBar() override {}
  void SetViewModeCombo(int) override {}
  void RefreshQuickLaunch() override {}
  void UpdateListBackground() override {}
  bool PumpMessages() override { return ++pumps <= open_; }
  int pumps = 0;

 private:
  int open_;
};

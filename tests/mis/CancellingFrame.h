// The main window as the document pumps it while a helper runs: at the pump `cancelAt`
// the office presses Cancel on the please-wait window, if it offers Cancel then.
#pragma once

#include "core/MainFrameModel.h"
#include "platform/WaitWindow.h"

class CancellingFrame : public IMainFrame {
 public:
  explicit CancellingFrame(CRecordingWaitWindow& wait) : wait_(wait) {}
  void ToggleSideBar() override {}
  void SetViewModeCombo(int) override {}
  void RefreshQuickLaunch() override {}
  void UpdateListBackground() override {}
  bool PumpMessages() override {
    if (++pumps == cancelAt && wait_.cancelVisible) wait_.cancelled = true;
    return true;
  }
  int pumps = 0;
  int cancelAt = -1;

 private:
  CRecordingWaitWindow& wait_;
};

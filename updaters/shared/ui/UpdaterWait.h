// The progress window of the update programs ("Auto Update"): a picture, the status line,
// the progress bar and Cancel. Cancel writes "Canceling" into the status line and hides
// the window; the job reads the line between the pieces of a download.
#pragma once

#include <string>

#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "updaters/shared/PreviewRules.h"
#include "updaters/shared/UpdaterProgress.h"

class CPreviewRect;

class CWait : public wxDialog, public IUpdaterProgress {
 public:
  enum Picture { kParvisto = 129, kPVUpdate5 = 130, kTavrel = 133 };

  // `cancel` false hides Cancel and the system menu (PVUpdate5's window).
  CWait(Picture picture, bool cancel);

  void SetStatus(const std::string& status) override;
  std::string Status() const override { return m_status; }
  void SetRange(int lower, int upper) override;
  void SetPos(int pos) override;
  void Show() override;
  int Pump() override;
  void SetPicture(int bitmap) override;

  // The pictures drawn for the program, in their design sizes.
  static wxBitmap MakePicture(Picture picture);

 private:
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  std::string m_status;
  bool m_statusChanged = true;
  wxStaticText* m_statusCtrl = nullptr;
  wxGauge* m_gauge = nullptr;
  CPreviewRect* m_picture = nullptr;
  CRepaintThrottle m_throttle;
};

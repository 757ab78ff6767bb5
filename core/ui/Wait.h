// The please-wait window: an animated picture, a first line saying what is being done, a
// second line of detail, and, when the operation asks for them, a progress bar and a
// Cancel button. Modeless; Cancel and a close request only set the cancel flag.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "controls/ui/PictureEx.h"

class CWait : public wxDialog {
 public:
  enum {
    IDC_PICTURE = 300,
    IDC_LINE1 = 1144,
    IDC_CANCEL = 1153,
    IDC_PROGRESS = 1117,
    IDC_LINE2 = 1233
  };

  explicit CWait(wxWindow* parent);
  ~CWait() override;

  // Moves both lines into their controls.
  void SetLines(const wxString& first, const wxString& second);

  int m_bCancel = 0;
  wxString m_strLine1, m_strLine2;
  CPictureEx* m_pPicture;
  wxStaticText* m_pLine1;
  wxButton* m_pCancel;
  wxGauge* m_pProgress;
  wxStaticText* m_pLine2;

 private:
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
};

// The program's own message box for numbered problems: a large icon, a red title, the
// explanation, and a red question answered Yes or No; without a question it is a notice
// with OK. The document opens the help page after a Yes (core/DocErrors.cpp).
#pragma once

#include <map>
#include <string>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "controls/ui/HMXStatic.h"

class CMessageBox : public wxDialog {
 public:
  enum {
    IDC_TITLE = 1228,
    IDC_EXPLANATION = 1169,
    IDC_QUESTION = 1168,
    IDC_ICON = 1170,
    IDC_YES = 1180,
    IDC_NO = 1181
  };

  explicit CMessageBox(wxWindow* parent);

  // Returns IDYES, IDNO, IDOK or IDCANCEL (Escape or a close request).
  int DoModal(int type, const std::string& link, const std::string& title,
              const std::string& explanation, const std::string& question);

  // The box as the prompter's "CMessageBox" dialog: fields type, link, title,
  // explanation and question.
  static int RunFromFields(wxWindow* parent, std::map<std::string, std::string>& fields);

  int m_nType = 0;
  std::string m_strLink;
  bool m_bYes = false;
  bool m_bOK = false;
  CHMXStatic* m_pTitle;
  wxStaticText* m_pExplanation;
  CHMXStatic* m_pQuestion;
  wxStaticBitmap* m_pIcon;
  wxButton* m_pOK;
  wxButton* m_pYes;
  wxButton* m_pNo;

 private:
  void OnYes(wxCommandEvent& event);
  void OnNo(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
};

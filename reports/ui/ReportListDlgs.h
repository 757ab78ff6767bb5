// The small list dialogs of the reports: "Confirm pupil" and "Other reports".
#pragma once

#include <map>
#include <string>

#include <wx/dialog.h>

class CParvistoPDoc;
class wxButton;
class wxListBox;
class wxListCtrl;

// "CWizard2a": the found pupils (Rows: forename, surname, class, id per line, tab
// separated); OK leaves the chosen line in Selected. "No match" cannot be confirmed.
class CConfirmPupilDlg : public wxDialog {
 public:
  CConfirmPupilDlg(wxWindow* parent, CParvistoPDoc& doc,
                   std::map<std::string, std::string>& fields);
  static int Run(wxWindow* parent, CParvistoPDoc& doc, std::map<std::string, std::string>& fields);
  wxListCtrl* List() const { return m_pList; }

 private:
  void UpdateOk();
  std::map<std::string, std::string>& m_fields;
  wxListCtrl* m_pList = nullptr;
  wxButton* m_pOk = nullptr;
  bool m_bNoMatch = false;
};

// "COtherReportsDlg": the web reports (Reports: one name per line); OK leaves the
// selected entry in Selected.
class COtherReportsWnd : public wxDialog {
 public:
  COtherReportsWnd(wxWindow* parent, std::map<std::string, std::string>& fields);
  static int Run(wxWindow* parent, std::map<std::string, std::string>& fields);

 private:
  std::map<std::string, std::string>& m_fields;
  wxListBox* m_pList = nullptr;
};

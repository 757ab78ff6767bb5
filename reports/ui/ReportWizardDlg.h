// The report wizard on screen: three pages (report, group of pupils, date range) whose
// choices go back to the Report Wizard command in the prompter's fields.
#pragma once

#include <map>
#include <string>

#include <wx/wizard.h>

class CParvistoPDoc;
class wxChoice;
class CShortDatePicker;
class wxListBox;
class wxStaticText;
class wxTextCtrl;
class wxWizardPageSimple;

class CReportWizardDlg : public wxWizard {
 public:
  CReportWizardDlg(wxWindow* parent, CParvistoPDoc& doc,
                   std::map<std::string, std::string>& fields);
  // "CWizardSheet": IDOK after Finish (the fields then hold the pages' values).
  static int Run(wxWindow* parent, CParvistoPDoc& doc, std::map<std::string, std::string>& fields);

  wxWizardPageSimple* Page(int n) const { return m_pPages[n - 1]; }
  void SelectReport(int index);
  void SelectGroup(int index);

 private:
  void BuildPage1();
  void BuildPage2();
  void BuildPage3();
  void OnPageChanging(wxWizardEvent& event);
  void OnFinished(wxWizardEvent& event);

  CParvistoPDoc& m_doc;
  std::map<std::string, std::string>& m_fields;
  wxWizardPageSimple* m_pPages[3] = {nullptr, nullptr, nullptr};
  wxListBox* m_pReports = nullptr;
  wxChoice* m_pNumber = nullptr;
  wxStaticText* m_pNumberLabel = nullptr;
  wxListBox* m_pGroups = nullptr;
  wxStaticText* m_pPrompt = nullptr;
  wxChoice* m_pValues = nullptr;
  wxTextCtrl* m_pName = nullptr;
  CShortDatePicker* m_pStart = nullptr;
  CShortDatePicker* m_pEnd = nullptr;
};

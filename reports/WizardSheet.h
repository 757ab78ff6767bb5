// The report wizard: three pages (report, group of pupils, date range) whose choices the
// Report Wizard command reads once the third page's Finish was pressed.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class CParvistoPDoc;

class CWizardSheet {
 public:
  // Runs the pages through the prompter ("CWizardSheet"); the result is not used, the
  // caller tests m_bFinished.
  int DoModal(CParvistoPDoc* pDoc);
  // Reads the pages' values from the fields the pages left.
  void ReadPages(const std::map<std::string, std::string>& fields);

  CParvistoPDoc* m_pDoc = nullptr;
  std::string m_strReport;      // page 1
  int m_nNumberIndex = 0;       // page 1: zero-based, so "4" is 3
  std::string m_strGroup;       // page 2
  std::string m_strGroupValue;  // page 2
  std::string m_strNameText;    // page 2 (a confirmed pupil's RecID)
  std::int64_t m_tStart = 0;    // page 3
  std::int64_t m_tEnd = 0;
  int m_bFinished = 0;
};

// "Other reports": the service's web reports, opened in the user's browser.
#pragma once

#include <string>
#include <vector>

class CParvistoPDoc;

class COtherReportsDlg {
 public:
  struct Report {
    const char* name;
    const char* path;
  };
  // The list entries in their order.
  static const std::vector<Report>& Reports();
  // The system code that the report pages take, by interface type ("" for others).
  static std::string SystemCode(int interfaceType);

  // Lists the reports through the prompter ("COtherReportsDlg"); OK opens the selected
  // one. The caller ignores the result.
  int DoModal(CParvistoPDoc* pDoc);
  // The handler of OK for the entry at `position` (none selected: -1, nothing opens).
  void OpenReport(int position);
  // The address of the entry at `position`; "" for none.
  std::string ReportURL(int position) const;

  CParvistoPDoc* m_pDoc = nullptr;
};

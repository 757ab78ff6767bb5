// The "Log File" page without its window: the log folder and how long logs stay, the
// list of the folder's logs, opening and uploading chosen logs. Page 4 of the Configure
// sheet.
#pragma once

#include <string>
#include <vector>

#include "config/PropertyPage.h"

class CLogFileDlgPage : public CPropertyPage {
 public:
  struct LogRow {
    std::string name;
    std::string created;  // "%Y-%m-%d", local time
  };
  static const char* const kHeadings;

  CLogFileDlgPage() : CPropertyPage("Log File") {}

  void OnInitDialog() override;
  void OnOK() override;
  // The document's LogFilePath takes the folder at once; the rows, newest first.
  void FillLogList();
  // A folder chosen in the picker (the page then fills the list again); false when none.
  bool BrowseForFolder();
  // One arrow click of the days spin; never below 0.
  void OnDaysSpin(int step);
  void OnFieldChanged() { SetModified(); }
  // The selected rows by index, in list order.
  void OnOpenLog(const std::vector<int>& selected);
  void OnSendLogs(const std::vector<int>& selected);

  std::string m_strFolder;
  int m_nDays = 0;
  std::vector<LogRow> m_Rows;
};

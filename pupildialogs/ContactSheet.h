// The "Contact details" sheet without its window: the row of the call list that both
// pages show (the view's row copy) and the two pages, in the order AmendTabOrder gives.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CParvistoPDoc;
class CCurrentDayTable;
class CContactDlgPageSIMS;
class CAmendReportDlgPage;

// One row of CurrentDay, PreviousDay or ReportWizard as the pages read it: every column
// by name as text.
struct CallRowCopy {
  std::map<std::string, std::string> columns;
  long long key = 0;  // DOSRecID of a CurrentDay row, 0 for the other tables
  std::string Get(const std::string& name) const {
    auto it = columns.find(name);
    return it == columns.end() ? std::string() : it->second;
  }
  int GetInt(const std::string& name) const;
};

class CMyPropertySheet1 {
 public:
  CMyPropertySheet1();
  ~CMyPropertySheet1();

  // Prepares both pages for the row; the window (or a test) then runs them. Returns 1
  // when the Amend Report page comes first.
  int DoModal(int row, CParvistoPDoc* document);
  bool AmendFirst() const { return m_bAmendFirst; }

  CContactDlgPageSIMS& ContactPage() { return *m_pContact; }
  CAmendReportDlgPage& AmendPage() { return *m_pAmend; }
  CallRowCopy& Row() { return m_Row; }

  // The row copy now matches the table: what the pages wrote is theirs, anything that
  // differs later was written elsewhere.
  void MarkRowLoaded() { m_Loaded = m_Row; }
  // Reads the row on display again into the copy (and marks it loaded); false when the
  // table no longer holds it.
  bool ReloadRow();
  // A page wrote these columns of the row on display: the copy and the loaded copy take
  // what the table now holds for them, so that only another workstation's changes to the
  // row count as changed elsewhere.
  void TakeOwnWrite(const std::vector<std::string>& columns);
  // True (after the log line and the message) when the row is gone from its table or
  // another workstation changed it since the pages loaded it: nothing may be written then.
  bool RowChangedElsewhere();
  // The sheet's OK: each page writes only when it holds a change, both from the row on
  // screen. `languageIndex` as the Contacts page's OnOK takes it. Returns IDOK.
  int OnOK(int languageIndex);

 private:
  bool ReadRowAgain(CallRowCopy* row);

  std::unique_ptr<CContactDlgPageSIMS> m_pContact;
  std::unique_ptr<CAmendReportDlgPage> m_pAmend;
  CallRowCopy m_Row;
  CallRowCopy m_Loaded;
  bool m_bAmendFirst = false;
};

namespace pupildialogs {
// Reads the row of the table of the display mode (0 CurrentDay, 1 PreviousDay,
// 2 ReportWizard) that `where` names; false for other modes or when there is none.
bool ReadCallRow(CParvistoPDoc& doc, int mode, const std::string& where, CallRowCopy* row);
// The date part of the row as "%d/%m/%Y": now for CurrentDay, the row's Date otherwise.
std::string RowDateText(const CParvistoPDoc& doc, const CallRowCopy& row);
// A time value's local date as "%d/%m/%Y", or "%Y-%m-%d" with `iso`; today's by default.
std::string DateText(std::int64_t time, bool iso);
std::string TodayText(bool iso = false);
// Today at 00:00 local time.
std::int64_t TodayMidnight();
// Opens the CurrentDay row `key`, lets `edit` change it, recalculates its call status and
// saves it; returns the status ("" when there is no such row).
std::string RecheckRow(CParvistoPDoc& doc, long long key,
                       const std::function<void(CCurrentDayTable&)>& edit);
}  // namespace pupildialogs

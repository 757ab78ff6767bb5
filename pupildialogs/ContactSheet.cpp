/*
 * Holds one call list row for two dialog pages and checks, before OK writes anything, that the row
 * has not changed in the meantime. m_Row is the copy both pages work from and m_Loaded is its
 * state at the last load; the check reads the table again and compares with m_Loaded. A page that
 * writes outside OK therefore has to bring m_Loaded up to date through TakeOwnWrite, MarkRowLoaded
 * or ReloadRow. The free functions read rows, format dates and recalculate the status of a
 * CurrentDay row.
 */
#include "pupildialogs/ContactSheet.h"

#include <cstdlib>
#include <ctime>

#include "calllist/CallStatusRules.h"
#include "calllist/DbContactLookup.h"
#include "calllist/DocRuleSettings.h"
#include "calllist/ValidationPass.h"
#include "core/ParvistoPDoc.h"
#include "platform/Clock.h"
#include "platform/OdbcQuery.h"
#include "platform/Prompter.h"
#include "pupildialogs/AmendReportPage.h"
#include "pupildialogs/ContactsPage.h"
#include "pupildialogs/DialogQueries.h"

int CallRowCopy::GetInt(const std::string& name) const { return std::atoi(Get(name).c_str()); }

CMyPropertySheet1::CMyPropertySheet1()
    : m_pContact(std::make_unique<CContactDlgPageSIMS>()),
      m_pAmend(std::make_unique<CAmendReportDlgPage>()) {}

CMyPropertySheet1::~CMyPropertySheet1() = default;

int CMyPropertySheet1::DoModal(int row, CParvistoPDoc* document) {
  // The Contacts page goes first: its Init loads the row into m_Row and sets the document pointer
  // used by the sheet's other methods, and the Amend page is then handed that page.
  m_pContact->Init(row, this, document);
  m_pAmend->Init(row, m_pContact.get(), document);
  m_bAmendFirst = document->AmendTabOrder != 0;
  return m_bAmendFirst ? 1 : 0;
}

bool CMyPropertySheet1::ReadRowAgain(CallRowCopy* row) {
  CParvistoPDoc& doc = *m_pContact->m_pDoc;
  const int mode = doc.m_nDisplayMode;
  // A CurrentDay row with key 512 is looked up as "DOSRecID=512". Without a key, RecID and CallID
  // together have to identify the row.
  const std::string where = mode == 0 && m_Row.key > 0
                                ? "DOSRecID=" + std::to_string(m_Row.key)
                                : "RecID=" + pupildialogs::SqlLiteral(m_Row.Get("RecID")) +
                                      " AND CallID=" + std::to_string(m_Row.GetInt("CallID"));
  return pupildialogs::ReadCallRow(doc, mode, where, row);
}

bool CMyPropertySheet1::ReloadRow() {
  // Read into a local first, so that a failed read leaves m_Row and m_Loaded as they were.
  CallRowCopy row;
  if (!ReadRowAgain(&row)) return false;
  m_Row = row;
  MarkRowLoaded();
  return true;
}

void CMyPropertySheet1::TakeOwnWrite(const std::vector<std::string>& columns) {
  CallRowCopy now;
  if (!ReadRowAgain(&now)) return;
  // Only the named columns move on in both copies. The others keep their loaded values, so a
  // change made elsewhere to one of them is still noticed.
  for (const std::string& column : columns)
    m_Row.columns[column] = m_Loaded.columns[column] = now.Get(column);
}

bool CMyPropertySheet1::RowChangedElsewhere() {
  CParvistoPDoc& doc = *m_pContact->m_pDoc;
  if (doc.m_nDisplayMode < 0 || doc.m_nDisplayMode > 2 || m_Loaded.columns.empty()) return false;
  CallRowCopy now;
  const bool found = ReadRowAgain(&now);
  // Compares all columns as text, so a single differing cell is enough to refuse the write.
  if (found && now.columns == m_Loaded.columns) return false;
  doc.WriteLog(std::string("Failed to update in AmendReportDlg: the row of RecID ") +
               m_Row.Get("RecID") +
               (found ? " was changed at another workstation since it was opened"
                      : " is no longer in the list"));
  doc.MessageBox("CAUTION: Failed to update record-please try again", "Parvisto",
                 MB_OK | MB_ICONERROR);
  return true;
}

int CMyPropertySheet1::OnOK(int languageIndex) {
  // Checked once, ahead of both pages. The Contacts page's save in mode 0 does not refresh
  // m_Loaded, so a check between the two would take that write for someone else's.
  if (RowChangedElsewhere()) return IDOK;
  if (m_pContact->HoldsChange(languageIndex)) m_pContact->OnOK(languageIndex);
  if (m_pAmend->m_bEdited) m_pAmend->OnOK();
  return IDOK;
}

namespace pupildialogs {

bool ReadCallRow(CParvistoPDoc& doc, int mode, const std::string& where, CallRowCopy* row) {
  static const char* const kTables[3] = {"CurrentDay", "PreviousDay", "ReportWizard"};
  // Keeps the mode within the three entries of kTables.
  if (mode < 0 || mode > 2) return false;
  OdbcSession* session = doc.GetCurrentDayTable().m_pSession;
  if (session == nullptr) return false;
  OdbcQuery query;
  if (FAILED(query.Open(*session,
                        std::string("SELECT * FROM ") + kTables[mode] + " WHERE " + where)) ||
      query.MoveFirst() != S_OK)
    return false;
  // Cleared only after a row was found; on the earlier failures the caller's copy stays as it was.
  row->columns.clear();
  for (size_t c = 0; c < query.ColumnCount(); ++c)
    row->columns[query.Columns()[c].name] = query.GetText(c);
  row->key = mode == 0 ? std::atoll(row->Get("DOSRecID").c_str()) : 0;
  return true;
}

std::string DateText(std::int64_t time, bool iso) {
  const std::tm tm = pv::LocalTime(static_cast<std::time_t>(time));
  char text[32];
  if (iso)
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  else
    std::strftime(text, sizeof text, "%d/%m/%Y", &tm);
  return text;
}

std::string TodayText(bool iso) { return DateText(pv::GetClock().Now(), iso); }

std::int64_t TodayMidnight() {
  std::tm tm = pv::LocalTime(pv::GetClock().Now());
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  // Lets mktime work out whether summer time applied at midnight, which can differ from now on the
  // day the clocks change.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

std::string RowDateText(const CParvistoPDoc& doc, const CallRowCopy& row) {
  if (doc.m_nDisplayMode == 0) return TodayText();
  // Ten characters are the length of dd/mm/yyyy, so a time after the date is cut off. An empty
  // Date gives an empty text.
  return row.Get("Date").substr(0, 10);
}

std::string RecheckRow(CParvistoPDoc& doc, long long key,
                       const std::function<void(CCurrentDayTable&)>& edit) {
  CCurrentDayTable& table = doc.GetCurrentDayTable();
  if (key <= 0 || table.m_pSession == nullptr) return "";
  table.m_strWhere = "DOSRecID = " + std::to_string(key);
  if (!table.Requery()) return "";
  table.MoveFirst();
  if (table.m_bEOF) return "";
  // Runs before the first ReadRow, so the contact check already sees the edited values and
  // "before" includes them.
  if (edit) edit(table);
  calllist::CallListRow before, after;
  calllist::ValidationPass::ReadRow(table, before);
  // The check works on this copy, and WriteRow gets both states to tell what the check altered.
  after = before;
  calllist::DbContactLookup lookup(*table.m_pSession, [&doc] { return doc.IsDbBusy(); });
  calllist::CheckParentContacts(after, calllist::RuleSettingsFromDocument(doc), lookup);
  calllist::ValidationPass::WriteRow(table, before, after);
  // Set whatever the check found, as the edit alone may have changed the row.
  table.m_bChanged = true;
  table.Save();
  return table.GetText("Status");
}

}  // namespace pupildialogs

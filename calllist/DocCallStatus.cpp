/*
 * Carries out the user's commands on the day's calls in the CurrentDay table: cancelling, marking
 * late, sending again, changing script, clearing the screen, and opening the letter, attempts and
 * text message dialogs. Changes to one call take a RecID and a row key, where a key of 0 or less
 * means no row was named. Cancelling and marking late run a parameterised UPDATE, while sending
 * again and changing script place the document's table object on one row, edit it and save.
 * CancelCall, ChangeCallToLate and SendCallAgain recount m_nReadyToCall once their change is
 * written.
 */
#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calllist/CallListModel.h"
#include "calllist/CallStatusRules.h"
#include "calllist/CurrentDayStatements.h"
#include "calllist/DbContactLookup.h"
#include "calllist/LetterCalls.h"
#include "calllist/DocRuleSettings.h"
#include "calllist/ValidationPass.h"
#include "core/DateHelpers.h"
#include "core/ParvistoPDoc.h"
#include "platform/Clock.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/Prompter.h"

namespace {

const char* const kRecordNotUpdated = "CAUTION: Record not updated\nPlease try again";

// The three texts must keep the prefix "Ready ", because CountReadyCalls and CancelReadyCalls find
// ready rows by their first six characters. Any other call mode gives an empty status, which
// neither of them matches.
std::string ReadyStatus(int callMode) {
  switch (callMode) {
    case 1: return "Ready to Call";
    case 2: return "Ready to Call/Text";
    case 3: return "Ready to Text";
    default: return "";
  }
}

// " AND SchoolID = ?" with the school, and the one row when the line named it.
std::string RowCondition(CParvistoPDoc& doc, long long rowKey, std::vector<OdbcParam>& params) {
  // Parameters are matched by position, so the school is pushed before the key, as their question
  // marks stand in the returned text. The caller must have its own parameters in the list already
  // and append the text at the end of its SQL.
  params.push_back(OdbcParam::Int(doc.SchID));
  // Without a row key the condition covers every row the pupil has at this school, so one change
  // may touch several calls.
  if (rowKey <= 0) return " AND SchoolID = ?";
  params.push_back(OdbcParam::Int(rowKey));
  return " AND SchoolID = ? AND DOSRecID = ?";
}

// The row a record-level change works on: the line's own row, else the pupil's first row
// at this school; 0 when there is none.
long long ResolveRowKey(CParvistoPDoc& doc, const std::string& recId, long long rowKey) {
  std::vector<OdbcParam> params = {OdbcParam::Text(recId), OdbcParam::Int(doc.SchID)};
  std::string sql = "SELECT DOSRecID FROM CurrentDay WHERE RecID = ? AND SchoolID = ?";
  if (rowKey > 0) {
    // The key is tested together with RecID and school, so a key that belongs to another pupil
    // gives 0 instead of that pupil's row.
    sql += " AND DOSRecID = ?";
    params.push_back(OdbcParam::Int(rowKey));
  }
  // The ordering settles which row is taken when the pupil has several: with keys 12 and 7 it is
  // 7.
  return calllist::QueryNumber(doc.GetCurrentDayTable(), sql + " ORDER BY DOSRecID", params);
}

// Opens the table object on that one row; false when it is not there.
bool OpenRow(CCurrentDayTable& table, long long key) {
  // The key is a number, so it can be joined into the filter as digits. The filter stays on the
  // table object after the return; code that wants other rows has to set its own before it
  // requeries.
  table.m_strWhere = "DOSRecID = " + std::to_string(key);
  if (!table.Requery()) return false;
  table.MoveFirst();
  return !table.m_bEOF;
}

}  // namespace

int CParvistoPDoc::CountReadyCalls() {
  return static_cast<int>(calllist::QueryNumber(
      GetCurrentDayTable(),
      "SELECT COUNT(*) FROM CurrentDay WHERE LEFT([Status],6)='Ready ' AND [SchoolID]=?",
      {OdbcParam::Int(SchID)}));
}

int CParvistoPDoc::CancelReadyCalls() {
  // Only this school's rows: the shared database holds other schools' calls too.
  const HRESULT hr = calllist::RunCurrentDayStatement(
      GetCurrentDayTable(),
      "UPDATE CurrentDay SET [Status]='Cancelled by user ' WHERE LEFT([Status],6)='Ready ' AND "
      "[SchoolID]=?",
      {OdbcParam::Int(SchID)});
  // Returns 0 for success and 1 for failure. Only S_OK counts as success, so any other HRESULT
  // gives 1.
  return hr == S_OK ? 0 : 1;
}

int CParvistoPDoc::CancelCall(const std::string& recId, const std::string& response2,
                              std::int64_t expected, const std::string& furtherInfo, int minsLate,
                              long long rowKey) {
  const std::string dateText = DateToText(expected);
  // The order follows the question marks: response, date, text, minutes, RecID. RowCondition then
  // adds the school and perhaps the key, making six or seven parameters in all.
  std::vector<OdbcParam> params = {OdbcParam::Text(CleanString(response2, 0)),
                                   OdbcParam::Text(CleanString(dateText, 0)),
                                   OdbcParam::Text(CleanString(furtherInfo, 0)),
                                   OdbcParam::Int(minsLate), OdbcParam::Text(recId)};
  std::string sql =
      "UPDATE CurrentDay SET [Status]='Cancelled by user ', [Response1]='N/A', [Response2]=?, "
      "[DateExpected]=?, [TextMessage]=?, [MinsLate]=? WHERE RecID = ?";
  sql += RowCondition(*this, rowKey, params);
  if (calllist::RunCurrentDayStatement(GetCurrentDayTable(), sql, params) != S_OK) {
    WriteLog("Call failed to cancel ");
    WriteLog(calllist::StatementForLog(sql, params));
    MessageBox(kRecordNotUpdated, "Parvisto", MB_OK | MB_ICONERROR);
    return 1;
  }
  // Counted afresh instead of subtracting one: without a row key several rows may have changed,
  // and a row need not have been ready before.
  m_nReadyToCall = CountReadyCalls();
  WriteLog("Call cancelled ok - RecID=" + recId + " Response2=" + response2 + " FurtherInfo=" +
           furtherInfo + " DateExp=" + dateText + " MinsLate=" + std::to_string(minsLate));
  return 0;
}

int CParvistoPDoc::ChangeCallToLate(const std::string& recId, const std::string& response2,
                                    const std::string& furtherInfo, int minsLate,
                                    const std::string& session, long long rowKey) {
  // Session and status lead because the SET list starts with them. The row gets the ready text
  // whatever its status was, so a cancelled call becomes ready again; DateExpected is left alone.
  std::vector<OdbcParam> params = {OdbcParam::Text(CleanString(session, 0)),
                                   OdbcParam::Text(ReadyStatus(CallMode)),
                                   OdbcParam::Text(CleanString(response2, 0)),
                                   OdbcParam::Text(CleanString(furtherInfo, 0)),
                                   OdbcParam::Int(minsLate),
                                   OdbcParam::Text(recId)};
  std::string sql =
      "UPDATE CurrentDay SET [Session]=?, [Status]=?, [Response1]='N/A', [Response2]=?, "
      "[TextMessage]=?, [MinsLate]=? WHERE RecID = ?";
  sql += RowCondition(*this, rowKey, params);
  if (calllist::RunCurrentDayStatement(GetCurrentDayTable(), sql, params) != S_OK) {
    WriteLog(calllist::StatementForLog(sql, params));
    MessageBox(kRecordNotUpdated, "Parvisto", MB_OK | MB_ICONERROR);
    return 1;
  }
  m_nReadyToCall = CountReadyCalls();
  WriteLog("Call changed to late ok - RecID=" + recId + " Response2=" + response2 +
           " FurtherInfo=" + furtherInfo + " MinsLate=" + std::to_string(minsLate) +
           " Session=" + session);
  return 0;
}

std::string CParvistoPDoc::SendCallAgain(const std::string& recId, const std::string& response2,
                                         std::int64_t, long long rowKey) {
  CCurrentDayTable& table = GetCurrentDayTable();
  const long long key = ResolveRowKey(*this, recId, rowKey);
  // The tests run from left to right: OpenRow is tried only with a positive key, and the session
  // is checked because the contact lookup below dereferences it. An empty result tells the caller
  // that no row was changed.
  if (key <= 0 || table.m_pSession == nullptr || !OpenRow(table, key)) {
    WriteLog("Call un-cancel failed - no row for recid: " + recId);
    return "";
  }
  // These resets must come before ReadRow, so that the status rules judge the row as a fresh ready
  // call and not by its cancelled state.
  table.SetText("Status", ReadyStatus(CallMode));
  table.SetText("TimeAdded", " ");
  table.SetText("Response1", " ");
  table.SetText("DateExpected", " ");
  table.SetText("Response2", response2);
  table.SetText("TextMessage", "");
  // Zero takes the row out of CountSentCalls, which counts CallID above 0, and makes it a
  // candidate for Clear Screen, which looks for CallID 0.
  table.SetInt("CallID", 0);

  // The status rules may find no usable number and make the row an UNABLE one.
  calllist::CallListRow before, after;
  calllist::ValidationPass::ReadRow(table, before);
  // The rules change only this copy, so WriteRow receives the row both as it was and as it should
  // become.
  after = before;
  calllist::DbContactLookup lookup(*table.m_pSession, [this] { return IsDbBusy(); });
  calllist::CheckParentContacts(after, calllist::RuleSettingsFromDocument(*this), lookup);
  calllist::ValidationPass::WriteRow(table, before, after);
  table.m_bChanged = true;

  // Read back after WriteRow, because the rules may have replaced the ready text set above; this
  // is the status the caller gets.
  const std::string status = table.GetText("Status");
  WriteLog("Call un-cancelled recid: " + recId + " status: " + status);
  // Saving comes before the recount, since CountReadyCalls queries the database and would not see
  // an edit still held in the table object.
  table.Save();
  m_nReadyToCall = CountReadyCalls();
  return status;
}

int CParvistoPDoc::NextScript(int languageId, const std::string& recId, long long rowKey) {
  if (m_nLanguageCount <= 0 || m_Languages[0].Description.empty()) {
    WriteLog("Next script - no scripts loaded, RecID=" + recId + " unchanged");
    return languageId;
  }
  // Index 0 is the fallback, so the last script and an unknown id both lead to the first one. With
  // ids 4, 7 and 9, 4 gives 7, 9 gives 4, and 5 gives 4.
  int next = 0;
  for (int i = 0; i < m_nLanguageCount && i < kLanguageCapacity; ++i) {
    if (m_Languages[i].Description.empty() || m_Languages[i].LanguageID != languageId) continue;
    // The next entry must lie within both the loaded count and the array, and have a description.
    // A blank entry straight after the current script therefore ends the round, and the first
    // script follows.
    if (i + 1 < m_nLanguageCount && i + 1 < kLanguageCapacity &&
        !m_Languages[i + 1].Description.empty())
      next = i + 1;
    break;
  }
  const int newId = m_Languages[next].LanguageID;
  CCurrentDayTable& table = GetCurrentDayTable();
  const long long key = ResolveRowKey(*this, recId, rowKey);
  if (key <= 0 || !OpenRow(table, key)) {
    WriteLog("Next script - no row for RecID=" + recId);
    return languageId;
  }
  table.SetInt("Language", newId);
  table.m_bChanged = true;
  table.Save();
  return newId;
}

void CParvistoPDoc::OnClearScreen() {
  if (IsBusy()) {
    WriteLog("Clear Screen refused - a long operation is running");
    return;
  }
  WriteLog("Clear Screen - are you sure?");
  if (MessageBox("Are you sure you want to clear the Current Day of calls not sent today?",
                 "Parvisto", MB_YESNO | MB_ICONQUESTION) != IDYES) {
    WriteLog("Clear Screen - user declined");
    RefreshViews();
    return;
  }
  // Placed after the question, so declining leaves everything as it was.
  if (InterfaceType == 9) DeleteSEEMISParent();
  CCurrentDayTable& table = GetCurrentDayTable();
  // One condition serves the SELECT and the DELETE, so the pupils deselected in Temp2 are chosen
  // by the same test as the rows removed.
  const std::string where =
      " WHERE CallID =0 AND " + calllist::FilterExclusions(Filtersetup, WSID, SchID);
  if (table.m_pSession != nullptr && table.m_pSession->IsOpen()) {
    // The RecIDs have to be gathered before the DELETE, as the rows that hold them are gone
    // afterwards. A pupil with two matching rows is listed twice, which only sets the same 0 again
    // and logs a second line.
    std::vector<std::string> cleared;
    OdbcQuery query;
    if (SUCCEEDED(query.Open(*table.m_pSession, "SELECT RecID FROM CurrentDay" + where))) {
      for (HRESULT hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext())
        if (!query.GetText(0).empty()) cleared.push_back(query.GetText(0));
    }
    for (const std::string& recId : cleared) {
      calllist::RunCurrentDayStatement(table, "UPDATE [Temp2] SET [Selected] = 0 WHERE [RecID] = ?",
                                       {OdbcParam::Text(recId)});
      WriteLog("Cleared : " + recId);
    }
    calllist::RunCurrentDayStatement(table, "DELETE FROM CurrentDay" + where, {});
  }
  RefreshViews();
}

void CParvistoPDoc::OnSendLetter() {
  if (IsBusy()) {
    WriteLog("Send Letter refused - a long operation is running");
    return;
  }
  IDocView* view = GetCallListView();
  // Without a view the list is empty; the dialog still opens, with Rows set to 0.
  const std::vector<CallListLine> lines =
      view ? view->SelectedLines() : std::vector<CallListLine>();
  std::map<std::string, std::string> fields;
  size_t rows = 0;
  for (const CallListLine& line : lines) {
    // Caps what the dialog receives: of 2600 selected lines the first 2500 go in, as Row0 to
    // Row2499.
    if (rows == 2500) break;
    const auto& c = line.cells;
    // RecID, forename, surname, year, class, house, date or mark.
    fields["Row" + std::to_string(rows++)] =
        c[0] + "\t" + c[2] + "\t" + c[1] + "\t" + c[3] + "\t" + c[4] + "\t" + c[18] + "\t" + c[7];
  }
  // Holds the count, not the last index: three lines give Row0 to Row2 and Rows 3.
  fields["Rows"] = std::to_string(rows);
  // On today's list the question about the students' calls comes with the letters: Create
  // asks it before they open (its answer comes back), else it is asked here.
  const bool today = m_nDisplayMode == kModeCurrentDay;
  fields["AskCalls"] = today ? "1" : "0";
  // The same map carries the answers back: Lettered, the RecIDs separated by tabs, and CallsAnswer
  // are read from it below.
  Prompter().RunDialog("CCreateLetterDlg", fields);
  if (!today) return;
  // Only the pupils a letter was made for: closed without Create, nothing is asked and no
  // call changes.
  std::vector<std::string> lettered;
  std::istringstream recIds(fields["Lettered"]);
  for (std::string recId; std::getline(recIds, recId, '\t');)
    if (!recId.empty()) lettered.push_back(recId);
  if (lettered.empty()) return;
  const int asked = std::atoi(fields["CallsAnswer"].c_str());
  // atoi turns a missing or empty answer into 0, which means the question is still to be asked. It
  // asks whether the calls should still be sent, so only No goes on to cancel them.
  if ((asked ? asked : calllist::AskStillSendCalls(*this)) != IDNO) return;
  WriteLog("User has opted to alter status to Letter Printed");
  // Goes through the selected lines instead of the RecIDs because CancelCall needs each line's own
  // key. A pupil selected on two lines has both calls cancelled.
  for (const CallListLine& line : lines)
    if (std::find(lettered.begin(), lettered.end(), line.cells[0]) != lettered.end())
      CancelCall(line.cells[0], "Letter Sent", 1, "", 0, line.key);
  RefreshViews();
}

void CParvistoPDoc::OnGetCallAttempts() {
  IDocView* view = GetCallListView();
  const std::vector<CallListLine> lines =
      view ? view->SelectedLines() : std::vector<CallListLine>();
  // Without a row there is no call to ask the service about.
  if (lines.empty()) return;
  // Only the first selected line is used, however many are marked.
  const CallListLine& line = lines.front();
  std::map<std::string, std::string> fields;
  fields["RecID"] = line.cells[0];
  fields["CallID"] = line.cells[11];
  fields["Name"] = line.cells[2] + " " + line.cells[1];
  // Earlier lists show the call's own day in column 7.
  fields["Date"] = m_nDisplayMode == kModeCurrentDay
                       ? DateToText(static_cast<PvTime>(pv::GetClock().Now()))
                       : line.cells[7];
  Prompter().RunDialog("CContactAttemptsDlg", fields);
  // Cleared after the dialog has returned, so a value set while it was open does not outlast this
  // command.
  m_bPrintContactAttempts = 0;
}

void CParvistoPDoc::OnSendTextMessage() {
  IDocView* view = GetCallListView();
  const std::vector<CallListLine> lines =
      view ? view->SelectedLines() : std::vector<CallListLine>();
  std::map<std::string, std::string> fields;
  // With nothing selected the RecID field is left out and the dialog opens all the same, unlike
  // the call attempts command, which returns.
  if (!lines.empty()) fields["RecID"] = lines.front().cells[0];
  Prompter().RunDialog("CSMSReplyDlg", fields);
}

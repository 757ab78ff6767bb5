/*
 * Turns menu picks, keys and double-clicks on the call list into document operations on the
 * selected lines. The handlers that change rows first ask RefusedWhileBusy, then take line indices
 * from the model's selection and pass each line's RecID, mostly with its key, to the document or
 * to an UPDATE. Delete and the next-script key then edit the cells in place, while the other row
 * changes end with one FillList that loads the lines anew. Decisions rest on how the status text
 * begins, so a changed status wording changes what these commands do.
 */
#include "calllist/CallListCommands.h"

#include <cstdlib>
#include <ctime>
#include <map>

#include "calllist/CurrentDayStatements.h"
#include "core/DateHelpers.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"

namespace calllist {

namespace {

// Searching backwards from position 0 can match only at the start, so the rest of a long text is
// not scanned. Case counts.
bool BeginsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool BeginsWithAny(const std::string& text, std::initializer_list<const char*> prefixes) {
  for (const char* p : prefixes)
    if (BeginsWith(text, p)) return true;
  return false;
}

// Has the day/month/year form the date cells are compared with as plain text, so the two formats
// must stay alike.
std::string Today() {
  const std::tm tm = pv::LocalTime(pv::GetClock().Now());
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%d/%m/%Y", &tm);
  return buffer;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::vector<ContextMenuItem> ContextMenuItems(int displayMode, bool hasSelection,
                                              const std::string& status,
                                              const std::string& dateCell, const std::string& today,
                                              bool busy) {
  // The current-day list counts as today even with nothing selected; in other modes the selected
  // line's date decides.
  const bool todayFlag = displayMode == kModeCurrentDay || (hasSelection && dateCell == today);
  // An empty status matches no prefix, so Stop Call stays grey without a selection. For today's
  // lines, "Press " enables both this and Send Call Again, "UNABLE" neither, and "Cancelled by
  // user" only Send Call Again.
  const bool stopCall = displayMode != kModePreviousDay && todayFlag &&
                        BeginsWithAny(status, {"Ready ", "Called", "Call q", "Call/", "Left", "Ans",
                                               "Press ", "Txt"});
  const bool sendAgain = todayFlag && !BeginsWithAny(status, {"Called", "Ready ", "UNABLE", "Txt ",
                                                              "Call q", "Call/", "Answer", "Left"});
  const bool attempts = displayMode != kModePersistentReport && displayMode != kModePhoneCheck;
  return {
      {ID_STOP_CALL, "Stop Call", stopCall && !busy},
      {ID_SEND_CALL_AGAIN, "Send Call Again", sendAgain && !busy},
      {ID_GET_CALL_ATTEMPTS, "Get Call Attempts", attempts},
      {ID_SEND_LETTER_ITEM, "Send Letter", !busy},
      {ID_SELECT_ALL, "Select All", true},
      {ID_SEND_TEXT_MESSAGE, "Send a text message", true},
      {ID_CHANGE_SESSION, "Change Session", !busy},
  };
}

std::vector<ContextMenuItem> CallListCommands::ContextMenu() const {
  const std::vector<long> selected = m_model.Selection();
  std::string status, date;
  // Only the first selected line decides the enabling, though the commands may then act on the
  // whole selection.
  if (!selected.empty()) {
    const CallListLine& line = m_model.Lines()[static_cast<size_t>(selected.front())];
    status = line.cells[kColStatus];
    date = line.cells[kColDate];
  }
  return ContextMenuItems(m_doc.m_nDisplayMode, !selected.empty(), status, date, Today(),
                          m_doc.IsBusy());
}

// True tells the caller to return at once. The greyed menu items are not enough, as the Delete and
// F2 keys do not pass through the menu.
bool CallListCommands::RefusedWhileBusy(const char* command) {
  if (!m_doc.IsBusy()) return false;
  m_doc.WriteLog(std::string(command) + " refused - a long operation is running");
  return true;
}

long CallListCommands::OnDeleteKey() {
  if (m_doc.m_nDisplayMode != kModeCurrentDay || RefusedWhileBusy("Delete")) return -1;
  const std::vector<long> selected = m_model.Selection();
  m_doc.ShowWait("Changing call status");
  for (long index : selected) {
    CallListLine& line = m_model.Line(static_cast<size_t>(index));
    // A copy, as the cell is overwritten below. Delete works as a toggle: "Ready " becomes
    // "Cancelled by user", which begins with "Cancel", so the next Delete sends the call again.
    const std::string status = line.cells[kColStatus];
    if (BeginsWithAny(status, {"Ready ", "UNABLE"})) {
      // The cell changes only when the document reports 0; otherwise the line keeps its old
      // status.
      if (m_doc.CancelCall(line.cells[kColRecID], " ", 1, "", 0, line.key) == 0)
        line.cells[kColStatus] = "Cancelled by user";
    } else if (BeginsWithAny(status, {"Cancel", "Not ex"})) {
      line.cells[kColStatus] = m_doc.SendCallAgain(line.cells[kColRecID], " ", 1, line.key);
      line.cells[kColReason] = " ";
      line.cells[kColDateExpected] = "N/A";
    }
  }
  m_doc.CloseWait();
  return selected.empty() ? -1 : selected.back();
}

void CallListCommands::OnNextScript() {
  const std::vector<long> selected = m_model.Selection();
  if (selected.empty() || RefusedWhileBusy("Next script")) return;
  CallListLine& line = m_model.Line(static_cast<size_t>(selected.front()));
  const LanguageEntry* scripts = m_doc.m_Languages;
  const int count = m_doc.m_nLanguageCount;
  const int current = FindScriptByDescription(scripts, count, line.cells[kColScript]);
  int id = 0;
  if (current >= 0) {
    id = scripts[current].LanguageID;
  } else {
    // An id that no script has, so that the row moves to the first script.
    bool used = true;
    // Tries -1, -2 and so on. If a script has id -1 and none has -2, the loop ends with -2. The
    // break leaves before the decrement, so id is the very number that was tested.
    for (id = -1; used; --id) {
      used = false;
      for (int i = 0; i < count && i < kLanguageCapacity; ++i) used |= scripts[i].LanguageID == id;
      if (!used) break;
    }
  }
  const int newId = m_doc.NextScript(id, line.cells[kColRecID], line.key);
  std::string text = ScriptDescription(scripts, count, newId);
  // An id without a description shows the first script; with no scripts at all the cell becomes
  // empty.
  if (text.empty() && count > 0) text = scripts[0].Description;
  line.cells[kColScript] = text;
}

void CallListCommands::OnStopCall() {
  if (RefusedWhileBusy("Stop Call")) return;
  for (long index : m_model.Selection()) {
    const CallListLine line = m_model.Lines()[static_cast<size_t>(index)];
    const std::string& cell = line.cells[kColCallID];
    // Digits only, so "12A" is logged and skipped. An empty cell is let through and handled as a
    // row without a call id.
    const bool number = !cell.empty() && cell.find_first_not_of("0123456789") == std::string::npos;
    if (!cell.empty() && !number) {
      m_doc.WriteLog("Stop Call - call id '" + cell +
                     "' is not a number, RecID=" + line.cells[kColRecID] + " left alone");
      continue;
    }
    // An empty cell gives 0. Ids from 1 to 2147483647 fit the int and stop that call; 0 or
    // 3000000000 cancels by RecID and key instead.
    const long long callId = std::atoll(cell.c_str());
    if (callId > 0 && callId <= 0x7FFFFFFF)
      m_doc.StopCall(line.cells[kColRecID], static_cast<int>(callId), "Stopped By School", 0, "",
                     0);
    else
      m_doc.CancelCall(line.cells[kColRecID], "Stopped By School", 0, "", 0, line.key);
  }
  // Refilled once after the loop, as the selected indices refer to the lines loaded before it.
  m_model.FillList("");
}

void CallListCommands::OnSendCallAgain() {
  if (RefusedWhileBusy("Send Call Again")) return;
  for (long index : m_model.Selection()) {
    const CallListLine line = m_model.Lines()[static_cast<size_t>(index)];
    const std::int64_t expected = m_doc.ParseDateText(line.cells[kColDateExpected], "00:00:00");
    m_doc.SendCallAgain(line.cells[kColRecID], "", expected, line.key);
  }
  m_model.FillList("");
}

void CallListCommands::OnChangeSession() {
  if (RefusedWhileBusy("Change Session")) return;
  std::map<std::string, std::string> fields;
  // Leaving the dialog by anything but OK changes no row and skips the refill.
  if (m_doc.Prompter().RunDialog("CSelectSession", fields) != IDOK) return;
  const std::string session = fields["Session"];
  for (long index : m_model.Selection()) {
    const CallListLine& line = m_model.Lines()[static_cast<size_t>(index)];
    if (!BeginsWithAny(line.cells[kColStatus], {"Ready ", "UNABLE"})) continue;
    // The parameters follow the order of the question marks, so the optional key must be appended
    // last, together with its condition.
    std::vector<OdbcParam> params = {OdbcParam::Text(m_doc.CleanString(session, 0)),
                                     OdbcParam::Text(line.cells[kColRecID]),
                                     OdbcParam::Int(m_doc.SchID)};
    std::string sql = "UPDATE CurrentDay SET [Session]=? WHERE RecID=? AND SchoolID=?";
    // A positive key narrows the update further; without one, every row of this RecID in the
    // school gets the new session.
    if (line.key > 0) {
      sql += " AND DOSRecID=?";
      params.push_back(OdbcParam::Int(line.key));
    }
    m_doc.WriteLog(StatementForLog(sql, params));
    RunCurrentDayStatement(m_doc.GetCurrentDayTable(), sql, params);
  }
  m_model.FillList("");
}

long CallListCommands::OnDoubleClick(long index) {
  if (index < 0 || static_cast<size_t>(index) >= m_model.LineCount()) return -1;
  const CallListLine& line = m_model.Lines()[static_cast<size_t>(index)];
  const std::string session = TrimRight(line.cells[kColSession]);
  if (line.cells[kColRecID] == "No data found") return -1;
  std::map<std::string, std::string> fields = {{"Line", std::to_string(index)},
                                               {"RecID", line.cells[kColRecID]}};
  // These sessions mark call rows, which open the property sheet; other lines are treated as
  // report rows.
  if (BeginsWithAny(session, {"AM", "PM", "LATE", "LESS"})) {
    m_doc.Prompter().RunDialog("CMyPropertySheet1", fields);
    m_model.SetShownOrder(m_model.SortField() + m_model.SortDirectionText());
    m_model.FillList("");
    // The dialog may have changed Line, and the refill may have left fewer lines, so the index is
    // checked against the new count. The reference line must not be used after the refill.
    const long shown = std::atol(fields["Line"].c_str());
    return shown >= 0 && static_cast<size_t>(shown) < m_model.LineCount() ? shown : -1;
  }
  if (!m_doc.AutoDial()) {
    m_doc.MessageBox("Failed to connect - please try again", "Parvisto", MB_OK | MB_ICONERROR);
    return -1;
  }
  // The report detail reads the pupil and the report's range from the clicked row.
  const auto& c = line.cells;
  // Report rows carry other values in the call columns: the count comes from the last-called cell,
  // the range from the call id and RecID2 cells. The insert leaves the Line and RecID set above as
  // they are.
  fields.insert({{"Surname", c[kColSurname]},
                 {"Forename", c[kColForename]},
                 {"Year", c[kColYear]},
                 {"Class", c[kColClass]},
                 {"Count", c[kColLastCalled]},
                 {"From", c[kColCallID]},
                 {"To", c[kColRecID2]},
                 {"Kind", c[kColHouse]}});
  m_doc.Prompter().RunDialog("CReportDetailDlg", fields);
  return -1;
}

// True means the id was taken, even if its handler refused because the document was busy. Select
// All has no case here and returns false.
bool CallListCommands::RunCommand(int id) {
  switch (id) {
    case ID_STOP_CALL: OnStopCall(); return true;
    case ID_SEND_CALL_AGAIN: OnSendCallAgain(); return true;
    case ID_CHANGE_SESSION: OnChangeSession(); return true;
    case ID_UPDATE_THE_SCREEN: OnUpdateTheScreen(); return true;
    case ID_SET_COLUMN_WIDTHS: m_model.OnSetColumnWidths(); return true;
    case ID_VIEW_NOTHING: return true;
    case ID_GET_CALL_ATTEMPTS: m_doc.OnGetCallAttempts(); return true;
    case ID_SEND_LETTER_ITEM: m_doc.OnSendLetter(); return true;
    case ID_SEND_TEXT_MESSAGE: m_doc.OnSendTextMessage(); return true;
    default: return false;
  }
}

}  // namespace calllist

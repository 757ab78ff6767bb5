#include "calllist/CallListModel.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "calllist/DocRuleSettings.h"
#include "calllist/UnableReason.h"
#include "platform/Clock.h"

namespace calllist {

namespace {

const char* const kTitles[kColumnCount] = {
    "ID",           "Last Name",  "First Name",     "Year",          "Class",
    "Last Called",  "Session",    "Mark",           "Script",        "Status",
    "Response",     "Call id",    "Reason",         "Date expected", "",
    "Further Info", "Time added", "Time responded", "House"};

std::string EndsWith(const std::string& text, size_t n) {
  return text.size() >= n ? text.substr(text.size() - n) : text;
}

// Upper-cased, the status begins "READY".
bool StartsWithReady(const std::string& status) {
  if (status.size() < 5) return false;
  for (size_t i = 0; i < 5; ++i)
    if (std::toupper(static_cast<unsigned char>(status[i])) != "READY"[i]) return false;
  return true;
}

// "%d/%m/%Y" or, with dashes, "%d-%m-%Y" of a local time value.
// "" for no date (a NULL column).
std::string FormatDate(PvTime value, char separator) {
  if (value == 0) return "";
  const std::tm tm = pv::LocalTime(static_cast<std::time_t>(value));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d%c%02d%c%04d", tm.tm_mday, separator, tm.tm_mon + 1,
                separator, tm.tm_year + 1900);
  return buffer;
}

// A stored date-time as a local time value; 0 for a NULL or empty stamp.
PvTime ToTime(const DBTIMESTAMP& ts) {
  if (ts.year == 0 && ts.month == 0 && ts.day == 0) return 0;
  std::tm tm{};
  tm.tm_year = ts.year - 1900;
  tm.tm_mon = ts.month - 1;
  tm.tm_mday = ts.day;
  tm.tm_hour = ts.hour;
  tm.tm_min = ts.minute;
  tm.tm_sec = ts.second;
  tm.tm_isdst = -1;
  return static_cast<PvTime>(std::mktime(&tm));
}

}  // namespace

const std::array<int, kColumnCount> kDisplayOrder = {0, 1,  2,  3,  4,  18, 5,  6,  7, 8,
                                                     9, 10, 11, 12, 13, 14, 15, 16, 17};

int DisplayPosition(int column) {
  for (int i = 0; i < kColumnCount; ++i)
    if (kDisplayOrder[static_cast<size_t>(i)] == column) return i;
  return -1;
}

std::string FilterExclusions(int filtersetup, int wsid, int schoolId) {
  const std::string ws = std::to_string(wsid);
  // A pupil without a year, class or house is not excluded by the filters of the others:
  // NOT IN on a NULL column would hide the row whenever the workstation has such a filter.
  auto notIn = [&ws](const char* column, const char* id) {
    return std::string("([") + column + "] IS NULL OR [" + column +
           "] NOT IN ( SELECT [FilterData] from [Filter] WHERE " + id + "[WSID]=" + ws + "))";
  };
  const std::string tail = notIn("House", "ID=2 AND ") + " AND " + notIn("RecID", "ID=3 AND ") +
                           " AND SchoolID=" + std::to_string(schoolId);
  if (filtersetup != 0)
    return notIn("Yr", "ID=1 AND ") + " AND " + notIn("Reg", "ID=0 AND ") + " AND " + tail;
  return notIn("Yr_Reg", "") + " AND " + tail;
}

std::string ReasonText(const std::string& response1, const std::string& response2,
                       const std::string& msgPath) {
  if (response2.empty() && (EndsWith(response1, 9) == "Txt reply" || EndsWith(msgPath, 3) == "Wav"))
    return "Add reason?";
  return response2;
}

std::string ClassText(int filtersetup, const std::string& reg, const std::string& yrReg) {
  return filtersetup == 1 && !reg.empty() ? reg : yrReg;
}

std::string ScriptDescription(const LanguageEntry* entries, int count, int languageId) {
  for (int i = 0; i < count && i < kLanguageCapacity; ++i) {
    if (entries[i].Description.empty()) break;
    if (entries[i].LanguageID == languageId) return entries[i].Description;
  }
  return "";
}

int FindScriptByDescription(const LanguageEntry* entries, int count, const std::string& text) {
  for (int i = 0; i < count && i < kLanguageCapacity; ++i) {
    if (entries[i].Description.empty()) break;
    if (entries[i].Description == text) return i;
  }
  return -1;
}

int SortGroup(int displayMode) { return displayMode <= 1 ? displayMode : 2; }

std::string SortFieldText(int column, int displayMode, int filtersetup, const std::string& reg) {
  const bool counts = displayMode == kModePersistentReport || displayMode == kModePhoneCheck;
  switch (column) {
    case 1: return "[Surname] ";
    case 2: return "[Forename] ";
    case 3: return counts ? "[Yr_Reg] " : "[Yr] ";
    case 4: return filtersetup == 1 && !reg.empty() ? "[Reg] " : "[Yr_Reg] ";
    case 5: return counts ? "[CountTruants] " : "[LastAbsent] ";
    case 6: return counts ? "[CountTruants] " : "[Session] ";
    case 7: return displayMode >= kModeAbsenceReport ? "[Date] " : "[Marks] ";
    case 8: return "[Language]";
    case 9: return "[Status] ";
    case 10: return "[Response1] ";
    case 11: return "[CallID] ";
    case 12: return "[Response2] ";
    case 13: return "[DateExpected] ";
    case 15: return "[TextMessage] ";
    case 16: return "[TimeAdded] ";
    case 17: return "[TimeResponse] ";
    case 18: return "[House] ";
    default: return "";
  }
}

CallListModel::CallListModel(CParvistoPDoc& doc) : m_doc(doc) { InitialUpdate(); }

void CallListModel::InitialUpdate() {
  if (m_doc.Language > 0) m_doc.C[8] = 70;
  for (int c = 0; c < kColumnCount; ++c)
    m_Columns[static_cast<size_t>(c)] = ColumnState{kTitles[c], m_doc.C[c]};
}

void CallListModel::SetColumnTitle(int column, const std::string& title, int width) {
  if (column < 0 || column >= kColumnCount) return;
  ColumnState& state = m_Columns[static_cast<size_t>(column)];
  state.title = title;
  if (width >= 0) state.width = width;
}

void CallListModel::OnSetColumnWidths() {
  for (int c = 0; c < kColumnCount; ++c) m_Columns[static_cast<size_t>(c)].width = m_doc.C[c];
}

void CallListModel::SetScriptColumnWidth(int width) { m_Columns[kColScript].width = width; }

std::vector<long> CallListModel::Selection() const {
  std::vector<long> selected = m_SelectionSource ? m_SelectionSource() : m_Selected;
  std::vector<long> valid;
  for (long index : selected)
    if (index >= 0 && static_cast<size_t>(index) < m_Lines.size()) valid.push_back(index);
  return valid;
}

std::vector<CallListLine> CallListModel::SelectedLines() const {
  std::vector<CallListLine> lines;
  for (long index : Selection()) lines.push_back(m_Lines[static_cast<size_t>(index)]);
  return lines;
}

void CallListModel::SetSortArrow() {
  const SortPair pair = m_SortPairs[SortGroup(m_doc.m_nDisplayMode)];
  m_nSortColumn = pair.column;
  m_nSortDirection = pair.direction;
}

bool CallListModel::OnColumnClick(int column) {
  if (column < 0 || column >= kColumnCount) return false;
  const std::string field =
      SortFieldText(column, m_doc.m_nDisplayMode, m_doc.Filtersetup, m_Row.Reg);
  // Before any heading gave a field, a heading without one would leave the ORDER BY with
  // a direction alone, which the database refuses.
  if (field.empty() && m_strSortField.empty()) {
    m_doc.WriteLog("Sort by column " + std::to_string(column) + " ignored - no sort field");
    return false;
  }
  m_nSortDirection = column == m_nSortColumn ? -m_nSortDirection : 1;
  m_nSortColumn = column;
  m_strSortDirection = m_nSortDirection > 0 ? " ASC" : " DESC";
  if (!field.empty()) m_strSortField = field;
  m_SortPairs[SortGroup(m_doc.m_nDisplayMode)] = SortPair{column, m_nSortDirection};
  m_strSortDirection += ",Surname ";
  SetShownOrder(m_strSortField + m_strSortDirection);
  FillList("");
  return true;
}

void CallListModel::SetShownOrder(const std::string& orderBy) {
  // The fill that follows queries the table once; the document's SortCurrentTable would
  // query it a second time for the same lines.
  switch (m_doc.m_nDisplayMode) {
    case kModeCurrentDay: m_doc.GetCurrentDayTable().m_strOrderBy = orderBy; break;
    case kModePreviousDay: m_doc.GetPreviousDayTable().m_strOrderBy = orderBy; break;
    default: m_doc.GetReportWizardTable().m_strOrderBy = orderBy; break;
  }
}

namespace {

// The fields every list table has.
template <typename Table>
void CopyCommonFields(const Table& t, RowRecord& row) {
  row.RecID = t.RecID;
  row.Surname = t.Surname;
  row.Forename = t.Forename;
  row.Yr = t.Yr;
  row.Reg = t.Reg;
  row.Yr_Reg = t.Yr_Reg;
  row.Session = t.Session;
  row.Marks = t.Marks;
  row.Status = t.Status;
  row.Response1 = t.Response1;
  row.Response2 = t.Response2;
  row.MsgPath = t.MsgPath;
  row.DateExpected = t.DateExpected;
  row.TextMessage = t.TextMessage;
  row.TimeAdded = t.TimeAdded;
  row.TimeResponse = t.TimeResponse;
  row.House = t.House;
  row.CallID = t.CallID;
  row.Language = t.Language;
  row.UnableCause.clear();
}

// The current-day columns a line is made of: those CopyCommonFields and UpdateCurrentCView
// read (an UNABLE line's cause among them). A fill reads these only: the driver copies
// every column it is asked for, and a line needs 32 of the 54.
const std::vector<int>& ListedColumns(const CCurrentDayTable& table) {
  static const std::vector<int> ordinals = [&table] {
    std::vector<int> o;
    for (const char* name :
         {"RecID", "Surname", "Forename", "Yr", "Reg", "Yr_Reg", "Session", "Marks", "Status",
          "Response1", "Response2", "MsgPath", "DateExpected", "TextMessage", "TimeAdded",
          "TimeResponse", "House", "CallID", "Language", "LastAbsent", "ContactFirstName",
          "ContactLastName", "DayPhone", "Phone2", "Phone3", "Phone4", "Phone5", "Block1",
          "Block2", "Block3", "Block4", "Block5"})
      o.push_back(table.ColumnOrdinal(name));
    return o;
  }();
  return ordinals;
}

}  // namespace

void CallListModel::UpdateCurrentCView(PvTime now, const CallRuleSettings& rules) {
  CCurrentDayTable& t = m_doc.GetCurrentDayTable();
  if (t.m_hr != S_OK) {
    m_doc.WriteLog("Problem in UpdateCurrentCView: " + t.m_strWhere);
    return;
  }
  CopyCommonFields(t, m_Row);
  m_Row.LastAbsent = t.LastAbsent;
  m_Row.RowDate = now;
  // A row that cannot be called says why in its own words where a reason stands.
  if (m_Row.Status.compare(0, 6, "UNABLE") == 0) {
    CallListRow row;
    row.Status = t.Status;
    row.Session = t.Session;
    row.ContactFirstName = t.ContactFirstName;
    row.ContactLastName = t.ContactLastName;
    const char* phones[] = {t.DayPhone, t.Phone2, t.Phone3, t.Phone4, t.Phone5};
    const int blocks[] = {t.Block1, t.Block2, t.Block3, t.Block4, t.Block5};
    for (int i = 0; i < 5; ++i) {
      PhoneSlot(row, i) = phones[i];
      BlockSlot(row, i) = blocks[i];
    }
    m_Row.UnableCause = UnableCause(row, rules);
  }
}

void CallListModel::UpdatePreviousCView() {
  CPreviousDayTable& t = m_doc.GetPreviousDayTable();
  if (t.m_hr != S_OK && t.m_hr != S_FALSE) {
    m_doc.WriteLog("Problem in UpdatePreviousCView: " + t.m_strWhere);
    return;
  }
  CopyCommonFields(t, m_Row);
  m_Row.RowDate = ToTime(t.Date);
}

void CallListModel::UpdateReportCView() {
  CReportWizardTable& t = m_doc.GetReportWizardTable();
  CopyCommonFields(t, m_Row);
  m_Row.CountTruants = t.CountTruants;
  m_Row.CountResponses = t.CountResponses;
  m_Row.DateFrom = ToTime(t.DateFrom);
  m_Row.DateTo = ToTime(t.DateTo);
  m_Row.RowDate = ToTime(t.Date);
}

void CallListModel::CopyRecord(int displayMode) {
  switch (displayMode) {
    case kModeCurrentDay: UpdateCurrentCView(Now(), RuleSettingsFromDocument(m_doc)); break;
    case kModePreviousDay: UpdatePreviousCView(); break;
    default: UpdateReportCView(); break;
  }
}

PvTime CallListModel::Now() { return static_cast<PvTime>(pv::GetClock().Now()); }

const std::string& CallListModel::DateText(PvTime value) {
  if (value != m_DateValue || !m_DateValid) {
    m_DateText = FormatDate(value, '/');
    m_DateValue = value;
    m_DateValid = true;
  }
  return m_DateText;
}

CallListLine CallListModel::PupilCells() const {
  CallListLine line;
  auto& c = line.cells;
  c[kColRecID] = m_Row.RecID;
  c[kColSurname] = m_Row.Surname;
  c[kColForename] = m_Row.Forename;
  c[kColYear] = m_Row.Yr;
  c[kColClass] = ClassText(m_doc.Filtersetup, m_Row.Reg, m_Row.Yr_Reg);
  return line;
}

void CallListModel::AddListRow(long long key) {
  CallListLine line = PupilCells();
  line.key = key;
  auto& c = line.cells;
  c[kColLastCalled] = m_Row.LastAbsent;
  c[kColSession] = m_Row.Marks.empty() ? m_Row.Session : m_Row.Session + " (" + m_Row.Marks + ")";
  c[kColDate] = DateText(m_Row.RowDate);
  c[kColScript] = ScriptDescription(m_doc.m_Languages, m_doc.m_nLanguageCount, m_Row.Language);
  c[kColStatus] = m_Row.Status;
  c[kColResponse] = m_Row.Response1;
  c[kColCallID] = std::to_string(m_Row.CallID);
  c[kColReason] = ReasonText(m_Row.Response1, m_Row.Response2, m_Row.MsgPath);
  if (c[kColReason].empty()) c[kColReason] = m_Row.UnableCause;
  c[kColDateExpected] = m_Row.DateExpected;
  c[kColRecID2] = m_Row.RecID;
  c[kColFurtherInfo] = m_Row.TextMessage;
  c[kColTimeAdded] = m_Row.TimeAdded;
  c[kColTimeResponded] = m_Row.TimeResponse;
  c[kColHouse] = m_Row.House;
  m_Lines.push_back(std::move(line));
  ++m_nRowCounter;
}

void CallListModel::AddCountRow() {
  CallListLine line = PupilCells();
  auto& c = line.cells;
  c[kColLastCalled] = std::to_string(m_Row.CountTruants);
  c[kColCallID] = FormatDate(m_Row.DateFrom, '-');
  c[kColRecID2] = FormatDate(m_Row.DateTo, '-');
  c[kColHouse] = std::to_string(m_Row.CountResponses);
  m_Lines.push_back(std::move(line));
  ++m_nRowCounter;
}

void CallListModel::FillList(const std::string& filter) {
  const int mode = m_doc.m_nDisplayMode;
  // A printed report titles the window; another view's list is not that report.
  if (m_nFilledMode >= 0 && mode != m_nFilledMode && !m_doc.GetTitle().empty()) m_doc.SetTitle("");
  m_nFilledMode = mode;
  m_strWorkstation = std::to_string(m_doc.WSID);
  m_Lines.clear();
  m_nRowCounter = 0;
  m_DateValid = false;  // the zone may have changed since the last fill
  SetColumnTitle(kColDate, "Date", -1);

  CTableObject* table = nullptr;
  switch (mode) {
    case kModeCurrentDay: table = &m_doc.GetCurrentDayTable(); break;
    case kModePreviousDay: table = &m_doc.GetPreviousDayTable(); break;
    default: table = &m_doc.GetReportWizardTable(); break;
  }
  const bool counts = mode == kModePersistentReport || mode == kModePhoneCheck;
  if (counts) SetColumnTitle(kColLastCalled, "Count", 80);

  int added = 0, ready = 0;
  if (table->m_pSession != nullptr) {
    table->m_strWhere =
        filter.empty() ? FilterExclusions(m_doc.Filtersetup, m_doc.WSID, m_doc.SchID) : filter;
    if (table->m_strOrderBy.empty()) {
      table->m_strOrderBy = mode <= kModePreviousDay     ? "Surname"
                            : mode == kModeAbsenceReport ? "Date DESC, Surname"
                                                         : "CountTruants DESC, Surname";
    }
    if (mode <= kModePreviousDay)
      m_doc.WriteLog("DISPLAY-" + std::to_string(mode) + ": " + table->m_strWhere);
    // The rows stay in the table object after the fill, and printing walks them as the
    // list's lines; any other reader queries the table again, all its columns.
    if (mode == kModeCurrentDay)
      m_doc.GetCurrentDayTable().ReadOnlyOnce(ListedColumns(m_doc.GetCurrentDayTable()));
    const bool queried = mode == kModeCurrentDay    ? m_doc.GetCurrentDayTable().Requery()
                         : mode == kModePreviousDay ? m_doc.GetPreviousDayTable().Requery()
                                                    : m_doc.GetReportWizardTable().Requery();

    if (mode == kModeCurrentDay) {
      SetColumnTitle(kColLastCalled, "Last Called", m_doc.C[kColLastCalled]);
    } else if (!counts) {
      SetColumnTitle(kColLastCalled, "Last Called", 0);
      m_Row.LastAbsent.clear();
    }

    const bool go = mode <= kModePreviousDay ? queried : (queried && table->m_hr == S_OK);
    if (go) {
      // A current-day line is dated the day it is listed, and the rules that word why a
      // line cannot be called are the document's: both are the same for every line of a
      // fill, so they are read once.
      const PvTime now = mode == kModeCurrentDay ? Now() : 0;
      const CallRuleSettings rules =
          mode == kModeCurrentDay ? RuleSettingsFromDocument(m_doc) : CallRuleSettings{};
      m_Lines.reserve(table->RowsRead());
      table->MoveFirst();
      HRESULT moved = table->m_hr;
      while (moved == S_OK) {
        switch (mode) {
          case kModeCurrentDay: UpdateCurrentCView(now, rules); break;
          case kModePreviousDay: UpdatePreviousCView(); break;
          default: UpdateReportCView(); break;
        }
        if (counts) {
          AddCountRow();
          ++added;
        } else if (!(m_doc.ShowCancelled == 1 && m_Row.Status == "Cancelled by user ")) {
          AddListRow(mode == kModeCurrentDay ? std::atoll(table->CurrentKey().c_str()) : 0);
          ++added;
          if (mode == kModeCurrentDay && StartsWithReady(m_Row.Status)) ++ready;
        }
        switch (mode) {
          case kModeCurrentDay: moved = m_doc.GetCurrentDayTable().MoveNext(); break;
          case kModePreviousDay: moved = m_doc.GetPreviousDayTable().MoveNext(); break;
          default: moved = m_doc.GetReportWizardTable().MoveNext(); break;
        }
      }
      if (mode != kModeCurrentDay) table->m_bEOF = true;
    }
    if (mode <= kModePreviousDay)
      m_doc.WriteLog("Lines -" + std::to_string(mode) + ": " + std::to_string(added));
  }
  SetSortArrow();
  m_doc.m_nListedPupils = added;
  m_doc.m_nReadyToCall = ready;
  if (m_OnFilled) m_OnFilled();
}

}  // namespace calllist

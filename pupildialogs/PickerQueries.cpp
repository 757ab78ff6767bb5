#include "pupildialogs/PickerQueries.h"

#include "pupildialogs/DialogQueries.h"

namespace pupildialogs {

namespace {

const char* const kOrderGroups = " ORDER BY [Yr_Reg],[SURNAME], FORENAME ASC";

// The columns each dialog lists, in list-column order.
std::string CandidateColumns(PickerKind kind) {
  std::string columns =
      "[Surname],[Forename],[Yr_Reg],[RecID], [ParentRecID], [House], [Language],[Yr],[Reg]";
  if (kind == PickerKind::SelectStudents) columns += ",[HomeLanguage],[ParentRecID2]";
  return "SELECT " + columns + " FROM [Temp2]";
}

// What a dialog never offers: pupils already on today's list (Select Students) or
// already blocked (first parent); the languages dialog offers every pupil.
std::string KindCondition(PickerKind kind) {
  switch (kind) {
    case PickerKind::SelectStudents: return "[Selected]=0";
    case PickerKind::FirstParent: return "[Parent2Block]=0";
    default: return "";
  }
}

std::string Join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + " AND " + b;
}

}  // namespace

std::string PickerExclusions::NotFiltered(const std::string& column, int id) const {
  // A pupil without a value in that column stays listed: NOT IN on a NULL hides the row
  // as soon as the workstation has any filter of the kind.
  const std::string kindTest = id < 0 ? "" : "ID=" + std::to_string(id) + " AND ";
  return "([" + column + "] IS NULL OR [" + column +
         "] NOT IN ( SELECT [FilterData] from [Filter] WHERE " + kindTest + "[WSID]=" + m_ws + "))";
}

std::string PickerExclusions::AllOfStyle() const {
  const std::string tail = NotFiltered("RecID", 3) + " AND " + NotFiltered("House", 2);
  if (m_separate) return NotFiltered("Reg", 0) + " AND " + NotFiltered("Yr", 1) + " AND " + tail;
  return NotFiltered("Yr_Reg", -1) + " AND " + tail;
}

std::string ValueQuery(PickerKind kind, int group, const PickerExclusions& x, bool filtered) {
  std::string column;
  std::string where;
  switch (group) {
    case kGroupYear:
      column = "Yr";
      where = x.Separate() ? x.NotFiltered("Yr", -1) : x.NotFiltered("Yr_Reg", -1);
      break;
    case kGroupClass:
      column = x.Separate() ? "Reg" : "Yr_Reg";
      where = x.NotFiltered(column, -1);
      if (kind == PickerKind::FirstParent) where += " AND " + x.NotFiltered("House", 2);
      break;
    case kGroupHouse:
      column = "House";
      where = x.NotFiltered("House", -1);
      break;
    default: return "";
  }
  std::string sql = "SELECT DISTINCT [" + column + "] FROM [Temp2]";
  if (filtered) sql += " where " + where;
  return sql + " ORDER BY [" + column + "] ASC";
}

std::string SurnamePattern(const std::string& typed) { return ReplaceAll(typed, "*", "%"); }

std::string CandidateQuery(PickerKind kind, int group, const PickerExclusions& x,
                           const std::string& value) {
  std::string where;
  std::string order = kOrderGroups;
  switch (group) {
    case kGroupYear: where = "Yr=" + SqlLiteral(value); break;
    case kGroupClass: where = (x.Separate() ? "Reg=" : "Yr_Reg=") + SqlLiteral(value); break;
    case kGroupHouse: where = "House=" + SqlLiteral(value); break;
    case kGroupIndividual:
      where = "Surname LIKE " + SqlLiteral(SurnamePattern(value));
      order.clear();
      break;
    case kGroupWholeSchool: break;
    default: return "";
  }
  where = Join(Join(where, KindCondition(kind)), x.AllOfStyle());
  return CandidateColumns(kind) + " WHERE " + where + order;
}

}  // namespace pupildialogs

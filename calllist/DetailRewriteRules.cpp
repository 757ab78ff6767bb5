/*
 * Cuts the text of a rewrite file into rules and turns each rule into UPDATE statements that a
 * RewriteUpdater runs. ReadLDetailRewriteINI refills the table it is given and runs the kind "1"
 * rules while it is still reading; ApplyDetailRewriteRules later takes the kind "2" rules from
 * that same table, so the reading must come first. Both ways lead through BuildRewriteStatement,
 * where a column name from the file has to match a fixed list before it can become part of the
 * SQL. Nothing is thrown for a bad rule: the failure goes to the log and the next rule follows.
 */
#include "calllist/DetailRewriteRules.h"

#include <cctype>
#include <cstring>

namespace calllist {

namespace {

// The local key DOSRecID is left out: a rule must not renumber rows.
const char* const kCurrentDayColumns[] = {"CallID",
                                          "ContactFirstName",
                                          "ContactLastName",
                                          "ContactTitle",
                                          "DayPhone",
                                          "Forename",
                                          "Marks",
                                          "RecID",
                                          "Relationship1",
                                          "SchoolID",
                                          "Session",
                                          "Status",
                                          "Surname",
                                          "TempTableID",
                                          "TimeAdded",
                                          "Yr_Reg",
                                          "Response1",
                                          "Response2",
                                          "DateExpected",
                                          "Phone2",
                                          "Phone3",
                                          "Phone4",
                                          "Phone5",
                                          "ContactFirstName2",
                                          "ContactLastName2",
                                          "ContactTitle2",
                                          "Email",
                                          "Block1",
                                          "Block2",
                                          "Block3",
                                          "Block4",
                                          "Block5",
                                          "MsgPath",
                                          "TextMessage",
                                          "Yr",
                                          "Reg",
                                          "TimeResponse",
                                          "LastNo",
                                          "Relationship2",
                                          "ParRecID",
                                          "House",
                                          "LastAbsent",
                                          "Language",
                                          "MotherTongue",
                                          "TextReplyNo",
                                          "Block6",
                                          "Phone1Desc",
                                          "Phone2Desc",
                                          "Phone3Desc",
                                          "Phone4Desc",
                                          "Phone5Desc",
                                          "MonitorGroup",
                                          "EmailDesc",
                                          "MinsLate"};

const char* const kTemp2Columns[] = {"Forename",     "RecID",       "Selected", "Surname",
                                     "Yr_Reg",       "Yr",          "Reg",      "ParentRecID",
                                     "RollNo",       "House",       "Language", "Parent2Block",
                                     "ParentRecID2", "HomeLanguage"};

// Column names compare without regard to case, as the database does.
bool SameName(const char* a, const std::string& b) {
  // Equal lengths are settled first because the loop below indexes a by the length of b.
  if (std::strlen(a) != b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i) {
    // The cast matters for accented letters: tolower is undefined for a negative char.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Returns the list's own spelling and not the caller's, so "dayphone" becomes "DayPhone" and text
// from the file never enters a statement. N is deduced, which lets lists of different lengths
// share the search.
template <std::size_t N>
std::string FindColumn(const char* const (&columns)[N], const std::string& column) {
  for (const char* c : columns) {
    if (SameName(c, column)) return c;
  }
  return std::string();
}

const char* TableName(RewriteTable table) {
  return table == RewriteTable::Temp2 ? "Temp2" : "CurrentDay";
}

void TrimTrailingBlanks(std::string& text) {
  const std::size_t last = text.find_last_not_of(" \t");
  // For "Red  " the last kept position is 2 and the erase starts at 3; a text of blanks only is
  // erased from 0 and becomes empty.
  text.erase(last == std::string::npos ? 0 : last + 1);
}

std::string JoinFields(const DetailRewriteRule& rule) {
  return rule.Kind + " " + RuleRecID(rule) + " " + rule.Column + " " + rule.From + " " + rule.To;
}

}  // namespace

std::string AllowedRewriteColumn(RewriteTable table, const std::string& column) {
  return table == RewriteTable::Temp2 ? FindColumn(kTemp2Columns, column)
                                      : FindColumn(kCurrentDayColumns, column);
}

RewriteStatement BuildRewriteStatement(RewriteTable table, const std::string& column,
                                       const std::string& recId, const std::string& from,
                                       const std::string& to) {
  RewriteStatement st;
  const std::string name = AllowedRewriteColumn(table, column);
  if (name.empty()) {
    st.Reason = "\"" + column + "\" is not a column of " + TableName(table);
    return st;
  }
  // DbRewriteUpdater recognises a call list update by the exact beginning "UPDATE [CurrentDay] "
  // and appends " AND [SchoolID] = ?" to the end. The statement must therefore keep this opening
  // and finish inside its WHERE clause, or the limit to one school is lost.
  const std::string head = std::string("UPDATE [") + TableName(table) + "] SET [" + name + "] = ";
  st.Valid = true;
  // The old value is part of the condition, so a row that holds anything other than From is left
  // alone.
  st.Sql = head + "? WHERE [RecID] = ? AND [" + name + "] = ?";
  // The order follows the "?" marks: new value, record id, old value.
  st.Params = {to, recId, from};
  st.Text =
      head + "'" + to + "' WHERE [RecID] = '" + recId + "' AND [" + name + "] = '" + from + "'";
  return st;
}

// Only the first field loses its leading blanks; the others lose trailing ones only. " 1,
// 1042,House ,Red,Blue" gives Kind "1", RecID " 1042" and Column "House". A final comma counts as
// one more, empty field: "1,7,House,Red," returns 5, while "1,7,House,Red" returns 4. Text after a
// fifth comma is dropped, and only a blank line returns 0.
int ParseDetailRewriteLine(const std::string& line, DetailRewriteRule& rule) {
  rule = DetailRewriteRule();
  std::string* fields[5] = {&rule.Kind, &rule.RecID, &rule.Column, &rule.From, &rule.To};
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return 0;
  int count = 0;
  std::size_t pos = start;
  while (count < 5) {
    const std::size_t comma = line.find(',', pos);
    *fields[count] = line.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    TrimTrailingBlanks(*fields[count]);
    ++count;
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return count;
}

void ReadLDetailRewriteINI(bool fileFound, const std::string& fileText, DetailRewriteTable& table,
                           RewriteUpdater& updater, RuleLog& log) {
  if (!fileFound || fileText.empty()) {
    log.push_back("No rewrite file found");
    return;
  }
  // A missing or empty file has returned by now, so in that case the table keeps the rules it had.
  table.fill(DetailRewriteRule());
  log.push_back("**** Detail Rewrite data ****");
  std::size_t used = 0;
  std::size_t pos = 0;
  while (pos < fileText.size()) {
    std::size_t end = fileText.find('\n', pos);
    // The last line may lack its newline; pos then moves past the end and the loop stops.
    if (end == std::string::npos) end = fileText.size();
    std::string line = fileText.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();

    DetailRewriteRule rule;
    const int fields = ParseDetailRewriteLine(line, rule);
    if (fields == 0) continue;
    // Tested after blank lines are skipped, so the message needs a further line with content, not
    // just trailing blank lines. Its number is written out and has to stay in step with
    // kDetailRewriteCapacity.
    if (used == table.size()) {
      log.push_back("Only the first 50 detail rewrite rules are used; the rest are ignored");
      break;
    }
    log.push_back(JoinFields(rule));
    // A rule without its replacement would empty the column; such a line is reported
    // rather than applied.
    if ((rule.Kind == "1" || rule.Kind == "2") && fields < 5) {
      log.push_back("Detail rewrite rule ignored, it has fewer than five fields: " + line);
      continue;
    }
    // Rules of other kinds are stored too and use up a place, although neither pass runs them.
    table[used++] = rule;
    // Runs in file order, so a later rule sees what an earlier one wrote: Red to Blue followed by
    // Blue to Green leaves Green.
    if (rule.Kind == "1")
      RewriteData(rule.Column, RuleRecID(rule), rule.From, rule.To, updater, log);
  }
  log.push_back("**** Detail Rewrite data****");
}

void ApplyDetailRewriteRules(const DetailRewriteTable& table, RewriteUpdater& updater,
                             RuleLog& log) {
  for (const DetailRewriteRule& rule : table) {
    // The fill before reading left unused places with an empty kind, so the first of them ends the
    // pass.
    if (rule.Kind.empty()) break;
    if (rule.Kind == "2") {
      RewriteDataCurrentDay(rule.Column, RuleRecID(rule), rule.From, rule.To, updater, log);
    }
  }
}

bool RewriteData(const std::string& column, const std::string& recId, const std::string& from,
                 const std::string& to, RewriteUpdater& updater, RuleLog& log) {
  log.push_back("Changing " + column + " From: " + from + " To: " + to + " For " + recId);
  const RewriteStatement st = BuildRewriteStatement(RewriteTable::Temp2, column, recId, from, to);
  if (!st.Valid) {
    log.push_back("Failed to update in RewriteData " + st.Reason);
    return false;
  }
  // An update that matched no row still counts as success here.
  if (!updater.RunUpdate(st)) {
    log.push_back("Failed to update in RewriteData ");
    return false;
  }
  return true;
}

// Runs the same replacement on the named column and then on that name with "2" added, as
// ContactTitle and ContactTitle2. If the first fails, the second is not tried. For House the
// second name, House2, is not in the list: the first update stands and only the P2 line is logged.
void RewriteDataCurrentDay(const std::string& column, const std::string& recId,
                           const std::string& from, const std::string& to, RewriteUpdater& updater,
                           RuleLog& log) {
  log.push_back("Attempting to change " + column + " From: " + from + " To: " + to + " For " +
                recId);
  const RewriteStatement first =
      BuildRewriteStatement(RewriteTable::CurrentDay, column, recId, from, to);
  // An invalid statement has an empty Text and never reaches the updater, so its Reason is logged
  // instead.
  if (!first.Valid || !updater.RunUpdate(first)) {
    log.push_back("Failed to update in RewriteData-P1 " +
                  (first.Valid ? first.Text : first.Reason));
    return;
  }
  const RewriteStatement second =
      BuildRewriteStatement(RewriteTable::CurrentDay, column + "2", recId, from, to);
  if (!second.Valid || !updater.RunUpdate(second)) {
    log.push_back("Failed to update in RewriteData-P2 " +
                  (second.Valid ? second.Text : second.Reason));
  }
}

}  // namespace calllist

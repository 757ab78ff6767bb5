// The school's rewrite rules of DetailRewrite.INI: in one column of one pupil's row,
// replace one value by another. Kind "1" rewrites Temp2 when the file is read, kind "2"
// rewrites CurrentDay (both contacts) after pupils were added to the call list.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "calllist/RuleLog.h"
#include "core/SharedRecords.h"

namespace calllist {

using DetailRewriteTable = std::array<DetailRewriteRule, kDetailRewriteCapacity>;

// The pupil's record id of a rule. The shared record keeps it in its third text.
inline const std::string& RuleRecID(const DetailRewriteRule& rule) { return rule.RecID; }

enum class RewriteTable { Temp2, CurrentDay };

// One update of a rule. Only names from a fixed list of the table's columns reach the
// SQL text; the values travel as parameters in the order of the "?" marks.
struct RewriteStatement {
  bool Valid = false;
  std::string Sql;                  // with "?" for the three values
  std::vector<std::string> Params;  // To, RecID, From
  std::string Text;                 // the statement with its values, for the log
  std::string Reason;               // why it is not valid
};

class RewriteUpdater {
 public:
  virtual ~RewriteUpdater() = default;
  // Runs the update; false when the statement failed. No row matching is no failure.
  virtual bool RunUpdate(const RewriteStatement& statement) = 0;
};

// The column's name as the table spells it, or empty when the table has no such column.
std::string AllowedRewriteColumn(RewriteTable table, const std::string& column);

RewriteStatement BuildRewriteStatement(RewriteTable table, const std::string& column,
                                       const std::string& recId, const std::string& from,
                                       const std::string& to);

// Splits one line into a rule; returns the number of fields the line holds (at most 5).
int ParseDetailRewriteLine(const std::string& line, DetailRewriteRule& rule);

// Reads the rules from the file's text into the table and applies those of kind "1".
// fileFound is false when the file does not exist or cannot be opened.
void ReadLDetailRewriteINI(bool fileFound, const std::string& fileText, DetailRewriteTable& table,
                           RewriteUpdater& updater, RuleLog& log);

// Applies the rules of kind "2", up to the first rule with an empty kind.
void ApplyDetailRewriteRules(const DetailRewriteTable& table, RewriteUpdater& updater,
                             RuleLog& log);

bool RewriteData(const std::string& column, const std::string& recId, const std::string& from,
                 const std::string& to, RewriteUpdater& updater, RuleLog& log);

void RewriteDataCurrentDay(const std::string& column, const std::string& recId,
                           const std::string& from, const std::string& to, RewriteUpdater& updater,
                           RuleLog& log);

}  // namespace calllist

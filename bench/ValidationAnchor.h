// The validation pass's reads and writes done straight on an anchor backend (AnchorDb.h):
// the listed pupils marked selected, the school's added and blocked numbers and the
// second parents' blocks read for the listed pupils, every listed row read, put through
// the program's own row rules and its changed columns written by one prepared UPDATE for
// each set of changed columns met. The caller opens the transaction.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calllist/CallListColumns.h"
#include "calllist/ValidationPass.h"

namespace bench {

// Answers the row rules' questions from what the anchor read of the tables, as the
// program's lookup answers them after reading ahead for the listed pupils.
class ReadAheadLookup : public calllist::ContactLookup {
 public:
  int IsDbBusy() override { return 0; }
  bool IsParent2Blocked(const std::string& recId) override {
    return parent2Blocked.count(recId) > 0;
  }
  bool GetAddedNumbers(const std::string& recId, std::vector<std::string>& numbers) override {
    numbers = added[recId];
    return true;
  }
  bool GetBlockedNumbers(const std::string& recId, std::vector<std::string>& numbers) override {
    numbers = blocked[recId];
    numbers.insert(numbers.end(), global.begin(), global.end());
    return true;
  }
  std::map<std::string, bool> parent2Blocked;
  std::map<std::string, std::vector<std::string>> added, blocked;
  std::vector<std::string> global;
};

struct ValidationCounts {
  int rows = 0;     // listed rows read and put through the rules
  int written = 0;  // rows with a changed column written
};

template <typename Db>
ValidationCounts ValidateListedRows(Db& db, const calllist::CallRuleSettings& settings) {
  ValidationCounts counts;
  db.Exec("UPDATE Temp2 SET Selected = -1 WHERE RecID IN (SELECT RecID FROM CurrentDay)");
  ReadAheadLookup answers;
  {
    auto blocks = db.Prepare(
        "SELECT C.RecID, T.RecID FROM CurrentDay AS C LEFT JOIN Temp2 AS T ON T.RecID = "
        "C.RecID AND T.Parent2Block <> 0");
    while (blocks->Step())
      if (!blocks->Text(1).empty()) answers.parent2Blocked[blocks->Text(0)] = true;
  }
  for (const char* table : {"UnRestricted", "Restricted"}) {
    auto numbers = db.Prepare(std::string("SELECT C.RecID, N.ID, N.PhoneNo FROM CurrentDay AS C "
                                          "LEFT JOIN ") +
                              table + " AS N ON N.StudentID = C.RecID ORDER BY N.ID");
    auto& into = std::string(table) == "Restricted" ? answers.blocked : answers.added;
    while (numbers->Step())
      if (!numbers->Text(2).empty()) into[numbers->Text(0)].push_back(numbers->Text(2));
  }
  {
    auto global =
        db.Prepare("SELECT ID, PhoneNo FROM Restricted WHERE StudentID = 'GLOBAL' ORDER BY ID");
    while (global->Step()) answers.global.push_back(global->Text(1));
  }

  std::string columns = "DOSRecID";
  for (const auto& c : calllist::kCallListTextColumns) columns += std::string(", ") + c.name;
  for (const auto& c : calllist::kCallListIntColumns) columns += std::string(", ") + c.name;
  std::vector<std::pair<int, calllist::CallListRow>> rows;
  {
    auto read = db.Prepare("SELECT " + columns + " FROM CurrentDay");
    while (read->Step()) {
      calllist::CallListRow row;
      int at = 1;
      for (const auto& c : calllist::kCallListTextColumns) row.*c.field = read->Text(at++);
      for (const auto& c : calllist::kCallListIntColumns) row.*c.field = read->Int(at++);
      rows.emplace_back(read->Int(0), row);
    }
  }
  // One prepared UPDATE for each set of changed columns met.
  std::map<std::string, std::unique_ptr<typename Db::Stmt>> updates;
  calllist::RuleLog log;
  for (const auto& [key, before] : rows) {
    ++counts.rows;
    calllist::CallListRow row = before;
    log.clear();
    calllist::ValidationPass::FinishRow(row, settings, answers, log);
    std::string set;
    for (const auto& c : calllist::kCallListTextColumns)
      if (row.*c.field != before.*c.field)
        set += std::string(set.empty() ? "" : ", ") + c.name + " = ?";
    for (const auto& c : calllist::kCallListIntColumns)
      if (row.*c.field != before.*c.field)
        set += std::string(set.empty() ? "" : ", ") + c.name + " = ?";
    if (set.empty()) continue;
    auto& update = updates[set];
    if (!update) update = db.Prepare("UPDATE CurrentDay SET " + set + " WHERE DOSRecID = ?");
    int i = 1;
    for (const auto& c : calllist::kCallListTextColumns)
      if (row.*c.field != before.*c.field) update->Bind(i++, row.*c.field);
    for (const auto& c : calllist::kCallListIntColumns)
      if (row.*c.field != before.*c.field) update->Bind(i++, row.*c.field);
    update->Bind(i, key);
    update->Step();
    update->Reset();
    ++counts.written;
  }
  return counts;
}

}  // namespace bench

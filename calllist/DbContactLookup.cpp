#include "calllist/DbContactLookup.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"

namespace calllist {

DbContactLookup::DbContactLookup(OdbcSession& session, std::function<int()> dbBusy)
    : session_(session), dbBusy_(std::move(dbBusy)) {}

int DbContactLookup::IsDbBusy() { return dbBusy_ ? dbBusy_() : 0; }

bool DbContactLookup::IsParent2Blocked(const std::string& recId) {
  if (readAhead_) {
    const auto it = parent2Blocked_.find(recId);
    if (it != parent2Blocked_.end()) return it->second;
  }
  OdbcQuery query;
  HRESULT hr =
      query.Open(session_, "SELECT COUNT(*) FROM [Temp2] WHERE [Parent2Block] <> 0 AND [RecID] = ?",
                 {OdbcParam::Text(recId)});
  if (SUCCEEDED(hr)) hr = query.MoveFirst();
  if (hr != S_OK) {
    lastError_ = session_.LastErrorText();
    return false;
  }
  return query.GetInt(0) > 0;
}

bool DbContactLookup::GetAddedNumbers(const std::string& recId, std::vector<std::string>& numbers) {
  if (readAhead_) {
    const auto it = added_.find(recId);
    if (it != added_.end()) {
      CopyNumbers(it->second, numbers);
      return true;
    }
  }
  return ReadNumbers("SELECT [PhoneNo] FROM [UnRestricted] WHERE [StudentID] = ? ORDER BY [ID]",
                     recId, numbers);
}

bool DbContactLookup::GetBlockedNumbers(const std::string& recId,
                                        std::vector<std::string>& numbers) {
  if (readAhead_) {
    const auto it = blocked_.find(recId);
    if (it != blocked_.end()) {
      CopyNumbers(it->second, numbers);
      return true;
    }
  }
  return ReadNumbers(
      "SELECT [PhoneNo] FROM [Restricted] WHERE [StudentID] = ? OR [StudentID] = 'GLOBAL' "
      "ORDER BY [ID]",
      recId, numbers);
}

// The numbers come in the order they were stored, whichever index finds them.
bool DbContactLookup::ReadNumbers(const std::string& sql, const std::string& recId,
                                  std::vector<std::string>& numbers) {
  numbers.clear();
  OdbcQuery query;
  HRESULT hr = query.Open(session_, sql, {OdbcParam::Text(recId)});
  if (FAILED(hr)) {
    lastError_ = session_.LastErrorText();
    return false;
  }
  for (hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext()) {
    // A row without a number has nothing to add or block.
    if (!query.IsNull(0)) numbers.push_back(query.GetText(0));
  }
  if (FAILED(hr)) {
    lastError_ = session_.LastErrorText();
    numbers.clear();
    return false;
  }
  return true;
}

void DbContactLookup::CopyNumbers(const Numbers& numbers, std::vector<std::string>& out) {
  out.clear();
  for (const auto& n : numbers) out.push_back(n.second);
}

// The join compares the table's column with the call list's RecID as the per-pupil query
// compares it with the given RecID (the left column's collation), and the answers are kept
// under the RecID text that the pass will ask with.
bool DbContactLookup::ReadListedNumbers(const std::string& table,
                                        std::unordered_map<std::string, Numbers>* out) {
  OdbcQuery query;
  HRESULT hr = query.Open(session_, "SELECT C.[RecID], N.[ID], N.[PhoneNo] FROM [CurrentDay] AS C "
                                    "LEFT JOIN [" + table +
                                        "] AS N ON N.[StudentID] = C.[RecID] ORDER BY N.[ID]");
  if (FAILED(hr)) return false;
  for (hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext()) {
    if (query.IsNull(0)) continue;
    Numbers& numbers = (*out)[query.GetText(0)];
    // A row without a number has nothing to add or block; a pupil listed for two
    // sessions meets each number twice.
    if (query.IsNull(1) || query.IsNull(2)) continue;
    const long long id = std::atoll(query.GetText(1).c_str());
    if (numbers.empty() || numbers.back().first != id) numbers.emplace_back(id, query.GetText(2));
  }
  return !FAILED(hr);
}

void DbContactLookup::ReadForListedPupils() {
  // Read inside the pass's transaction, these answers stand for the whole pass.
  readAhead_ = false;
  parent2Blocked_.clear();
  added_.clear();
  blocked_.clear();
  Numbers forAll;
  OdbcQuery blocks, global;
  bool ok = SUCCEEDED(blocks.Open(session_,
                                  "SELECT C.[RecID], T.[RecID] FROM [CurrentDay] AS C LEFT JOIN "
                                  "[Temp2] AS T ON T.[RecID] = C.[RecID] AND T.[Parent2Block] <> 0"));
  HRESULT hr = S_OK;
  for (hr = ok ? blocks.MoveFirst() : E_FAIL; ok && hr == S_OK; hr = blocks.MoveNext()) {
    if (blocks.IsNull(0)) continue;
    bool& blocked = parent2Blocked_[blocks.GetText(0)];
    blocked = blocked || !blocks.IsNull(1);
  }
  ok = ok && !FAILED(hr) && ReadListedNumbers("UnRestricted", &added_) &&
       ReadListedNumbers("Restricted", &blocked_) &&
       SUCCEEDED(global.Open(session_,
                             "SELECT [ID], [PhoneNo] FROM [Restricted] WHERE [StudentID] = "
                             "'GLOBAL' ORDER BY [ID]"));
  for (hr = ok ? global.MoveFirst() : E_FAIL; ok && hr == S_OK; hr = global.MoveNext()) {
    if (!global.IsNull(0) && !global.IsNull(1))
      forAll.emplace_back(std::atoll(global.GetText(0).c_str()), global.GetText(1));
  }
  ok = ok && !FAILED(hr);
  if (!ok) {
    lastError_ = session_.LastErrorText();
    parent2Blocked_.clear();
    added_.clear();
    blocked_.clear();
    return;
  }
  // Each pupil's own blocked numbers and those blocked for every pupil, in id order as
  // the per-pupil query gives them; a row that is both (a pupil whose RecID is GLOBAL)
  // once.
  if (!forAll.empty()) {
    for (auto& entry : blocked_) {
      Numbers merged;
      std::merge(entry.second.begin(), entry.second.end(), forAll.begin(), forAll.end(),
                 std::back_inserter(merged),
                 [](const auto& a, const auto& b) { return a.first < b.first; });
      merged.erase(std::unique(merged.begin(), merged.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   merged.end());
      entry.second = std::move(merged);
    }
  }
  readAhead_ = true;
}

}  // namespace calllist

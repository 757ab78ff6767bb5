#include "calllist/DbContactLookup.h"

#include <utility>

#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"

namespace calllist {

DbContactLookup::DbContactLookup(OdbcSession& session, std::function<int()> dbBusy)
    : session_(session), dbBusy_(std::move(dbBusy)) {}

int DbContactLookup::IsDbBusy() { return dbBusy_ ? dbBusy_() : 0; }

bool DbContactLookup::IsParent2Blocked(const std::string& recId) {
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
  return ReadNumbers("SELECT [PhoneNo] FROM [UnRestricted] WHERE [StudentID] = ? ORDER BY [ID]",
                     recId, numbers);
}

bool DbContactLookup::GetBlockedNumbers(const std::string& recId,
                                        std::vector<std::string>& numbers) {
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

}  // namespace calllist

#include "server/CallRows.h"

#include <iterator>

#include "core/TableObject.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"

const char* const CCallRows::kMerged[] = {"Forename",      "Surname",           "Yr_Reg",
                                          "ContactTitle",  "ContactFirstName",  "ContactLastName",
                                          "ContactTitle2", "ContactFirstName2", "ContactLastName2",
                                          "TextMessage"};
const size_t CCallRows::kMergedCount = std::size(CCallRows::kMerged);

namespace {

// Calls read by one statement: their identifiers are written into its text.
const size_t kCallsARead = 200;

}  // namespace

HRESULT CCallRows::Read(OdbcSession& session, const std::vector<long long>& callIds,
                        const std::string& orderBy) {
  if (!active_) rows_.clear();
  std::vector<long long> ask;
  for (long long id : callIds)
    if (rows_.count(id) == 0) {
      rows_[id] = Row();  // no row unless the statement finds one
      ask.push_back(id);
    }
  std::string select = "SELECT [CallID], [DOSRecID]";
  for (const char* column : kMerged) select += std::string(", [") + column + "]";
  select += " FROM [CurrentDay] WHERE [CallID] IN (";
  for (size_t first = 0; first < ask.size(); first += kCallsARead) {
    std::string ids;
    for (size_t i = first; i < ask.size() && i < first + kCallsARead; ++i)
      ids += (ids.empty() ? "" : ",") + std::to_string(ask[i]);
    OdbcQuery query;
    HRESULT hr = query.Open(
        session, select + ids + ")" + (orderBy.empty() ? std::string() : " ORDER BY " + orderBy));
    std::unordered_map<long long, bool> seen;
    if (SUCCEEDED(hr))
      for (hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext()) {
        const long long callId = query.GetInt(0);
        if (seen[callId]) continue;  // the call's first row only
        seen[callId] = true;
        Row& row = rows_[callId];
        row.key = query.GetInt(1);
        row.merged.resize(kMergedCount);
        for (size_t c = 0; c < kMergedCount; ++c)
          if (!query.IsNull(c + 2)) row.merged[c] = query.GetText(c + 2);
      }
    if (FAILED(hr)) {
      for (size_t i = first; i < ask.size(); ++i) rows_.erase(ask[i]);
      return hr;
    }
  }
  return S_OK;
}

CCallRows::Row* CCallRows::Find(long long callId) {
  const auto found = rows_.find(callId);
  return found == rows_.end() || found->second.key == 0 ? nullptr : &found->second;
}

size_t CCallRows::Capacity(const CTableObject& table, const char* column) {
  const auto found = capacities_.find(column);
  if (found != capacities_.end()) return found->second;
  const size_t capacity = table.TextCapacity(column);
  capacities_[column] = capacity;
  return capacity;
}

/*
 * Reads the call list's rows for a set of call identifiers and writes results back to them with as
 * few indexed columns as possible. Read fills rows_, Find hands out a row from it, and Write
 * compares that row's school and session with the new values to choose between two prepared UPDATE
 * texts. The order of kWritten ties the parts together: it fixes the statements' parameters, the
 * places in values_ and the lookups between written and merged columns.
 */
#include "server/CallRows.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "core/TableObject.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"

// Read selects these after four columns of its own, so entry c arrives as result column c + 4 and
// is stored in merged[c].
const char* const CCallRows::kMerged[] = {"Forename",      "Surname",           "Yr_Reg",
                                          "ContactTitle",  "ContactFirstName",  "ContactLastName",
                                          "ContactTitle2", "ContactFirstName2", "ContactLastName2",
                                          "TextMessage"};
const size_t CCallRows::kMergedCount = std::size(CCallRows::kMerged);

// The order must agree with the header's constants: CallID stands at 20, Session at 21 and
// SchoolID at 22.
const char* const CCallRows::kWritten[kWrittenCount] = {
    "Response1",     "MsgPath",           "TimeResponse",     "TimeAdded",
    "Response2",     "DateExpected",      "Forename",         "Surname",
    "Yr_Reg",        "ContactTitle",      "ContactFirstName", "ContactLastName",
    "ContactTitle2", "ContactFirstName2", "ContactLastName2", "Language",
    "Status",        "TextReplyNo",       "LastNo",           "TextMessage",
    "CallID",        "Session",           "SchoolID"};

const std::string& CCallRows::UpdateStatement() {
  static const std::string update = [] {
    std::string text = "UPDATE CurrentDay SET ";
    for (size_t i = 0; i < kWrittenCount; ++i)
      text += (i == 0 ? "[" : ", [") + std::string(kWritten[i]) + "] = ?";
    return text + " WHERE DOSRecID = ?";
  }();
  return update;
}

// Write shortens values_ from kCallID on, which is right only while these three columns are the
// tail of the list.
static_assert(CCallRows::kSession == CCallRows::kCallID + 1 &&
                  CCallRows::kSchoolID == CCallRows::kCallID + 2 &&
                  CCallRows::kWrittenCount == CCallRows::kCallID + 3,
              "the indexed columns stand last");

bool CCallRows::IsIndexed(size_t written) {
  return written == kCallID || written == kSchoolID || written == kSession;
}

namespace {

// The statement that writes a result without its indexed columns, the others in
// kWritten order.
const std::string& UnindexedUpdate() {
  static const std::string update = [] {
    std::string text = "UPDATE CurrentDay SET ";
    bool first = true;
    for (size_t i = 0; i < CCallRows::kWrittenCount; ++i) {
      if (CCallRows::IsIndexed(i)) continue;
      text += (first ? "[" : ", [") + std::string(CCallRows::kWritten[i]) + "] = ?";
      first = false;
    }
    return text + " WHERE DOSRecID = ?";
  }();
  return update;
}

}  // namespace

// The caller fills values_ in kWritten order and puts the row's key last, at kWrittenCount. Only
// SchoolID and Session are compared, so the CallID given must be the one the row already has: the
// shorter statement leaves it unwritten.
HRESULT CCallRows::Write(OdbcSession& session, Row& row) {
  values_.resize(kWrittenCount + 1);
  const OdbcParam& school = values_[kSchoolID];
  const OdbcParam& sessionName = values_[kSession];
  // A NULL on either side never counts as held, so such a row takes the full statement.
  const bool held = school.kind == OdbcParam::Kind::Integer && row.school == school.integer &&
                    sessionName.kind == OdbcParam::Kind::Text && row.session == sessionName.text;
  if (!held) {
    const HRESULT hr = session.ExecuteSQL(UpdateStatement(), values_);
    if (SUCCEEDED(hr)) {
      // Remembered only after success, so that the next Write compares with what the table really
      // holds.
      row.school = school.kind == OdbcParam::Kind::Integer ? std::optional<long long>(school.integer)
                                                           : std::optional<long long>();
      row.session = sessionName.kind == OdbcParam::Kind::Text
                        ? std::optional<std::string>(sessionName.text)
                        : std::optional<std::string>();
    }
    return hr;
  }
  // The indexed columns stand last: the row's key takes the first of their places and the
  // others are let go (a writer sets every value again for the next result).
  static const size_t kFirstIndexed = kCallID;
  // With 23 columns the key moves from place 23 to place 20, and 21 values remain: 20 unindexed
  // columns and the key.
  std::swap(values_[kFirstIndexed], values_[kWrittenCount]);
  values_.resize(kFirstIndexed + 1);
  return session.ExecuteSQL(UnindexedUpdate(), values_);
}

// For each merged column, its place in kWritten, or kWrittenCount if it is not written. Forename,
// merged column 0, gives 6.
const std::vector<size_t>& CCallRows::MergedWritten() {
  static const std::vector<size_t> at = [] {
    std::vector<size_t> found(kMergedCount, kWrittenCount);
    for (size_t m = 0; m < kMergedCount; ++m)
      for (size_t w = 0; w < kWrittenCount; ++w)
        if (std::strcmp(kMerged[m], kWritten[w]) == 0) found[m] = w;
    return found;
  }();
  return at;
}

// The inverse of MergedWritten: 6 gives 0 for Forename, while a column that is not merged, or a
// place out of range, gives kMergedCount.
size_t CCallRows::MergedOf(size_t written) {
  static const std::vector<size_t> of = [] {
    std::vector<size_t> found(kWrittenCount, kMergedCount);
    for (size_t m = 0; m < kMergedCount; ++m)
      if (MergedWritten()[m] < kWrittenCount) found[MergedWritten()[m]] = m;
    return found;
  }();
  return written < kWrittenCount ? of[written] : kMergedCount;
}

namespace {

// Calls read by one statement: their identifiers are written into its text.
const size_t kCallsARead = 200;

}  // namespace

HRESULT CCallRows::Read(OdbcSession& session, const std::vector<long long>& callIds,
                        const std::string& orderBy) {
  // While active_ is set, rows from earlier reads stay and only identifiers not yet known are
  // asked for.
  if (!active_) rows_.clear();
  std::vector<long long> ask;
  for (long long id : callIds)
    if (rows_.count(id) == 0) {
      // Entered before the query, so a repeated identifier in callIds is asked for once.
      rows_[id] = Row();  // no row unless the statement finds one
      ask.push_back(id);
    }
  // Kept prepared: the identifiers go in as values, kCallsARead of them a statement, the
  // last one repeated where fewer are asked for (which finds the same rows).
  std::string select = "SELECT [CallID], [DOSRecID], [SchoolID], [Session]";
  for (const char* column : kMerged) select += std::string(", [") + column + "]";
  select += " FROM [CurrentDay] WHERE [CallID] IN (?";
  for (size_t i = 1; i < kCallsARead; ++i) select += ",?";
  select += ")" + (orderBy.empty() ? std::string() : " ORDER BY " + orderBy);
  std::vector<OdbcParam> ids(kCallsARead);
  for (size_t first = 0; first < ask.size(); first += kCallsARead) {
    // With 450 identifiers the third statement takes the last 50 and fills its other 150 places
    // with the final one.
    for (size_t i = 0; i < kCallsARead; ++i)
      ids[i] = OdbcParam::Int(ask[std::min(first + i, ask.size() - 1)]);
    OdbcQuery query;
    HRESULT hr = query.Open(session, select, ids);
    std::unordered_map<long long, bool> seen;
    if (SUCCEEDED(hr))
      for (hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext()) {
        const long long callId = query.GetInt(0);
        // With several rows for one call, orderBy decides which comes first and is kept.
        if (seen[callId]) continue;  // the call's first row only
        seen[callId] = true;
        Row& row = rows_[callId];
        row.key = query.GetInt(1);
        if (!query.IsNull(2)) row.school = query.GetInt(2);
        if (!query.IsNull(3)) row.session = query.GetText(3);
        row.merged.resize(kMergedCount);
        for (size_t c = 0; c < kMergedCount; ++c)
          if (!query.IsNull(c + 4)) row.merged[c] = query.GetText(c + 4);
      }
    if (FAILED(hr)) {
      // Identifiers from the failed statement on are forgotten, or a later Read would take them
      // for calls without a row. Those of earlier statements stay.
      for (size_t i = first; i < ask.size(); ++i) rows_.erase(ask[i]);
      return hr;
    }
  }
  return S_OK;
}

// Null both for a call never read and for one read without finding a row, whose key is still 0.
// Don't hold the pointer across a Read, which may clear the rows.
CCallRows::Row* CCallRows::Find(long long callId) {
  const auto found = rows_.find(callId);
  return found == rows_.end() || found->second.key == 0 ? nullptr : &found->second;
}

// Asked of the table on the first call only; later calls return the same list, in kWritten order,
// whichever table they pass.
const std::vector<size_t>& CCallRows::WrittenCapacities(const CTableObject& table) {
  if (capacities_.empty())
    for (const char* column : kWritten) capacities_.push_back(table.TextCapacity(column));
  return capacities_;
}

#include "core/UploadLockRow.h"

#include <vector>

#include "core/UploadLockNote.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"

namespace {

UploadLockState RowAt(const OdbcQuery& query) {
  UploadLockState read;
  read.holder = query.GetInt(0);
  if (query.ColumnCount() > 1 && !query.IsNull(1)) {
    read.hasSince = true;
    read.since = query.GetInt(1);
  }
  if (query.ColumnCount() > 2 && !query.IsNull(2)) {
    read.hasBeat = true;
    read.beat = query.GetInt(2);
  }
  if (query.ColumnCount() > 2 && read.holder == 1 && !read.hasBeat)
    read.holder = kOlderProgramsLock;
  return read;
}

// The latest sign of work a held row shows: its heartbeat, else when it was taken.
std::int64_t LastSign(const UploadLockState& row) {
  return row.hasBeat ? row.beat : row.hasSince ? row.since : 0;
}

}  // namespace

HRESULT ReadUploadLock(OdbcSession& session, UploadLockState* state) {
  static const char* const kReads[] = {"SELECT [Busy], [BusySince], [BusyBeat] FROM [DbBusy]",
                                       "SELECT [Busy], [BusySince] FROM [DbBusy]",
                                       "SELECT [Busy] FROM [DbBusy]"};
  for (const char* sql : kReads) {
    OdbcQuery query;
    // Read before and after every request of an upload: kept prepared.
    const HRESULT hr = query.OpenKept(session, sql);
    if (hr == DB_E_PARAMNOTOPTIONAL) continue;
    if (FAILED(hr)) return hr;
    const HRESULT moved = query.MoveFirst();
    if (FAILED(moved)) return moved;
    if (moved != S_OK) return S_FALSE;
    *state = RowAt(query);
    return S_OK;
  }
  return E_FAIL;
}

HRESULT KeepOneUploadLockRow(OdbcSession& session) {
  const char kRows[] = "SELECT [Busy], [BusySince], [BusyBeat] FROM [DbBusy]";
  {
    // A look without the write lock first: nearly every database has its one row.
    OdbcQuery count;
    if (FAILED(count.Open(session, "SELECT COUNT(*) FROM [DbBusy]")) || count.MoveFirst() != S_OK ||
        count.GetInt(0) <= 1)
      return S_FALSE;
  }
  // Transaction: the rows read again, the table emptied and the kept row written back,
  // under the write lock, so no workstation takes or releases the lock in between.
  OdbcTransaction transaction(session, true);
  if (FAILED(transaction.Result())) return transaction.Result();
  std::vector<UploadLockState> rows;
  {
    OdbcQuery query;
    const HRESULT hr = query.Open(session, kRows);
    if (FAILED(hr)) return hr;
    for (HRESULT moved = query.MoveFirst(); moved == S_OK; moved = query.MoveNext()) {
      rows.push_back(RowAt(query));
      // The value as stored: an older program's 1 stays 1.
      rows.back().holder = query.GetInt(0);
    }
  }
  if (rows.size() <= 1) return S_FALSE;
  const UploadLockState* kept = &rows.front();
  for (const UploadLockState& row : rows) {
    if (row.holder == 0) continue;
    if (kept->holder == 0 || LastSign(row) > LastSign(*kept)) kept = &row;
  }
  HRESULT hr = session.ExecuteSQL("DELETE FROM [DbBusy]");
  if (SUCCEEDED(hr))
    hr = session.ExecuteSQL(
        "INSERT INTO [DbBusy] ([Busy], [BusySince], [BusyBeat]) VALUES (?, ?, ?)",
        {OdbcParam::Int(kept->holder),
         kept->hasSince ? OdbcParam::Int(kept->since) : OdbcParam::Null(),
         kept->hasBeat ? OdbcParam::Int(kept->beat) : OdbcParam::Null()});
  if (FAILED(hr)) return hr;
  return transaction.Commit();
}

HRESULT HoldCallsMarkedBy(OdbcSession& session, int wsid, std::int64_t askAfter) {
  {
    // A database that has never sent calls has no table of marks yet.
    OdbcQuery probe;
    if (FAILED(probe.Open(session, "SELECT [AskAfter] FROM [CallsBeingSent] WHERE 1 = 0")))
      return S_FALSE;
  }
  return session.ExecuteSQL(
      "UPDATE [CallsBeingSent] SET [AskAfter] = ? WHERE [WSID] = ? AND ([AskAfter] IS NULL OR "
      "[AskAfter] < ?)",
      {OdbcParam::Int(askAfter), OdbcParam::Int(wsid), OdbcParam::Int(askAfter)});
}

HRESULT DeleteCallListButCallsBeingSent(OdbcSession& session, const std::string& day) {
  {
    OdbcQuery probe;
    if (FAILED(
            probe.Open(session, "SELECT [DOSRecID], [SentDay] FROM [CallsBeingSent] WHERE 1 = 0")))
      return session.ExecuteSQL("DELETE * FROM CurrentDay");
  }
  return session.ExecuteSQL(
      "DELETE * FROM CurrentDay WHERE [DOSRecID] NOT IN (SELECT [DOSRecID] FROM "
      "[CallsBeingSent] WHERE [SentDay] = ? AND [DOSRecID] IS NOT NULL)",
      {OdbcParam::Text(day)});
}

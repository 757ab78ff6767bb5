#include "server/SendingMarks.h"

#include <ctime>

#include "core/UploadLockRow.h"
#include "core/UploadLockWatch.h"
#include "platform/Clock.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"

// Permission denied, in the database layer's range: not a failure of the database.
const HRESULT CSendingMarks::kLockTakenOver = static_cast<HRESULT>(0x80040E09L);

namespace {

// The condition of a mark held at the moment bound to the next two parameters.
const char kHeld[] = "([AskAfter] IS NOT NULL AND [AskAfter] > ? AND [AskAfter] <= ?)";

}  // namespace

HRESULT CSendingMarks::EnsureTable() {
  OdbcQuery probe;
  if (SUCCEEDED(probe.Open(session_,
                           "SELECT [DOSRecID], [SchoolID], [WSID], [SentAt], [SentDay], [AskAfter] "
                           "FROM [CallsBeingSent] WHERE 1 = 0")))
    return S_OK;
  probe.Close();
  // A table made before marks could be held gets the column; older programs name the
  // columns they write, so it does not stand in their way.
  if (SUCCEEDED(probe.Open(session_, "SELECT [DOSRecID] FROM [CallsBeingSent] WHERE 1 = 0"))) {
    probe.Close();
    return session_.ExecuteSQL("ALTER TABLE CallsBeingSent ADD COLUMN AskAfter long");
  }
  probe.Close();
  return session_.ExecuteSQL(
      "CREATE TABLE CallsBeingSent (DOSRecID long, SchoolID long, WSID long, SentAt long, "
      "SentDay TEXT(10), AskAfter long)");
}

HRESULT CSendingMarks::Mark(const std::set<long long>& recIds, int schoolId, int wsid,
                            std::int64_t now) {
  const std::tm tm = pv::LocalTime(static_cast<std::time_t>(now));
  char day[16] = {0};
  std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
  OdbcTransaction transaction(session_, true);
  if (FAILED(transaction.Result())) return transaction.Result();
  // In the same transaction as the marks: a workstation that took the lock over settles
  // every mark made under the old one before it uploads anything.
  // The lock is read as every workstation reads it: on workstation 1 an older program's
  // lock (it writes 1 wherever it runs) is another's, not this one's.
  {
    UploadLockState lock;
    const HRESULT hr = ReadUploadLock(session_, &lock);
    if (FAILED(hr)) {
      transaction.Rollback();
      return hr;
    }
    if (hr == S_OK && lock.holder != 0 && lock.holder != UploadLockOwner(wsid)) {
      transaction.Rollback();
      return kLockTakenOver;
    }
  }
  for (long long id : recIds) {
    const HRESULT hr = session_.ExecuteSQL(
        "INSERT INTO [CallsBeingSent] ([DOSRecID], [SchoolID], [WSID], [SentAt], [SentDay]) "
        "VALUES (?, ?, ?, ?, ?)",
        {OdbcParam::Int(id), OdbcParam::Int(schoolId), OdbcParam::Int(wsid), OdbcParam::Int(now),
         OdbcParam::Text(day)});
    if (FAILED(hr)) {
      transaction.Rollback();
      return hr;
    }
  }
  return transaction.Commit();
}

HRESULT CSendingMarks::Unmark(const std::set<long long>& recIds, int wsid) {
  // One short transaction: every mark of the batch or none.
  OdbcTransaction transaction(session_, true);
  if (FAILED(transaction.Result())) return transaction.Result();
  for (long long id : recIds) {
    const HRESULT hr = session_.ExecuteSQL(
        "DELETE FROM [CallsBeingSent] WHERE [DOSRecID] = ? AND [WSID] = ?",
        {OdbcParam::Int(id), OdbcParam::Int(wsid)});
    if (FAILED(hr)) {
      transaction.Rollback();
      return hr;
    }
  }
  return transaction.Commit();
}

HRESULT CSendingMarks::ForgetSettled(int schoolId, const std::string& today) {
  // Runs after every batch of an upload: each mark looks up its own row, rather than every
  // row still to be called being gathered for each run.
  return session_.ExecuteSQL(
      "DELETE FROM [CallsBeingSent] WHERE [SchoolID] = ? AND ([SentDay] IS NULL OR [SentDay] <> ? "
      "OR NOT EXISTS (SELECT 1 FROM [CurrentDay] WHERE [CurrentDay].[DOSRecID] = "
      "[CallsBeingSent].[DOSRecID] AND [CurrentDay].[CallID] = 0))",
      {OdbcParam::Int(schoolId), OdbcParam::Text(today)});
}

int CSendingMarks::CountWaiting(int schoolId) {
  OdbcQuery query;
  if (FAILED(query.Open(session_, "SELECT COUNT(*) FROM [CallsBeingSent] WHERE [SchoolID] = ?",
                        {OdbcParam::Int(schoolId)})))
    return -1;
  return query.MoveFirst() == S_OK ? query.GetInt(0) : 0;
}

HRESULT CSendingMarks::Hold(const std::set<long long>& recIds, std::int64_t askAfter) {
  // One short transaction after the request has ended: every mark of the batch or none.
  OdbcTransaction transaction(session_, true);
  if (FAILED(transaction.Result())) return transaction.Result();
  for (long long id : recIds) {
    const HRESULT hr =
        session_.ExecuteSQL("UPDATE [CallsBeingSent] SET [AskAfter] = ? WHERE [DOSRecID] = ?",
                            {OdbcParam::Int(askAfter), OdbcParam::Int(id)});
    if (FAILED(hr)) {
      transaction.Rollback();
      return hr;
    }
  }
  return transaction.Commit();
}

int CSendingMarks::CountHeld(int schoolId, std::int64_t now, std::int64_t longest,
                             std::int64_t* until) {
  *until = 0;
  OdbcQuery query;
  if (FAILED(query.Open(
          session_,
          std::string("SELECT COUNT(*), MAX([AskAfter]) FROM [CallsBeingSent] "
                      "WHERE [SchoolID] = ? AND ") +
              kHeld,
          {OdbcParam::Int(schoolId), OdbcParam::Int(now), OdbcParam::Int(now + longest)})))
    return -1;
  if (query.MoveFirst() != S_OK) return 0;
  const int count = query.GetInt(0);
  if (count > 0 && !query.IsNull(1)) *until = query.GetInt(1);
  return count;
}

HRESULT CSendingMarks::Release(int schoolId, int wsid, std::int64_t now, std::int64_t longest) {
  return session_.ExecuteSQL(
      std::string("DELETE FROM [CallsBeingSent] WHERE [SchoolID] = ? AND ([WSID] = ? OR [WSID] "
                  "IS NULL OR [WSID] NOT IN (SELECT [Busy] FROM [DbBusy] WHERE [Busy] IS NOT "
                  "NULL)) AND NOT ") +
          kHeld,
      {OdbcParam::Int(schoolId), OdbcParam::Int(wsid), OdbcParam::Int(now),
       OdbcParam::Int(now + longest)});
}

std::string CSendingMarks::NotMarked() {
  return "[DOSRecID] NOT IN (SELECT [DOSRecID] FROM [CallsBeingSent])";
}

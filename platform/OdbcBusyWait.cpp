#include "platform/OdbcBusyWait.h"

#include <sql.h>
#include <sqlext.h>

#include <memory>

#include "platform/OdbcError.h"
#include "platform/OdbcSession.h"

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// A connection of the data source whose driver waits only `step` for a held file: it
// asks whether the write lock could be had, and gives it back at once.
class LockProbe {
 public:
  LockProbe(const std::string& dataSource, std::chrono::milliseconds step) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) return;
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) return;
    std::string connect = "DSN=" + dataSource + ";Timeout=" + std::to_string(step.count());
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    open_ =
        SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(&connect[0]),
                                       SQL_NTS, out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT));
  }
  ~LockProbe() {
    if (open_) SQLDisconnect(dbc_);
    if (dbc_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  LockProbe(const LockProbe&) = delete;
  LockProbe& operator=(const LockProbe&) = delete;

  bool Open() const { return open_; }
  // True when the lock was free a moment ago.
  bool Free() {
    if (!Execute("BEGIN IMMEDIATE")) return false;
    Execute("ROLLBACK");
    return true;
  }

 private:
  bool Execute(const char* sql) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement))) return false;
    const bool ok = SQL_SUCCEEDED(
        SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS));
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return ok;
  }

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool open_ = false;
};

// A file that can only be read lets the transaction begin all the same, as a reading one.
// A statement that asks for the write lock as a change does tells the two apart before the
// command does any work; it changes no row (at most it gives back one unused page of a file
// kept with incremental vacuum). On a refusal the transaction is ended and the driver's
// words stay the session's write problem.
bool TakesChanges(OdbcSession& session) {
  if (SUCCEEDED(session.ExecuteSQL("PRAGMA main.incremental_vacuum(1)"))) return true;
  session.RollbackTransaction();
  return false;
}

bool HeldElsewhere(const OdbcSession& session) {
  return ClassifyWriteProblem(session.LastSqlState(), session.LastErrorText()) ==
         OdbcWriteProblem::kInUse;
}

}  // namespace

BusyWaitResult BeginWriteWaiting(OdbcSession& session, const std::string& dataSource,
                                 const BusyWait& wait) {
  if (!session.IsOpen() || session.InTransaction()) return BusyWaitResult::kFailed;
  if (session.IsAccess())
    return SUCCEEDED(session.BeginTransaction(true)) ? BusyWaitResult::kDone
                                                     : BusyWaitResult::kFailed;
  const Clock::time_point start = Clock::now();
  auto probe = std::make_unique<LockProbe>(dataSource, wait.step);
  if (!probe->Open()) probe.reset();
  for (;;) {
    // The session's own try comes once the probe finds the lock free (or without a
    // probe); it waits no longer than the data source says when another connection took
    // the lock in between.
    if (!probe || probe->Free()) {
      if (SUCCEEDED(session.BeginTransaction(true)) && TakesChanges(session))
        return BusyWaitResult::kDone;
      if (!HeldElsewhere(session)) return BusyWaitResult::kFailed;
    }
    const std::chrono::milliseconds waited = Since(start);
    if (waited >= wait.limit) return BusyWaitResult::kTimedOut;
    if (wait.keepWaiting && !wait.keepWaiting(waited)) return BusyWaitResult::kCancelled;
  }
}

BusyWaitResult CommitWaiting(OdbcSession& session, const BusyWait& wait, std::string* why) {
  if (!session.IsOpen() || !session.InTransaction()) return BusyWaitResult::kFailed;
  if (!session.InExplicitTransaction()) {
    if (SUCCEEDED(session.CommitTransaction())) return BusyWaitResult::kDone;
    if (why) *why = session.LastErrorText();
    return BusyWaitResult::kFailed;
  }
  // A plain COMMIT that finds readers still on the file leaves the transaction open, so
  // it can be tried again; the session's own commit would roll back at once.
  const Clock::time_point start = Clock::now();
  BusyWaitResult result = BusyWaitResult::kDone;
  for (;;) {
    if (SUCCEEDED(session.ExecuteSQL("COMMIT"))) break;
    if (!HeldElsewhere(session)) {
      result = BusyWaitResult::kFailed;
      break;
    }
    const std::chrono::milliseconds waited = Since(start);
    if (waited >= wait.limit) {
      result = BusyWaitResult::kTimedOut;
      break;
    }
    if (wait.keepWaiting && !wait.keepWaiting(waited)) {
      result = BusyWaitResult::kCancelled;
      break;
    }
  }
  if (result == BusyWaitResult::kDone) {
    session.ForgetExplicitTransaction();
  } else {
    if (why) *why = session.LastErrorText();
    session.RollbackTransaction();
  }
  return result;
}

#include "platform/OdbcBusyWait.h"

#include <memory>

#include "platform/OdbcError.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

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

enum class ProbeAnswer { kFree, kHeld, kRefused };

// A connection of the data source whose driver waits only `step` for a held file: it
// asks whether the write lock could be had, and gives it back at once.
class LockProbe {
 public:
  LockProbe(const std::string& dataSource, std::chrono::milliseconds step)
      : open_(SUCCEEDED(session_.OpenWithBusyWait(dataSource, step))) {}

  bool Open() const { return open_; }
  // kFree when the lock was free a moment ago; kRefused when the file cannot be written
  // for another reason than another connection's hold.
  ProbeAnswer Try() {
    if (FAILED(session_.ExecuteSQL("BEGIN IMMEDIATE")))
      return HeldElsewhere(session_) ? ProbeAnswer::kHeld : ProbeAnswer::kRefused;
    session_.ExecuteSQL("ROLLBACK");
    return ProbeAnswer::kFree;
  }
  // kFree when the file could be read a moment ago (another connection may be writing: only
  // a hold that stops readers too, such as an exclusive one, counts as held).
  ProbeAnswer TryRead() {
    OdbcQuery query;
    const HRESULT hr = query.Open(session_, "SELECT COUNT(*) FROM sqlite_master");
    if (SUCCEEDED(hr) && query.MoveFirst() == S_OK) return ProbeAnswer::kFree;
    return HeldElsewhere(session_) ? ProbeAnswer::kHeld : ProbeAnswer::kRefused;
  }

 private:
  OdbcSession session_;
  bool open_;
};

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
    if (!probe || probe->Try() == ProbeAnswer::kFree) {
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
  if (session.TransactionLost()) {
    // Nothing is left to commit: the database undid the work when a write failed.
    session.RefuseStatement();
    if (why) *why = session.LastErrorText();
    session.RollbackTransaction();
    return BusyWaitResult::kFailed;
  }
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

BusyWaitResult WaitUntilFree(const std::string& dataSource, const BusyWait& wait,
                             FileAccess access) {
  const Clock::time_point start = Clock::now();
  LockProbe probe(dataSource, wait.step);
  if (!probe.Open()) return BusyWaitResult::kFailed;
  for (;;) {
    const ProbeAnswer answer = access == FileAccess::kRead ? probe.TryRead() : probe.Try();
    if (answer == ProbeAnswer::kFree) return BusyWaitResult::kDone;
    if (answer == ProbeAnswer::kRefused) return BusyWaitResult::kFailed;
    const std::chrono::milliseconds waited = Since(start);
    if (waited >= wait.limit) return BusyWaitResult::kTimedOut;
    if (wait.keepWaiting && !wait.keepWaiting(waited)) return BusyWaitResult::kCancelled;
  }
}

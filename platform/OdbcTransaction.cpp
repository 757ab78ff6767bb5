/*
 * Ties a session's transaction to an object's lifetime: the constructor begins or joins one, and
 * done_ lets only the first Commit or Rollback act, the destructor's Rollback included.
 */
#include "platform/OdbcTransaction.h"

#include <chrono>

#include "platform/OdbcError.h"
#include "platform/OdbcSession.h"

namespace {

HRESULT BeginPatiently(OdbcSession& session, int patientSeconds) {
  const bool hadProblem = session.HasWriteProblem();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(patientSeconds);
  for (;;) {
    const HRESULT hr = session.BeginTransaction(true);
    if (SUCCEEDED(hr)) {
      // Drops the busy failures recorded by earlier rounds; a problem that stood before this call
      // is left for the command to report.
      if (!hadProblem) session.TakeWriteProblem();
      return hr;
    }
    const bool busy = ClassifyWriteProblem(session.LastSqlState(), session.LastErrorText()) ==
                      OdbcWriteProblem::kInUse;
    // The clock is read after the ask, so even zero seconds gives one try.
    if (!busy || std::chrono::steady_clock::now() >= until) return hr;
  }
}

}  // namespace

OdbcTransaction::OdbcTransaction(OdbcSession& session, bool forWriting)
    : session_(session), begin_(session.BeginTransaction(forWriting)) {}

OdbcTransaction::OdbcTransaction(OdbcSession& session, int patientSeconds)
    : session_(session), begin_(BeginPatiently(session, patientSeconds)) {}

OdbcTransaction::~OdbcTransaction() { Rollback(); }

HRESULT OdbcTransaction::Commit() {
  if (done_) return E_UNEXPECTED;
  done_ = true;
  // A joined transaction (S_FALSE) answers S_OK here although nothing is committed yet.
  if (begin_ != S_OK) return SUCCEEDED(begin_) ? S_OK : begin_;
  return session_.CommitTransaction();
}

void OdbcTransaction::Rollback() {
  if (done_) return;
  done_ = true;
  if (begin_ == S_OK) session_.RollbackTransaction();
}

#include "platform/OdbcTransaction.h"

#include "platform/OdbcSession.h"

OdbcTransaction::OdbcTransaction(OdbcSession& session, bool forWriting)
    : session_(session), begin_(session.BeginTransaction(forWriting)) {}

OdbcTransaction::~OdbcTransaction() { Rollback(); }

HRESULT OdbcTransaction::Commit() {
  if (done_) return E_UNEXPECTED;
  done_ = true;
  if (begin_ != S_OK) return SUCCEEDED(begin_) ? S_OK : begin_;
  return session_.CommitTransaction();
}

void OdbcTransaction::Rollback() {
  if (done_) return;
  done_ = true;
  if (begin_ == S_OK) session_.RollbackTransaction();
}

// Work that writes many rows runs inside one of these: one commit at the end instead
// of a disk flush per statement, and a rollback when the work does not reach Commit, so
// a half-done import leaves the old rows in place.
#pragma once

#include "platform/HResult.h"

class OdbcSession;

class OdbcTransaction {
 public:
  // `forWriting`: take the write lock at once (see OdbcSession::BeginTransaction).
  explicit OdbcTransaction(OdbcSession& session, bool forWriting = false);
  // Takes the write lock at once, asking again while another connection holds the file,
  // each ask waiting the data source's busy time-out, until `patientSeconds` have gone by:
  // work in the middle of a command outlasts another workstation's command holding the
  // lock for longer than one time-out. A busy ask that is then answered is no problem.
  OdbcTransaction(OdbcSession& session, int patientSeconds);
  ~OdbcTransaction();  // rolls back unless committed
  OdbcTransaction(const OdbcTransaction&) = delete;
  OdbcTransaction& operator=(const OdbcTransaction&) = delete;

  // S_OK when this object began the transaction, S_FALSE when it joined one already
  // open (the outer one then commits), a failure when none could be begun.
  HRESULT Result() const { return begin_; }
  HRESULT Commit();
  void Rollback();

 private:
  OdbcSession& session_;
  HRESULT begin_;
  bool done_ = false;
};

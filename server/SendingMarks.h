// Rows of the call list handed to the service whose call identifiers have not been
// written back yet. A batch's rows are marked, in one transaction, before the request
// that carries them goes out, and a row's mark goes once it has its identifier. A mark
// that outlives its run (a crash, a reply that never came) means the service may hold
// the row: the service is asked (the call-identifier check) before anything is uploaded
// again, so that no parent is called twice. A request that timed out may still be taken
// in by a slow service after the check has said it holds none of its rows: its marks are
// held for a while (a setting), and only a check after that settles them; so are the
// marks of a workstation whose upload was taken over as it had stopped.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "platform/HResult.h"

class OdbcSession;

class CSendingMarks {
 public:
  explicit CSendingMarks(OdbcSession& session) : session_(session) {}

  // Creates the table in a database made before it existed.
  HRESULT EnsureTable();
  // `wsid` is the value the upload lock carries for a workstation (UploadLockOwner).
  // Marks the rows as being sent by workstation `wsid` at `now`, all or none; none, with
  // kLockTakenOver, when another workstation holds the upload lock by now (this one's was
  // taken over), since that one may be sending the same rows.
  HRESULT Mark(const std::set<long long>& recIds, int schoolId, int wsid, std::int64_t now);
  static const HRESULT kLockTakenOver;
  // Forgets the marks that workstation `wsid` made of `recIds` and never sent (its
  // upload was taken over before their request went).
  HRESULT Unmark(const std::set<long long>& recIds, int wsid);
  // Forgets the school's marks that are settled: the row has its call identifier or is
  // gone, or the mark is of another day than `today` ("%Y-%m-%d").
  HRESULT ForgetSettled(int schoolId, const std::string& today);
  // The school's marks still waiting for their identifiers; -1 when they cannot be read.
  int CountWaiting(int schoolId);
  // Holds the marks of rows whose request got no answer until `askAfter`: no check
  // before then settles them. Holds are written and judged on one clock, the shared
  // folder's, so that no workstation's own clock counts.
  HRESULT Hold(const std::set<long long>& recIds, std::int64_t askAfter);
  // The school's marks held at `now`, and the latest moment they are held until (0 when
  // none); -1 when they cannot be read. A hold further ahead than `longest` was not set
  // on this clock and does not count.
  int CountHeld(int schoolId, std::int64_t now, std::int64_t longest, std::int64_t* until);
  // After the service said it holds none of them: forgets the school's marks made by
  // `wsid` or by a workstation that no longer holds the upload lock (its upload ended, or
  // its lock was taken over once its heartbeat stood still); the marks of the holder of
  // the lock belong to an upload still going on and stay, and so do the marks held at
  // `now` (see Hold).
  HRESULT Release(int schoolId, int wsid, std::int64_t now, std::int64_t longest);

  // The condition on CurrentDay that leaves out every marked row.
  static std::string NotMarked();

 private:
  OdbcSession& session_;
};

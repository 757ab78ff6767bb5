// The upload lock's row in the shared database (the one-row table DbBusy): reading it as
// every workstation reads it, and keeping the table at one row.
#pragma once

#include <cstdint>
#include <string>

#include "core/UploadLockWatch.h"
#include "platform/HResult.h"

class OdbcSession;

// Reads the lock's first row: S_OK, S_FALSE when the table is empty, a failure when it
// cannot be read. A table the start-up check has not brought up to date yet is read
// without the columns it lacks. A lock of 1 without a heartbeat in a table that has its
// column was taken by an older program (which writes 1 on every workstation), not by
// workstation 1: it reads as kOlderProgramsLock.
HRESULT ReadUploadLock(OdbcSession& session, UploadLockState* state);

// A database used by an older program may hold a second row. Every program reads the
// first, but taking and releasing the lock change every row that matches, so two rows
// could each name a holder. Brings the table down to the row that matters: a held lock
// (the one with the latest heartbeat when there are more), whose holder may be in the
// middle of an upload, or else the first. S_FALSE when there was nothing to clean.
HRESULT KeepOneUploadLockRow(OdbcSession& session);

// Holds the calls that workstation `wsid` marked as being sent (the table of marks),
// until `askAfter` on the shared folder's clock, when its upload is taken over: it may
// have stopped in the middle of their request. S_FALSE when there is no table of marks.
HRESULT HoldCallsMarkedBy(OdbcSession& session, int wsid, std::int64_t askAfter);

// Empties the call list (every school's) but for the rows marked as being sent on `day`
// ("%Y-%m-%d"), whose request may still be in flight: a new day forced on that date would
// otherwise list and send their pupils again. Every row goes where there is no table of
// marks.
HRESULT DeleteCallListButCallsBeingSent(OdbcSession& session, const std::string& day);

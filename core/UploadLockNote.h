// What a command that waited in vain for the shared database says of the upload lock:
// a workstation hung in the middle of its upload holds the database too, and is named,
// at work or quiet for how long.
#pragma once

#include <cstdint>
#include <string>

class CParvistoPDoc;
class CUploadLockWatch;

// The lock's value for a lock taken by an older program (it writes 1 on every
// workstation, and no heartbeat into a table that has the heartbeat's column): never this
// workstation's own, whatever its number.
constexpr int kOlderProgramsLock = -2;

// The other workstation that holds the lock as `watch` has seen it ("" when none does).
std::string UploadLockHolderNote(const CUploadLockWatch& watch, int ownWsid, std::int64_t now,
                                 int timeoutSeconds);

// What the office is told when the lock seen last carries this workstation's number but
// another copy of the program took it: running on this computer, or on another computer
// given the same number ("" otherwise).
std::string SameNumberHolderWords(CParvistoPDoc& doc);

// The same for the document, its watch brought up to date without waiting on the
// database (from the holder's beat file).
std::string UploadLockHolderNote(CParvistoPDoc& doc);

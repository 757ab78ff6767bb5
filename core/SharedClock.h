// The clock of the shared folder that holds the local database: the one clock on which
// calls held back after a request without an answer are written and judged, so that
// workstations whose own clocks stand apart (or one whose clock is set back) never let a
// held call go early. The file system stamps the writes with it (a share's server, not
// the workstation).
#pragma once

#include <cstdint>
#include <string>

class CParvistoPDoc;

// The upload lock's beat file of the local database, in that folder.
std::string LockBeatFile(const CParvistoPDoc& doc);

// Now on that clock into `now`; false when the folder takes no file.
bool ReadSharedFolderClock(const CParvistoPDoc& doc, std::int64_t& now);

// Now on that clock; this workstation's clock when the folder takes no file.
std::int64_t SharedFolderNow(const CParvistoPDoc& doc);

// A moment `shared` of that clock, read at `sharedNow`, on this workstation's clock: what
// the office is told.
std::int64_t OnOwnClock(std::int64_t shared, std::int64_t sharedNow);

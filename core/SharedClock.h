// The clock of the shared folder that holds the local database: the one clock on which
// calls held back after a request without an answer are written and judged, so that
// workstations whose own clocks stand apart (or one whose clock is set back) never let a
// held call go early. The file system stamps the writes with it (a share's server, not
// the workstation).
#pragma once

#include <cstdint>

class CParvistoPDoc;

// Now on that clock; this workstation's clock when the folder takes no file.
std::int64_t SharedFolderNow(CParvistoPDoc& doc);

// A moment `shared` of that clock, read at `sharedNow`, on this workstation's clock: what
// the office is told.
std::int64_t OnOwnClock(std::int64_t shared, std::int64_t sharedNow);

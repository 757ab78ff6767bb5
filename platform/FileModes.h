// Who may read what the program writes. The school's workstations share one folder, and
// may run as different local users who share a group: files there are for that group
// (0660, folders 0770), never for every user of the machine, since they hold pupils'
// and parents' details.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace pv {

constexpr mode_t kSharedFileMode = 0660;
constexpr mode_t kSharedFolderMode = 0770;

// Sets the process's file-creation mask so that every file and folder it makes from now
// on gets at most the modes above, whatever mask it was started with.
void UseSharedFileModes();

// After a file has been written to `fd` under a new name that is to take the place of
// `old` (its stat, when `oldExists`): the mode and group of the old file, so that a
// rewrite never changes who may read it; a new file gets `newMode`.
void KeepModeAndGroup(int fd, bool oldExists, const struct stat& old, mode_t newMode);

}  // namespace pv

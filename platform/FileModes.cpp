#include "platform/FileModes.h"

#include <sys/stat.h>
#include <unistd.h>

namespace pv {

void UseSharedFileModes() { ::umask(0007); }

void KeepModeAndGroup(int fd, bool oldExists, const struct stat& old, mode_t newMode) {
  if (!oldExists) {
    ::fchmod(fd, newMode);
    return;
  }
  // The owner can only be kept with the rights to do so; the group can whenever this user
  // belongs to it, which is how workstations that run as other users share the folder.
  if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
  }
  // After the owner: a change of owner may clear some bits.
  ::fchmod(fd, old.st_mode & 07777);
}

}  // namespace pv

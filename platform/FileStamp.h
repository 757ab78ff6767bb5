// What a file was when it was read: another program or workstation that replaces or
// rewrites it changes at least one of these. A file whose stamp is as it was need not be
// read again.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>

namespace pv {

struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  explicit FileStamp(const struct stat& st)
      : device(st.st_dev), inode(st.st_ino), size(st.st_size), modified(st.st_mtim),
        changed(st.st_ctim) {}
  bool operator==(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec;
  }
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

}  // namespace pv

// Small disks and read-only folders for the real program's day tests, mounted in the test
// process's own mount namespace, which the program's processes it starts share; and the
// messages a press showed, joined for a failure's report.
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace shareddemo {

// This process's mounts from now on are its own; false, with the reason, where they can't
// be (no right to make a namespace, as in a container without it).
inline bool OwnMountNamespace(std::string* why) {
  static bool own = false;
  if (own) return true;
  if (unshare(CLONE_NEWNS) != 0) {
    *why = std::string("no mount namespace: ") + std::strerror(errno);
    return false;
  }
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    *why = std::string("mounts cannot be kept private: ") + std::strerror(errno);
    return false;
  }
  own = true;
  return true;
}

// A small tmpfs of `size` ("32m") at `folder`; false, with the reason, where none can be had.
inline bool MountSmallDisk(const std::string& folder, const char* size, std::string* why) {
  if (!OwnMountNamespace(why)) return false;
  std::filesystem::create_directories(folder);
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0) {
    *why = std::string("no small disk can be mounted here: ") + std::strerror(errno);
    return false;
  }
  return true;
}

inline std::string Joined(const std::vector<std::string>& shown) {
  std::string out;
  for (const std::string& text : shown) out += "<" + text + "> ";
  return out;
}

}  // namespace shareddemo

#include "core/SettingsPaths.h"

#include <fcntl.h>
#include <cerrno>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>
#include <string>
#include <system_error>

#include "platform/Clock.h"
#include "platform/FileModes.h"
#include "platform/PathMap.h"

namespace fs = std::filesystem;

std::string SettingsSeparator(const std::string& folder) {
  return (!folder.empty() && folder[0] == '/') ? "/" : "\\";
}

std::string SettingsJoin(const std::string& folder, const std::string& name) {
  if (folder.empty()) return SettingsSeparator(folder) + name;
  const char last = folder.back();
  if (last == '\\' || last == '/') return folder + name;
  return folder + SettingsSeparator(folder) + name;
}

std::string SettingsParentFolder(const std::string& path) {
  const std::string::size_type p = path.find_last_of("\\/");
  return p == std::string::npos ? std::string() : path.substr(0, p);
}

bool SettingsFileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(pv::MapPath(path), ec);
}

bool MakeSettingsFolder(const std::string& folder) {
  std::error_code ec;
  const fs::path p = pv::MapPath(folder);
  fs::create_directory(p, ec);
  return fs::is_directory(p, ec);
}

// The copy goes to a file of its own beside the target, reaches the disk, and only then
// takes the target's name: a crash or a full disk part-way never leaves a cut copy under
// the name (a database or settings file that every later start would take as whole).
bool SettingsCopyFile(const std::string& from, const std::string& to, bool overwrite) {
  std::error_code ec;
  const fs::path target = pv::MapPath(to);
  if (!overwrite && fs::exists(target, ec)) return false;
  const fs::path part = target.string() + ".part" + std::to_string(::getpid());
  bool ok = fs::copy_file(pv::MapPath(from), part, fs::copy_options::overwrite_existing, ec) && !ec;
  if (ok) {
    const int fd = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
    // The copy has the source's mode; what it replaces keeps its own, a new one (a
    // database in the shared folder) is for the group.
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (fd >= 0) pv::KeepModeAndGroup(fd, exists, old, pv::kSharedFileMode);
    ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
  }
  if (ok && overwrite) {
    fs::rename(part, target, ec);
    ok = !ec;
  } else if (ok) {
    // A link fails when the target exists by now (another workstation made it), so an
    // existing file is never replaced.
    ok = ::link(part.c_str(), target.c_str()) == 0;
  }
  fs::remove(part, ec);
  return ok;
}

bool SettingsDeleteFile(const std::string& path) {
  std::error_code ec;
  return fs::remove(pv::MapPath(path), ec);
}

bool SettingsRenameFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(pv::MapPath(from), pv::MapPath(to), ec);
  return !ec;
}

std::string SettingsSetAside(const std::string& path) {
  const std::string from = pv::MapPath(path);
  std::error_code ec;
  if (!fs::exists(from, ec)) return std::string();
  const std::tm t = pv::LocalTime(pv::GetClock().Now());
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
  const std::string base = path + ".damaged-" + stamp;
  for (int n = 1; n < 100; ++n) {
    const std::string to = n == 1 ? base : base + "-" + std::to_string(n);
    // A link never replaces a file that is there already; the old name goes only then.
    if (::link(from.c_str(), pv::MapPath(to).c_str()) == 0) {
      fs::remove(from, ec);
      return to;
    }
    if (errno == EEXIST) continue;
    // A share without hard links: a rename, once no file of that name is there.
    if (fs::exists(pv::MapPath(to), ec)) continue;
    fs::rename(from, pv::MapPath(to), ec);
    return ec ? std::string() : to;
  }
  return std::string();
}

void SettingsKeepNewestSetAside(const std::string& path, size_t keep) {
  const fs::path file(pv::MapPath(path));
  const std::string prefix = file.filename().string() + ".damaged-";
  std::error_code ec;
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) copies.push_back(entry.path());
  }
  // The names carry the date and time of the copy; copies of one second (whose names may
  // be taken again once an older one went) by the moment they were made.
  const auto made = [](const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return std::pair<long long, long long>(0, 0);
    return std::pair<long long, long long>(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  };
  std::sort(copies.begin(), copies.end(), [&](const fs::path& a, const fs::path& b) {
    const std::string sa = a.filename().string().substr(prefix.size(), 15);
    const std::string sb = b.filename().string().substr(prefix.size(), 15);
    if (sa != sb) return sa < sb;
    return made(a) < made(b);
  });
  for (size_t i = 0; i + keep < copies.size(); ++i) fs::remove(copies[i], ec);
}

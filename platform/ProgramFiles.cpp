#include "platform/ProgramFiles.h"

#include <dirent.h>
#include <strings.h>

#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/FileLookup.h"
#include "platform/PathMap.h"

namespace fs = std::filesystem;

namespace pv {

std::string ProgramFileName(const std::string& windowsName) {
#ifdef _WIN32
  return windowsName;
#else
  const size_t n = windowsName.size();
  if (n > 4 && strcasecmp(windowsName.c_str() + n - 4, ".exe") == 0)
    return windowsName.substr(0, n - 4);
  return windowsName;
#endif
}

std::string ProgramFilePath(const std::string& folder, const std::string& windowsName) {
  return ResolvePathNoCase(JoinPath(folder, ProgramFileName(windowsName)));
}

bool IsProgramFileRunning(const std::string& path) {
  std::error_code ec;
  const fs::path wanted = fs::weakly_canonical(path, ec);
  if (ec) return false;
  DIR* dir = opendir("/proc");
  if (!dir) return false;
  bool running = false;
  while (dirent* entry = readdir(dir)) {
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    const fs::path exe = fs::read_symlink(fs::path("/proc") / entry->d_name / "exe", ec);
    if (!ec && exe == wanted) {
      running = true;
      break;
    }
  }
  closedir(dir);
  return running;
}

}  // namespace pv

#include "platform/AppPaths.h"

#include "platform/PathMap.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace pv {
namespace {

std::mutex g_mutex;
std::string g_programFolder;

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string GetProgramFolder() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_programFolder.empty()) return g_programFolder;
  }
  const char* env = std::getenv("PV_PROGRAM_DIR");
  if (env && *env) return WithoutTrailingSeparator(MapPath(env));
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string exe(buffer, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

void SetProgramFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_programFolder = folder.empty() ? folder : WithoutTrailingSeparator(MapPath(folder));
}

std::string GetCommonAppDataFolder() {
  return WithoutTrailingSeparator(MapPath(EnvOr("PV_COMMON_APPDATA", "C:\\ProgramData")));
}

std::string GetWindowsFolder() {
  return WithoutTrailingSeparator(MapPath(EnvOr("PV_WINDOWS_DIR", "C:\\Windows")));
}

std::string GetLocalComputerNameText() {
  char buffer[256] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0) return std::string();
  return ComputerNameOf(buffer);
}

std::string ComputerNameOf(const std::string& hostName) {
  std::string name = hostName.substr(0, hostName.find('.'));
  if (name.size() > 15) name.resize(15);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace pv

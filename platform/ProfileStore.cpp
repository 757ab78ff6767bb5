#include "platform/ProfileStore.h"

#include "platform/IniFile.h"
#include "platform/PathMap.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace pv {
namespace {

std::mutex g_mutex;
std::string g_profileFile;

// Registry values are not cut as INI texts are.
constexpr size_t kProfileBufferSize = 1 << 16;

std::string ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return xdg;
  const char* home = std::getenv("HOME");
  if (home && *home) return JoinPath(home, ".config");
  if (const passwd* pw = getpwuid(getuid())) return JoinPath(pw->pw_dir, ".config");
  return ".config";
}

bool EnsureFolder(const std::string& file) {
  std::filesystem::path folder = std::filesystem::path(file).parent_path();
  if (folder.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return !ec;
}

}  // namespace

void SetProfileFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_profileFile = path;
}

std::string GetProfileFile() {
  const char* env = std::getenv("PV_PROFILE_FILE");
  if (env && *env) return env;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_profileFile.empty()) return g_profileFile;
  }
  return JoinPath(ConfigFolder(), "Parvisto/Parvisto.ini");
}

int GetProfileInt(const std::string& section, const std::string& key, int def) {
  return GetPrivateProfileInt(section, key, def, GetProfileFile());
}

std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& def) {
  return GetPrivateProfileString(section, key, def, GetProfileFile(), kProfileBufferSize);
}

bool GetProfileBinary(const std::string& section, const std::string& key,
                      std::vector<unsigned char>& bytes) {
  bytes.clear();
  const std::string text = GetProfileString(section, key, "");
  if (text.empty() || text.size() % 2 != 0) return false;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = nibble(text[i]), low = nibble(text[i + 1]);
    if (high < 0 || low < 0) {
      bytes.clear();
      return false;
    }
    bytes.push_back(static_cast<unsigned char>(high * 16 + low));
  }
  return true;
}

bool WriteProfileInt(const std::string& section, const std::string& key, int value) {
  return WriteProfileString(section, key, std::to_string(value));
}

bool WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value) {
  const std::string file = GetProfileFile();
  EnsureFolder(file);
  return WritePrivateProfileString(section, key, value, file);
}

}  // namespace pv

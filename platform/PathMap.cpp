#include "platform/PathMap.h"

#include <cctype>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace pv {
namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = getpwuid(getuid())) return pw->pw_dir;
  return "/tmp";
}

// Backslashes to slashes, runs of separators to one.
std::string ConvertSeparators(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\') c = '/';
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  return out;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string GetDriveRoot() {
  const char* root = std::getenv("PV_DRIVE_ROOT");
  if (root && *root) return ConvertSeparators(root);
  return HomeFolder() + "/.parvisto/drives";
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (name.empty()) return folder;
  std::string out = folder;
  while (out.size() > 1 && IsSeparator(out.back())) out.pop_back();
  size_t start = 0;
  while (start < name.size() && IsSeparator(name[start])) ++start;
  if (!IsSeparator(out.back())) out.push_back('/');
  out.append(name, start, std::string::npos);
  return out;
}

std::string MapPath(const std::string& windowsPath) {
  const std::string& p = windowsPath;
  if (p.empty() || p[0] == '/') return p;

  if (p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) {
    const std::string rest = ConvertSeparators(p.substr(2));
    return JoinPath(GetDriveRoot() + "/unc", rest);
  }
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    std::string drive(1, static_cast<char>(std::tolower(static_cast<unsigned char>(p[0]))));
    const std::string rest = ConvertSeparators(p.substr(2));
    const std::string driveFolder = GetDriveRoot() + "/" + drive;
    return rest.empty() || rest == "/" ? driveFolder + rest : JoinPath(driveFolder, rest);
  }
  if (p[0] == '\\') return JoinPath(GetDriveRoot() + "/c", ConvertSeparators(p.substr(1)));
  return ConvertSeparators(p);
}

}  // namespace pv

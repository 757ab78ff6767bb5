#include "core/SettingsPaths.h"

#include <filesystem>
#include <system_error>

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

bool SettingsCopyFile(const std::string& from, const std::string& to, bool overwrite) {
  std::error_code ec;
  const auto opts = overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none;
  return fs::copy_file(pv::MapPath(from), pv::MapPath(to), opts, ec) && !ec;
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

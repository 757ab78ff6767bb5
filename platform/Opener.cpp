#include "platform/Opener.h"

#include "platform/PathMap.h"
#include "platform/ProcessRunner.h"

#include <filesystem>
#include <strings.h>
#include <system_error>

namespace pv {
namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = std::char_traits<char>::length(prefix);
  return text.size() > n && strncasecmp(text.c_str(), prefix, n) == 0;
}

}  // namespace

std::string COpener::OpenableTarget(const std::string& target) {
  for (char c : target)
    if (static_cast<unsigned char>(c) < 0x20) return std::string();
  if (StartsWithNoCase(target, "http://") || StartsWithNoCase(target, "https://") ||
      StartsWithNoCase(target, "mailto:"))
    return target;
  if (target.empty() || target.find("://") != std::string::npos) return std::string();

  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(MapPath(target), ec);
  if (ec) return std::string();
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec || !(std::filesystem::is_regular_file(status) || std::filesystem::is_directory(status)))
    return std::string();
  return path.string();
}

bool COpener::Open(const std::string& target) {
  const std::string openable = OpenableTarget(target);
  if (openable.empty()) return false;
  CProcessRunner realRunner;
  IProcessRunner& runner = m_runner ? *m_runner : realRunner;
  const std::string program = runner.SearchPathFor("xdg-open");
  if (program.empty()) return false;
  return runner.Start(program, {openable}, std::string());
}

}  // namespace pv

#include "platform/Opener.h"

#include "platform/PathMap.h"
#include "platform/ProcessRunner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <strings.h>
#include <system_error>

namespace pv {
namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = std::char_traits<char>::length(prefix);
  return text.size() > n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// A parameter of the address's query that holds a secret: the service's session key or
// a password. Arguments of a process can be read by every user of the machine.
bool HoldsSecret(const std::string& address) {
  const size_t query = address.find('?');
  if (query == std::string::npos) return false;
  size_t at = query + 1;
  while (at < address.size()) {
    size_t end = address.find_first_of("&#", at);
    if (end == std::string::npos) end = address.size();
    const size_t eq = address.find('=', at);
    const std::string name = address.substr(at, (eq < end ? eq : end) - at);
    for (const char* secret : {"HID", "password", "pw", "pwd"})
      if (strcasecmp(name.c_str(), secret) == 0) return true;
    if (end >= address.size() || address[end] == '#') break;
    at = end + 1;
  }
  return false;
}

std::string HtmlAttribute(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// The folder of this user's page files, readable by no one else; "" when it cannot be
// made safe (another user's folder, or a link, in its place).
std::string PageFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  const std::string base = runtime && *runtime ? std::string(runtime)
                                               : std::filesystem::temp_directory_path(ec).string();
  const std::string folder = base + "/parvisto-pages-" + std::to_string(::getuid());
  ::mkdir(folder.c_str(), 0700);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
    return std::string();
  if ((st.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return std::string();
  // Pages handed over earlier have long been read by their browser.
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (now - e.last_write_time(ec) > std::chrono::minutes(10))
      std::filesystem::remove(e.path(), ec);
  return folder;
}

// How long xdg-open is watched: a browser that refuses to run (or no browser at all)
// ends it within this; a browser that opens the page either hands it to the one running
// and ends it well or keeps it running.
constexpr int kWatchMs = 2000;
// xdg-open's exit code when it found no program for the target.
constexpr int kNoProgramFound = 3;

std::string OpenFailure(int exitCode) {
  std::string text = "The program that opens it (the web browser, or the program for this "
                     "kind of file) stopped at once without opening it (code " +
                     std::to_string(exitCode) + ").";
  if (::geteuid() == 0)
    return text + " Web browsers refuse to run for the system administrator (root): please "
                  "start Parvisto as an ordinary user.";
  return text + " Please try again, or ask your IT administrator to check the web browser.";
}

}  // namespace

std::string COpener::PageFileFor(const std::string& address) {
  const std::string folder = PageFolder();
  if (folder.empty()) return std::string();
  std::string path = folder + "/pageXXXXXX.html";
  const int fd = ::mkstemps(path.data(), 5);
  if (fd < 0) return std::string();
  ::fchmod(fd, 0600);
  const std::string href = HtmlAttribute(address);
  const std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
      "<meta name=\"referrer\" content=\"no-referrer\">"
      "<meta http-equiv=\"refresh\" content=\"0; url=" +
      href + "\"></head><body><a href=\"" + href + "\">Parvisto</a></body></html>\n";
  bool ok = true;
  size_t done = 0;
  while (ok && done < page.size()) {
    const ssize_t n = ::write(fd, page.data() + done, page.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(path.c_str());
    return std::string();
  }
  return path;
}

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
  m_problem.clear();
  const std::string openable = OpenableTarget(target);
  if (openable.empty()) return false;
  CProcessRunner realRunner;
  IProcessRunner& runner = m_runner ? *m_runner : realRunner;
  const std::string program = runner.SearchPathFor("xdg-open");
  if (program.empty()) return false;
  // A page address that carries the session key goes to the browser inside a file that
  // only this user can read, which sends the browser on to it, never on a command line.
  std::string argument = openable;
  if (HoldsSecret(openable) && openable.find("://") != std::string::npos) {
    argument = PageFileFor(openable);
    if (argument.empty()) return false;
  }
  int exitCode = 0;
  const int run = runner.StartAndWatch(program, {argument}, std::string(), kWatchMs, &exitCode);
  if (run == kRunNotStarted) return false;
  if (run == kRunFinished && exitCode != 0) {
    if (exitCode != kNoProgramFound) m_problem = OpenFailure(exitCode);
    return false;
  }
  return true;
}

}  // namespace pv

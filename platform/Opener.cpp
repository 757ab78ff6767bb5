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

// `folder` (made when missing) when it is this user's own, a real folder and readable by
// no one else; false, and why, when it cannot be made so.
bool PrivateFolder(const std::string& folder, std::string* problem) {
  ::mkdir(folder.c_str(), 0700);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) {
    *problem = "the folder " + folder + " could not be made";
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    *problem = "the folder " + folder + " belongs to another user or is not a folder";
    return false;
  }
  if ((st.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    *problem = "the folder " + folder + " cannot be made private";
    return false;
  }
  return true;
}

// The folder of this user's page files, readable by no one else; "" and why when none
// can be had. The session's runtime folder and the user's cache folder are places only
// this user can make anything in; without either, a fresh folder of the temporary folder,
// made for this program's run, is: a fixed name there could have been made first by
// another user, and the pages would never open.
std::string PageFolder(std::string* problem) {
  const std::string name = "/parvisto-pages-" + std::to_string(::getuid());
  std::string folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  std::string base = runtime && *runtime ? runtime : "";
  if (base.empty() && cache && *cache) base = cache;
  if (base.empty() && home && *home) base = std::string(home) + "/.cache";
  std::string why;
  if (!base.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(base, ec);
    struct stat st {};
    // The base itself must be this user's: a folder of another user's could hold a link
    // or a folder of that name.
    if (::stat(base.c_str(), &st) == 0 && st.st_uid == ::getuid() &&
        PrivateFolder(base + name, &why))
      folder = base + name;
  }
  if (folder.empty()) {
    // One fresh folder for the program's run, made again when the temporary folder
    // changed or the folder went.
    static std::string fresh;
    std::error_code ec;
    const std::string temp = std::filesystem::temp_directory_path(ec).string();
    if (ec || temp.empty()) {
      *problem = "no private folder could be had for the page that opens it: there is no "
                 "temporary folder" + (why.empty() ? std::string() : " and " + why);
      return std::string();
    }
    if (fresh.empty() || fresh.compare(0, temp.size() + 1, temp + "/") != 0 ||
        !PrivateFolder(fresh, &why)) {
      std::string pattern = temp + name + "-XXXXXX";
      fresh = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    if (fresh.empty()) {
      *problem = "no private folder could be had for the page that opens it in " + temp +
                 (why.empty() ? std::string() : " (" + why + ")");
      return std::string();
    }
    folder = fresh;
  }
  // Pages handed over earlier have long been read by their browser.
  std::error_code ec;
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

std::string COpener::PageFileFor(const std::string& address, std::string* problem) {
  std::string why;
  if (!problem) problem = &why;
  const std::string folder = PageFolder(problem);
  if (folder.empty()) return std::string();
  std::string path = folder + "/pageXXXXXX.html";
  const int fd = ::mkstemps(path.data(), 5);
  if (fd < 0) {
    *problem = "the page that opens it could not be made in " + folder;
    return std::string();
  }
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
    *problem = "the page that opens it could not be written in " + folder;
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
    argument = PageFileFor(openable, &m_problem);
    if (argument.empty()) {
      m_problem = "The page could not be handed to the web browser: " + m_problem +
                  ". Please ask your IT administrator.";
      return false;
    }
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

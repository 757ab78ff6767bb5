#include "platform/OdbcDataSource.h"

#include <fcntl.h>
#include <odbcinst.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "platform/FileStamp.h"
#include "platform/OdbcInstaller.h"

// The driver manager's own answer to where its system files lie (ODBCSYSINI, or the
// folder it was built with); exported by its installer library, declared in a header that
// cannot be included on its own.
extern "C" char* odbcinst_system_file_path(char* buffer);

namespace OdbcDataSource {
namespace {

struct Section {
  std::string name;
  Keys keys;
};

struct ParsedFile {
  pv::FileStamp stamp;
  std::vector<Section> sections;
};

std::mutex g_mutex;
std::map<std::string, ParsedFile> g_files;

bool Same(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string Trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])) != 0) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) --end;
  return text.substr(begin, end - begin);
}

// The driver manager's reading of its files: a line that begins with "[" opens a section
// (its name up to "]"), a line that begins with a blank, "#" or ";" is passed over, any
// other line is a key, its name before the first "=" and its value after it, both
// trimmed. Above the first section only blank lines and comments may stand: a file with a
// key there is not read at all.
std::vector<Section> Parse(const std::string& text) {
  std::vector<Section> sections;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    if (line[0] == '[') {
      const size_t close = line.find(']', 1);
      sections.push_back({Trimmed(line.substr(1, close == std::string::npos ? std::string::npos
                                                                           : close - 1)),
                          {}});
      continue;
    }
    if (sections.empty()) {
      const std::string trimmed = Trimmed(line);
      if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';') continue;
      return {};
    }
    if (line[0] == '#' || line[0] == ';' || std::isspace(static_cast<unsigned char>(line[0])) != 0)
      continue;
    const size_t equals = line.find('=');
    sections.back().keys.emplace_back(
        Trimmed(line.substr(0, equals)),
        equals == std::string::npos ? std::string() : Trimmed(line.substr(equals + 1)));
  }
  return sections;
}

// The text of the file and its stamp as it was opened; false when it cannot be read.
bool ReadFile(const std::string& path, std::string* text, struct stat* opened) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fstat(fd, opened) == 0;
  char buffer[8192];
  while (ok) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text->append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return ok;
}

// The sections of the file, read again only when it is no longer the file last read.
// Called with g_mutex held.
const std::vector<Section>& SectionsOf(const std::string& path) {
  static const std::vector<Section> kNone;
  struct stat now {};
  if (path.empty() || stat(path.c_str(), &now) != 0) {
    g_files.erase(path);
    return kNone;
  }
  auto it = g_files.find(path);
  if (it != g_files.end() && it->second.stamp == pv::FileStamp(now)) return it->second.sections;
  std::string text;
  struct stat opened {};
  if (!ReadFile(path, &text, &opened)) {
    g_files.erase(path);
    return kNone;
  }
  return g_files.insert_or_assign(path, ParsedFile{pv::FileStamp(opened), Parse(text)})
      .first->second.sections;
}

std::string UserFile() {
  const char* named = std::getenv("ODBCINI");
  if (named != nullptr && *named != '\0') return named;
  // The driver manager takes the home folder from the user database, not from HOME;
  // it cannot change while the program runs.
  static const std::string home = [] {
    const passwd* pw = getpwuid(getuid());
    return pw != nullptr && pw->pw_dir != nullptr ? std::string(pw->pw_dir) : std::string("/home");
  }();
  return home + "/.odbc.ini";
}

std::string SystemFile() {
  char buffer[4200] = {0};
  const char* folder = odbcinst_system_file_path(buffer);
  return folder != nullptr && *folder != '\0' ? std::string(folder) + "/odbc.ini" : std::string();
}

// The files in the order the driver manager searches them.
std::vector<std::string> SearchedFiles() {
  UWORD mode = ODBC_BOTH_DSN;
  if (!SQLGetConfigMode(&mode)) mode = ODBC_BOTH_DSN;
  if (mode == ODBC_USER_DSN) return {UserFile()};
  if (mode == ODBC_SYSTEM_DSN) return {SystemFile()};
  // Where ODBCINI names the system's file, it is looked at once.
  std::string user = UserFile(), system = SystemFile();
  if (user == system) return {user};
  return {user, system};
}

std::optional<Section> FindSection(const std::string& dataSource) {
  const std::vector<std::string> files = SearchedFiles();
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const std::string& file : files)
    for (const Section& section : SectionsOf(file))
      if (Same(section.name, dataSource)) return section;
  return std::nullopt;
}

// True for the SQLite driver, whose keys mean the same in a connection string as in the
// data source: a key it is not given there takes the default it takes for a key the data
// source lacks.
bool KeysCarryOver(const std::string& driver) {
  if (Same(driver, OdbcInstaller::kDriverName)) return true;
  const size_t slash = driver.rfind('/');
  const std::string file = slash == std::string::npos ? driver : driver.substr(slash + 1);
  return strncasecmp(file.c_str(), "libsqlite3odbc", 14) == 0;
}

// The driver reads a value up to the next ";" and the driver manager takes one that
// begins with "{" up to the next "}".
bool Carries(const std::string& text) {
  return text.find(';') == std::string::npos && (text.empty() || text[0] != '{');
}

}  // namespace

bool Find(const std::string& dataSource, std::string* driver, Keys* keys) {
  const std::optional<Section> section = FindSection(dataSource);
  if (!section) return false;
  driver->clear();
  keys->clear();
  bool haveDriver = false;
  for (const auto& [key, value] : section->keys) {
    if (Same(key, "Driver")) {
      if (!haveDriver) *driver = value;
      haveDriver = true;
    } else {
      keys->emplace_back(key, value);
    }
  }
  return true;
}

std::string Value(const std::string& dataSource, const std::string& key) {
  const std::optional<Section> section = FindSection(dataSource);
  if (!section) return std::string();
  for (const auto& [name, value] : section->keys)
    if (Same(name, key)) return value;
  return std::string();
}

std::string ConnectionString(const std::string& dataSource, const Keys& overrides) {
  std::string driver;
  Keys keys;
  if (!Find(dataSource, &driver, &keys) || !KeysCarryOver(driver) ||
      driver.find('}') != std::string::npos)
    return std::string();
  const auto overridden = [&overrides](const std::string& key) {
    return std::any_of(overrides.begin(), overrides.end(),
                       [&key](const auto& entry) { return Same(entry.first, key); });
  };
  std::string text = "DRIVER={" + driver + "}";
  std::vector<std::string> seen;
  for (const auto& [key, value] : keys) {
    // A key that appears twice counts once, in its first place, as the driver manager
    // reads it; the description is for people, the driver never reads it.
    if (Same(key, "Description") || overridden(key) ||
        std::any_of(seen.begin(), seen.end(),
                    [&name = key](const std::string& s) { return Same(s, name); }))
      continue;
    seen.push_back(key);
    if (!Carries(key) || key.find('=') != std::string::npos || !Carries(value))
      return std::string();
    text += ";" + key + "=" + value;
  }
  for (const auto& [key, value] : overrides) {
    if (!Carries(value)) return std::string();
    text += ";" + key + "=" + value;
  }
  return text;
}

void Forget() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_files.clear();
}

}  // namespace OdbcDataSource

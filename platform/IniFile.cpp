#include "platform/IniFile.h"

#include "platform/AppPaths.h"
#include "platform/FileLookup.h"
#include "platform/PathMap.h"
#include "platform/ProfileProblems.h"
#include "platform/TextDecoder.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pv {
namespace {

thread_local int t_lastError = 0;

std::mutex g_writeMutex;
std::mutex g_modeMutex;
std::map<std::string, unsigned> g_fileModes;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text, size_t begin, size_t end) {
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

struct Line {
  enum Kind { Other, Section, Key, Broken };
  size_t begin = 0;  // first byte of the line
  size_t end = 0;    // end of its text, before the line end
  size_t next = 0;   // first byte of the following line
  Kind kind = Other;
  bool blank = false;
  std::string name;   // section or key name, trimmed
  std::string value;  // key value, trimmed
};

std::vector<Line> ParseLines(const std::string& content) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < content.size()) {
    Line line;
    line.begin = pos;
    size_t nl = content.find('\n', pos);
    line.next = nl == std::string::npos ? content.size() : nl + 1;
    line.end = nl == std::string::npos ? content.size() : nl;
    if (line.end > line.begin && content[line.end - 1] == '\r') --line.end;
    size_t textBegin = line.begin;
    // A byte order mark at the start of the file belongs to no line.
    if (textBegin == 0 && content.compare(0, 3, "\xEF\xBB\xBF") == 0)
      textBegin = std::min<size_t>(3, line.end);
    std::string text = Trim(content, textBegin, line.end);
    line.blank = text.empty();
    if (!text.empty() && text[0] == '[') {
      // A header without its "]" opens no section: the keys below it stay where they
      // were, rather than vanish into a section nobody asks for.
      size_t close = text.find(']');
      line.kind = close == std::string::npos ? Line::Broken : Line::Section;
      if (close != std::string::npos) line.name = Trim(text, 1, close);
    } else if (!text.empty() && text[0] != ';') {
      size_t eq = text.find('=');
      if (eq != std::string::npos) {
        line.kind = Line::Key;
        line.name = Trim(text, 0, eq);
        line.value = Trim(text, eq + 1, text.size());
      }
    }
    lines.push_back(line);
    pos = line.next;
  }
  return lines;
}

// Index of the first header of the section, or -1.
long FindSection(const std::vector<Line>& lines, const std::string& section) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == Line::Section && SameName(lines[i].name, section))
      return static_cast<long>(i);
  return -1;
}

// One past the last line of the section that starts at header index `header`.
size_t SectionEnd(const std::vector<Line>& lines, size_t header) {
  size_t i = header + 1;
  while (i < lines.size() && lines[i].kind != Line::Section) ++i;
  return i;
}

long FindKey(const std::vector<Line>& lines, const std::string& section, const std::string& key) {
  long header = FindSection(lines, section);
  if (header < 0) return -1;
  size_t end = SectionEnd(lines, static_cast<size_t>(header));
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i)
    if (lines[i].kind == Line::Key && SameName(lines[i].name, key)) return static_cast<long>(i);
  return -1;
}

std::string StripQuotes(const std::string& value) {
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
    return value.substr(1, value.size() - 2);
  return value;
}

std::string CutToBuffer(const std::string& text, size_t bufferSize) {
  if (bufferSize == 0) return std::string();
  return text.size() < bufferSize ? text : text.substr(0, bufferSize - 1);
}

// errno of the failure: 0 when read, ENOENT when the file does not exist.
int ReadWholeFile(const std::string& path, std::string& content) {
  content.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buffer[8192];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      return err;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return 0;
}

// The text of an INI file: a file that other programs wrote in UTF-16 (with its mark) is
// read as UTF-8; *utf16 (when given) tells which, so that a write keeps the file's form.
int ReadIniText(const std::string& path, std::string& content, bool* utf16 = nullptr,
                bool* bigEndian = nullptr) {
  int err = ReadWholeFile(path, content);
  bool be = false;
  const bool wide = err == 0 && HasUtf16Mark(content, &be);
  if (wide) {
    std::string text;
    const std::string units = content.substr(2, (content.size() - 2) / 2 * 2);
    // A broken UTF-16 file is neither read nor rewritten, so no key of it is lost.
    if (!Utf16ToUtf8(units, be, &text)) err = EILSEQ;
    content = text;
  }
  if (utf16) *utf16 = wide;
  if (bigEndian) *bigEndian = be;
  return err;
}

bool WriteAll(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string SingleLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

std::string ParentFolder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Blanks that readers pass over: a line of its own, or trailing blanks of the last line.
std::string Padding(char lastByte, size_t length) {
  std::string pad(length, ' ');
  // After a bare CR the first blank would become part of that line's text.
  if (length > 0 && lastByte == '\r') pad[0] = '\n';
  return pad;
}

bool WriteAllAt(int fd, const std::string& data, off_t offset) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n =
        pwrite(fd, data.data() + done, data.size() - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Rewrites a file whose folder takes no new file, without ever cutting it short first:
// the new length is taken by appending blanks (a full disk fails here and the file is
// cut back to its old text), the new text then goes over the old in one write, and only
// then is the file cut to the new length. At every point the file reads as the old
// text or the new one, perhaps with trailing blanks.
int RewriteInPlace(const std::string& path, const std::string& content, size_t oldSize) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = 0;
  char lastByte = 0;
  if (oldSize > 0 && pread(fd, &lastByte, 1, static_cast<off_t>(oldSize - 1)) != 1) lastByte = 0;
  if (content.size() > oldSize &&
      !WriteAllAt(fd, Padding(lastByte, content.size() - oldSize), static_cast<off_t>(oldSize))) {
    err = errno;
    if (ftruncate(fd, static_cast<off_t>(oldSize)) != 0) {
    }
  }
  if (err == 0) {
    std::string full = content;
    if (full.size() < oldSize)
      full += Padding(full.empty() ? 0 : full.back(), oldSize - full.size());
    if (!WriteAllAt(fd, full, 0)) err = errno;
  }
  if (err == 0 && content.size() < oldSize &&
      ftruncate(fd, static_cast<off_t>(content.size())) != 0)
    err = errno;
  if (err == 0 && fdatasync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  return err;
}

// Writes `content` to `path` through a new file in the same folder that then replaces
// it, so that a failure half-way leaves the old file whole and readers never see a
// partial file. When the folder does not let us create a file but the file itself is
// writable (as Windows would allow), the file is rewritten in place. Returns errno.
int ReplaceFile(const std::string& path, const std::string& content, bool exists,
                const struct stat& old, const unsigned* explicitMode) {
  static std::atomic<unsigned> counter{0};
  const std::string folder = ParentFolder(path);
  const std::string name = path.substr(path.rfind('/') + 1);

  int fd = -1;
  std::string temp;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp =
        folder + "/." + name + ".pv" + std::to_string(getpid()) + "." + std::to_string(counter++);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    int err = errno;
    if (!exists || (err != EACCES && err != EPERM && err != EROFS)) return err;
    int writeErr = RewriteInPlace(path, content, static_cast<size_t>(old.st_size));
    if (writeErr == 0 && explicitMode) chmod(path.c_str(), *explicitMode);
    return writeErr;
  }

  int err = 0;
  if (explicitMode) {
    if (fchmod(fd, *explicitMode) != 0) err = errno;
  } else if (exists) {
    if (fchmod(fd, old.st_mode & 07777) != 0) err = errno;
  }
  if (err == 0 && exists && (old.st_uid != geteuid() || old.st_gid != getegid())) {
    // Keeping the owner only works with the rights to do so; the content matters more.
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    }
  }
  if (err == 0 && !WriteAll(fd, content)) err = errno;
  // On the disk before it takes the old file's place, so that a crash leaves one of the two.
  if (err == 0 && fdatasync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) unlink(temp.c_str());
  return err;
}

// A text fit for one line of the log: control bytes shown as "?", long texts cut.
std::string Printable(const std::string& text) {
  std::string out = text.substr(0, 80);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text.size() > 80 ? out + "..." : out;
}

std::vector<Line> ParseAndReport(const std::string& content, const std::string& file) {
  std::vector<Line> lines = ParseLines(content);
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == Line::Broken)
      ReportProfileProblem(
          "Settings file " + file + ": line " + std::to_string(i + 1) + " \"" +
          Printable(content.substr(lines[i].begin, lines[i].end - lines[i].begin)) +
          "\" has no \"]\" - not read as a section");
  return lines;
}

std::string ReadValue(const std::string& section, const std::string& key, const std::string& file,
                      bool& found) {
  std::string content;
  found = false;
  if (ReadIniText(ProfileFilePath(file), content) != 0) return std::string();
  std::vector<Line> lines = ParseAndReport(content, file);
  long index = FindKey(lines, section, key);
  if (index < 0) return std::string();
  found = true;
  return StripQuotes(lines[static_cast<size_t>(index)].value);
}

bool Fail(int err) {
  t_lastError = err;
  errno = err;
  return false;
}

// The name under which a file's requested mode is kept: its real folder and its name.
std::string ModeKey(const std::string& path) {
  char resolved[PATH_MAX];
  if (!realpath(ParentFolder(path).c_str(), resolved)) return path;
  std::string folder = resolved;
  return (folder == "/" ? std::string() : folder) + "/" + path.substr(path.rfind('/') + 1);
}

}  // namespace

std::string ProfileFilePath(const std::string& file) {
  std::string path = MapPath(file);
  if (!path.empty() && path.find('/') == std::string::npos)
    path = JoinPath(GetWindowsFolder(), path);
  return ResolvePathNoCase(path);
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& file,
                                    size_t bufferSize) {
  bool found = false;
  std::string value = ReadValue(section, key, file, found);
  if (!found) {
    size_t end = def.size();
    while (end > 0 && IsBlank(def[end - 1])) --end;
    value = def.substr(0, end);
  }
  return CutToBuffer(value, bufferSize);
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int def,
                         const std::string& file) {
  bool found = false;
  std::string value = ReadValue(section, key, file, found);
  if (!found || value.empty()) return def;

  size_t i = 0;
  while (i < value.size() && IsBlank(value[i])) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  unsigned base = 10;
  if (i + 1 < value.size() && value[i] == '0') {
    char prefix = static_cast<char>(value[i + 1] | 0x20);
    if (prefix == 'x')
      base = 16;
    else if (prefix == 'o')
      base = 8;
    else if (prefix == 'b')
      base = 2;
    if (base != 10) i += 2;
  }
  uint32_t result = 0;
  const size_t firstDigit = i;
  for (; i < value.size(); ++i) {
    char c = value[i];
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      break;
    if (digit >= base) break;
    result = result * base + digit;
  }
  if (negative) result = 0u - result;
  size_t rest = i;
  while (rest < value.size() && IsBlank(value[rest])) ++rest;
  if (i == firstDigit || rest < value.size())
    ReportProfileProblem("Settings file " + file + ": [" + section + "] " + key + "=" +
                         Printable(value) + " is not a number - read as " +
                         std::to_string(static_cast<int>(result)));
  return static_cast<int>(result);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& file) {
  const std::string path = ProfileFilePath(file);
  if (path.empty()) return Fail(ENOENT);
  std::string target = path;
  char resolved[PATH_MAX];
  struct stat linkInfo {};
  if (lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode) &&
      realpath(path.c_str(), resolved))
    target = resolved;

  unsigned mode = 0;
  bool hasMode = false;
  {
    std::lock_guard<std::mutex> lock(g_modeMutex);
    auto it = g_fileModes.find(ModeKey(target));
    if (it != g_fileModes.end()) {
      mode = it->second;
      hasMode = true;
    }
  }

  const std::string folder = ParentFolder(target);
  std::lock_guard<std::mutex> lock(g_writeMutex);
  int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0 && (errno == ENOENT || errno == ENOTDIR)) return Fail(ENOENT);
  // Writers of this layer in other processes take the same lock, so that two programs
  // writing different keys at once do not lose one of them. A folder that cannot be
  // locked is still written, as Windows would.
  if (dirFd >= 0) {
    while (flock(dirFd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }

  std::string content;
  struct stat old {};
  bool utf16 = false, bigEndian = false;
  int err = ReadIniText(target, content, &utf16, &bigEndian);
  bool exists = err == 0;
  if (err == ENOENT) err = 0;
  if (exists && stat(target.c_str(), &old) != 0) err = errno;
  // Replacing the file needs only the folder's rights; a read-only file must stay as
  // it is, as it does on Windows.
  if (err == 0 && exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) err = errno;

  if (err == 0) {
    const std::string keyText = SingleLine(key);
    const std::string newLine = keyText + "=" + SingleLine(value) + "\r\n";
    std::vector<Line> lines = ParseLines(content);
    long index = FindKey(lines, section, keyText);
    std::string updated;
    if (index >= 0) {
      const Line& line = lines[static_cast<size_t>(index)];
      // The key keeps its spelling and its own line end.
      std::string lineEnd = content.substr(line.end, line.next - line.end);
      if (lineEnd.empty()) lineEnd = "\r\n";
      updated = content.substr(0, line.begin) + line.name + "=" + SingleLine(value) + lineEnd +
                content.substr(line.next);
    } else {
      long header = FindSection(lines, section);
      size_t insertAt;
      if (header >= 0) {
        size_t end = SectionEnd(lines, static_cast<size_t>(header));
        size_t last = end - 1;
        while (last > static_cast<size_t>(header) && lines[last].blank) --last;
        insertAt = lines[last].next;
        updated = content.substr(0, insertAt);
      } else {
        insertAt = content.size();
        updated = content;
      }
      // A last line ending in a bare CR only lacks its LF; another CR would become
      // part of that line's value.
      if (!updated.empty() && updated.back() == '\r')
        updated += "\n";
      else if (!updated.empty() && updated.back() != '\n')
        updated += "\r\n";
      if (header < 0) updated += "[" + SingleLine(section) + "]\r\n";
      updated += newLine + content.substr(insertAt);
    }
    if (!exists || updated != content)
      err = ReplaceFile(
          target,
          utf16 ? std::string(bigEndian ? "\xFE\xFF" : "\xFF\xFE") + Utf8ToUtf16(updated, bigEndian)
                : updated,
          exists, old, hasMode ? &mode : nullptr);
    else if (hasMode && (old.st_mode & 07777) != mode && chmod(target.c_str(), mode) != 0)
      err = errno;
  }

  if (dirFd >= 0) {
    flock(dirFd, LOCK_UN);
    close(dirFd);
  }
  if (err != 0) return Fail(err);
  t_lastError = 0;
  return true;
}

std::vector<std::pair<std::string, std::string>> ReadProfileSection(const std::string& section,
                                                                    const std::string& file) {
  std::vector<std::pair<std::string, std::string>> keys;
  std::string content;
  if (ReadIniText(ProfileFilePath(file), content) != 0) return keys;
  std::vector<Line> lines = ParseAndReport(content, file);
  long header = FindSection(lines, section);
  if (header < 0) return keys;
  size_t end = SectionEnd(lines, static_cast<size_t>(header));
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i)
    if (lines[i].kind == Line::Key) keys.emplace_back(lines[i].name, StripQuotes(lines[i].value));
  return keys;
}

void SetPrivateProfileFileMode(const std::string& file, unsigned mode) {
  std::string path = ProfileFilePath(file);
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) path = resolved;
  std::lock_guard<std::mutex> lock(g_modeMutex);
  g_fileModes[ModeKey(path)] = mode;
}

int GetLastProfileError() { return t_lastError; }

}  // namespace pv

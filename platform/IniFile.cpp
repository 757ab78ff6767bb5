#include "platform/IniFile.h"

#include "platform/AppPaths.h"
#include "platform/FileLookup.h"
#include "platform/FileModes.h"
#include "platform/FileStamp.h"
#include "platform/PathMap.h"
#include "platform/ProfileReadBatch.h"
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

// The POSIX path of a profile file name, before any look for it in another case.
std::string MappedProfilePath(const std::string& file) {
  std::string path = MapPath(file);
  if (!path.empty() && path.find('/') == std::string::npos)
    path = JoinPath(GetWindowsFolder(), path);
  return path;
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

struct Line {
  // Broken: a header that lost its "]". Junk: a line that is neither a header, a key, a
  // comment nor blank (binary bytes, a header with bytes before its "[").
  enum Kind { Other, Section, Key, Broken, Junk };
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
      size_t close = text.find(']');
      line.kind = close == std::string::npos ? Line::Broken : Line::Section;
      if (close != std::string::npos) {
        line.name = Trim(text, 1, close);
      } else {
        // The name a cut header was meant to give, up to the first control byte.
        size_t nameEnd = 1;
        while (nameEnd < text.size() && static_cast<unsigned char>(text[nameEnd]) >= 0x20)
          ++nameEnd;
        line.name = Trim(text, 1, nameEnd);
      }
    } else if (!text.empty() && text[0] != ';') {
      size_t eq = text.find('=');
      if (eq != std::string::npos) {
        line.kind = Line::Key;
        line.name = Trim(text, 0, eq);
        line.value = Trim(text, eq + 1, text.size());
      } else {
        line.kind = Line::Junk;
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

// Lines [first, end) that hold keys of a section, and whether a key of the section may be
// written there: not where other sections read it too.
struct Range {
  size_t first;
  size_t end;
  bool takesNewKeys;
};

bool IsNamedCut(const Line& line) { return line.kind == Line::Broken && !line.name.empty(); }

// One past the last line that belongs to damaged lines starting after `at`: up to the next
// header, readable or cut.
size_t DamagedEnd(const std::vector<Line>& lines, size_t at) {
  size_t end = at + 1;
  while (end < lines.size() && lines[end].kind != Line::Section && !IsNamedCut(lines[end])) ++end;
  return end;
}

// Where the keys of `section` lie, in the order they are looked up. A readable header
// comes first, as Windows reads it; a well-formed file has nothing more. Inside a readable
// section a header that lost its "]" opens nothing: the keys below it stay the section's.
// Above the file's first readable header, where its keys would otherwise be lost, a header
// that lost its "]" ("[SETTINGS") holds the keys of the section it names, up to the next
// header; and keys below a line that is no header (binary bytes, "\0\0[SETTINGS]", "[")
// are read last for any section, since nothing says whose they were.
std::vector<Range> SectionRanges(const std::vector<Line>& lines, const std::string& section) {
  std::vector<Range> ranges;
  long header = FindSection(lines, section);
  if (header >= 0)
    ranges.push_back(
        {static_cast<size_t>(header) + 1, SectionEnd(lines, static_cast<size_t>(header)), true});
  for (size_t i = 0; i < lines.size() && lines[i].kind != Line::Section; ++i)
    if (IsNamedCut(lines[i]) && SameName(lines[i].name, section))
      ranges.push_back({i + 1, DamagedEnd(lines, i), true});
  for (size_t i = 0; i < lines.size() && lines[i].kind != Line::Section; ++i) {
    if (IsNamedCut(lines[i])) break;  // the keys below are that section's
    if (lines[i].kind == Line::Junk || lines[i].kind == Line::Broken) {
      ranges.push_back({i + 1, DamagedEnd(lines, i), false});
      break;
    }
  }
  return ranges;
}

// Index of the line of the key, or -1; `writable` says whether it may be written there.
long FindKey(const std::vector<Line>& lines, const std::string& section, const std::string& key,
             bool* writable = nullptr) {
  for (const Range& range : SectionRanges(lines, section))
    for (size_t i = range.first; i < range.end; ++i)
      if (lines[i].kind == Line::Key && SameName(lines[i].name, key)) {
        if (writable) *writable = range.takesNewKeys;
        return static_cast<long>(i);
      }
  return -1;
}

std::string StripQuotes(const std::string& value) {
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
    return value.substr(1, value.size() - 2);
  return value;
}

bool IsUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80           ? 1
                    : (c >> 5) == 0x6  ? 2
                    : (c >> 4) == 0xE  ? 3
                    : (c >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// Cut as the Windows call cuts into its buffer; a text in UTF-8 (the program's own) is cut
// before a character that would not fit whole, never inside it.
std::string CutToBuffer(const std::string& text, size_t bufferSize) {
  if (bufferSize == 0) return std::string();
  if (text.size() < bufferSize) return text;
  size_t end = bufferSize - 1;
  if (IsUtf8(text))
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// errno of the failure: 0 when read, ENOENT when the file does not exist. `opened` (when
// given) gets what the file was as it was opened.
int ReadWholeFile(const std::string& path, std::string& content, struct stat* opened = nullptr) {
  content.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  if (opened != nullptr && fstat(fd, opened) != 0) {
    const int err = errno;
    close(fd);
    return err;
  }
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
                bool* bigEndian = nullptr, struct stat* opened = nullptr) {
  int err = ReadWholeFile(path, content, opened);
  bool be = false;
  bool wide = err == 0 && HasUtf16Mark(content, &be);
  if (wide) {
    const std::string units = content.substr(2, (content.size() - 2) / 2 * 2);
    // An INI file is mostly ASCII (names, brackets, "=", line ends) whatever its language:
    // a UTF-16 mark over text that is mostly not is an 8-bit file whose start was damaged,
    // read as it stands so that its keys are kept.
    size_t ascii = 0;
    for (size_t i = 0; i + 1 < units.size(); i += 2) {
      const unsigned char high = static_cast<unsigned char>(units[be ? i : i + 1]);
      const unsigned char low = static_cast<unsigned char>(units[be ? i + 1 : i]);
      ascii += high == 0 && low < 0x80;
    }
    wide = ascii * 4 >= units.size() / 2;
  }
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

struct CachedText {
  FileStamp stamp;
  std::string content;
};

// The texts of the settings files read so far, by path. A start asks for one key at a
// time, dozens of keys of each file; on a school's file server every open of the file is
// a trip over the network, a look at its attributes is one at most (often none).
std::mutex g_cacheMutex;
std::map<std::string, CachedText> g_cache;
constexpr size_t kCachedFiles = 32;

void ForgetCachedText(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  g_cache.erase(path);
}

// Writes of this program so far: a look taken in a read batch stands until the next one.
std::atomic<unsigned long> g_writes{0};

// What the read batches open on this thread found when they looked at each file, by its
// name as given: the path read (or the error) and the write count at the time.
struct BatchLook {
  std::string path;
  int err = 0;
  unsigned long writes = 0;
};
thread_local int t_batchDepth = 0;
thread_local std::map<std::string, BatchLook> t_batchLooks;

// The text of the file as ReadIniText gives it, read again only when the file is no
// longer the one last read; *read is the path it was read from.
int ReadCheckedIniText(const std::string& mapped, std::string& content, std::string* read) {
  // The name as given is looked at first; only a name that is not there is looked for
  // in another case (ProfileFilePath), as that takes a look at every folder on the way.
  std::string& path = *read;
  path = mapped;
  struct stat now {};
  if (stat(path.c_str(), &now) != 0) {
    path = ResolvePathNoCase(path);
    if (stat(path.c_str(), &now) != 0) {
      const int err = errno;
      ForgetCachedText(path);
      content.clear();
      return err;
    }
  }
  {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto it = g_cache.find(path);
    if (it != g_cache.end() && it->second.stamp == FileStamp(now)) {
      content = it->second.content;
      return 0;
    }
  }
  // The stamp is taken as the file is opened: a change while it is read shows at the
  // next read as a new stamp.
  struct stat opened {};
  const int err = ReadIniText(path, content, nullptr, nullptr, &opened);
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  if (err != 0) {
    g_cache.erase(path);
    return err;
  }
  if (g_cache.size() >= kCachedFiles && g_cache.count(path) == 0) g_cache.clear();
  g_cache.insert_or_assign(path, CachedText{FileStamp(opened), content});
  return 0;
}

// The same, but inside a read batch each file is looked at once.
int ReadCachedIniText(const std::string& file, std::string& content) {
  const std::string mapped = MappedProfilePath(file);
  if (t_batchDepth > 0) {
    const auto look = t_batchLooks.find(mapped);
    if (look != t_batchLooks.end() && look->second.writes == g_writes.load()) {
      if (look->second.err != 0) {
        content.clear();
        return look->second.err;
      }
      std::lock_guard<std::mutex> lock(g_cacheMutex);
      const auto it = g_cache.find(look->second.path);
      if (it != g_cache.end()) {
        content = it->second.content;
        return 0;
      }
    }
  }
  const unsigned long writes = g_writes.load();
  std::string path;
  const int err = ReadCheckedIniText(mapped, content, &path);
  if (t_batchDepth > 0) t_batchLooks[mapped] = BatchLook{path, err, writes};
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
    return RewriteInPlace(path, content, static_cast<size_t>(old.st_size));
  }

  int err = 0;
  // A rewrite keeps who may read the file (other workstations run as other users of its
  // group); the requested mode is that of a file this write creates.
  if (exists || explicitMode) KeepModeAndGroup(fd, exists, old, explicitMode ? *explicitMode : 0);
  if (!WriteAll(fd, content)) err = errno;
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
  bool beforeFirstHeader = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == Line::Section) beforeFirstHeader = false;
    const std::string text =
        "Settings file " + file + ": line " + std::to_string(i + 1) + " \"" +
        Printable(content.substr(lines[i].begin, lines[i].end - lines[i].begin)) + "\"";
    if (lines[i].kind == Line::Broken)
      ReportProfileProblem(text + " has no \"]\" - the keys below it are kept");
    else if (lines[i].kind == Line::Junk && beforeFirstHeader)
      ReportProfileProblem(text + " is not a section header - the keys below it are kept");
  }
  return lines;
}

std::string ReadValue(const std::string& section, const std::string& key, const std::string& file,
                      bool& found) {
  std::string content;
  found = false;
  if (ReadCachedIniText(file, content) != 0) return std::string();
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

// The text with one key written into it: its line replaced where it is, or the key added
// at the end of its section, or the section added at the end of the text.
std::string WithKey(const std::string& content, const ProfileKey& entry) {
  const std::string& section = entry.section;
  const std::string& value = entry.value;
  const std::string keyText = SingleLine(entry.key);
  const std::string newLine = keyText + "=" + SingleLine(value) + "\r\n";
  std::vector<Line> lines = ParseLines(content);
  bool writable = false;
  long index = FindKey(lines, section, keyText, &writable);
  std::string updated;
  // A key read for every section from damaged lines is not changed there: the new value
  // goes to the section's own lines, where reads find it first.
  if (index >= 0 && writable) {
    const Line& line = lines[static_cast<size_t>(index)];
    // The key keeps its spelling and its own line end.
    std::string lineEnd = content.substr(line.end, line.next - line.end);
    if (lineEnd.empty()) lineEnd = "\r\n";
    return content.substr(0, line.begin) + line.name + "=" + SingleLine(value) + lineEnd +
           content.substr(line.next);
  }
  // A new key goes where reads look first: the section's readable header or the lines
  // below its cut header; else into a new section at the end, which hides none of the
  // damaged lines' keys.
  const std::vector<Range> ranges = SectionRanges(lines, section);
  const long header =
      ranges.empty() || !ranges[0].takesNewKeys ? -1 : static_cast<long>(ranges[0].first) - 1;
  size_t insertAt;
  if (header >= 0) {
    size_t last = ranges[0].end - 1;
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
  return updated + newLine + content.substr(insertAt);
}

}  // namespace

std::string ProfileFilePath(const std::string& file) {
  return ResolvePathNoCase(MappedProfilePath(file));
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
  return WritePrivateProfileStrings({{section, key, value}}, file);
}

namespace {

// Whether the file holds every key as given already, as this program last read it and
// with nothing changed since (its stamp as it was then), and may be written: a save that
// would change nothing then neither opens nor locks it. A look at its attributes serves,
// where reading it again is a trip over the network on a school's file server.
bool HoldsKeysAlready(const std::string& path, const std::string& target,
                      const std::vector<ProfileKey>& keys) {
  struct stat now {};
  if (stat(target.c_str(), &now) != 0) return false;
  std::string content;
  {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto it = g_cache.find(target);
    if (it == g_cache.end()) it = g_cache.find(path);
    if (it == g_cache.end() || it->second.stamp != FileStamp(now)) return false;
    content = it->second.content;
  }
  std::string updated = content;
  for (const ProfileKey& entry : keys) updated = WithKey(updated, entry);
  return updated == content && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace

bool WritePrivateProfileStrings(const std::vector<ProfileKey>& keys, const std::string& file) {
  const std::string path = ProfileFilePath(file);
  if (path.empty()) return Fail(ENOENT);
  std::string target = path;
  char resolved[PATH_MAX];
  struct stat linkInfo {};
  if (lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode) &&
      realpath(path.c_str(), resolved))
    target = resolved;
  if (HoldsKeysAlready(path, target, keys)) {
    t_lastError = 0;
    return true;
  }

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
  struct stat old {
  }, opened{};
  bool utf16 = false, bigEndian = false;
  int err = ReadIniText(target, content, &utf16, &bigEndian, &opened);
  bool exists = err == 0;
  if (err == ENOENT) err = 0;
  if (exists && stat(target.c_str(), &old) != 0) err = errno;
  // Replacing the file needs only the folder's rights; a read-only file must stay as
  // it is, as it does on Windows.
  if (err == 0 && exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) err = errno;

  bool rewritten = false;
  if (err == 0) {
    std::string updated = content;
    for (const ProfileKey& entry : keys) updated = WithKey(updated, entry);
    rewritten = !exists || updated != content;
    if (rewritten)
      err = ReplaceFile(
          target,
          utf16 ? std::string(bigEndian ? "\xFE\xFF" : "\xFF\xFE") + Utf8ToUtf16(updated, bigEndian)
                : updated,
          exists, old, hasMode ? &mode : nullptr);
  }

  // After a rewrite the next read reads the file: a rewrite in place may leave its size
  // and times as they were. A file left as it was keeps the text read here, under the
  // lock, with its stamp as it was opened, as a read would have kept it.
  ForgetCachedText(path);
  ForgetCachedText(target);
  if (err == 0 && exists && !rewritten) {
    std::lock_guard<std::mutex> cacheLock(g_cacheMutex);
    if (g_cache.size() >= kCachedFiles && g_cache.count(target) == 0) g_cache.clear();
    g_cache.insert_or_assign(target, CachedText{FileStamp(opened), content});
  }
  ++g_writes;
  if (dirFd >= 0) {
    flock(dirFd, LOCK_UN);
    close(dirFd);
  }
  if (err != 0) return Fail(err);
  t_lastError = 0;
  return true;
}

ProfileReadBatch::ProfileReadBatch() { ++t_batchDepth; }

ProfileReadBatch::~ProfileReadBatch() {
  if (--t_batchDepth == 0) t_batchLooks.clear();
}

std::vector<std::pair<std::string, std::string>> ReadProfileSection(const std::string& section,
                                                                    const std::string& file) {
  std::vector<std::pair<std::string, std::string>> keys;
  std::string content;
  if (ReadCachedIniText(file, content) != 0) return keys;
  std::vector<Line> lines = ParseAndReport(content, file);
  const std::vector<Range> ranges = SectionRanges(lines, section);
  for (size_t r = 0; r < ranges.size(); ++r) {
    const size_t listed = keys.size();
    for (size_t i = ranges[r].first; i < ranges[r].end; ++i) {
      if (lines[i].kind != Line::Key) continue;
      bool seen = false;
      for (size_t k = 0; k < listed && !seen; ++k) seen = SameName(keys[k].first, lines[i].name);
      // Lines that stand in for a damaged header add only the keys reads would find there.
      if (r == 0 || !seen) keys.emplace_back(lines[i].name, StripQuotes(lines[i].value));
    }
  }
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

bool ProfileFileDamaged(const std::string& file) {
  std::string content;
  if (ReadCachedIniText(file, content) != 0) return false;
  bool header = false;
  for (const Line& line : ParseLines(content)) {
    if (line.kind == Line::Broken || line.kind == Line::Junk) return true;
    if (line.kind == Line::Section) header = true;
    if (line.kind == Line::Key && !header) return true;
    for (size_t i = line.begin; i < line.end; ++i)
      if (static_cast<unsigned char>(content[i]) < 0x20 && content[i] != '\t') return true;
  }
  return false;
}

}  // namespace pv

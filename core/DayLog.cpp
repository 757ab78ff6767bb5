#include "core/DayLog.h"

#include "platform/Clock.h"
#include "platform/PathMap.h"
#include "platform/ProfileStore.h"
#include "platform/TextCodec.h"
#include "platform/TextDecoder.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <vector>

const char* const CDayLog::kDefaultFolder = "C:\\Parvisto\\Logs\\";

namespace {

const char kLostSection[] = "DayLog";
// Written after the moment of the first lost line once the count beside it is the whole
// count (the log closed): a run stopped before that kept only its first lost line.
const char kCounted[] = " counted";

std::string FileDate(std::time_t when) {
  const std::tm tm = pv::LocalTime(when);
  char buffer[32];
  return std::string(buffer, std::strftime(buffer, sizeof buffer, "%d-%m-%Y", &tm));
}

// A day's lines come many to a second (a pupil import writes two for each pupil): the
// text of the last second is kept, per thread, rather than converted again for each line.
std::string LineTime(std::time_t when) {
  thread_local std::time_t lastWhen = -1;
  thread_local std::string lastText;
  if (when != lastWhen || lastText.empty()) {
    const std::tm tm = pv::LocalTime(when);
    char buffer[48];
    lastText.assign(buffer, std::strftime(buffer, sizeof buffer, "%d-%m-%Y %H:%M:%S", &tm));
    lastWhen = when;
  }
  return lastText;
}

bool EndsWithNoCase(const std::string& name, const std::string& ending) {
  return name.size() >= ending.size() &&
         strcasecmp(name.c_str() + name.size() - ending.size(), ending.c_str()) == 0;
}

}  // namespace

CDayLog::CDayLog() : m_logFilePath(&m_ownFolder), m_wsid(&m_ownWSID) {}

void CDayLog::Attach(std::string* logFilePath, const int* wsid) {
  m_logFilePath = logFilePath ? logFilePath : &m_ownFolder;
  m_wsid = wsid ? wsid : &m_ownWSID;
}

int CDayLog::Open(std::string folder) {
  if (folder.empty()) {
    *m_logFilePath = kDefaultFolder;
    folder = kDefaultFolder;
  }
  const std::string name = FileDate(pv::GetClock().Now()) + ".txt";
  m_file.Close();
  // Lines an earlier run lost and could not say before it ended.
  if (m_keepLost && m_lostLines == 0) {
    const int kept = pv::GetProfileInt(kLostSection, "LostLines", 0);
    if (kept > 0) {
      const std::string first = pv::GetProfileString(kLostSection, "FirstLost", "0");
      m_lostLines = kept;
      m_keptCount = kept;
      m_firstLost = static_cast<std::time_t>(std::strtoll(first.c_str(), nullptr, 10));
      m_lostKept = true;
      m_keptCounted = first.find(kCounted) != std::string::npos;
      m_countKnown = m_keptCounted;
    }
  }

  const std::string mappedFolder = pv::MapPath(folder);
  const std::string path = pv::JoinPath(mappedFolder, name);
  if (m_file.Open(path, FileOpenMode::AppendShared)) {
    m_file.SeekToEnd();
    return 0;
  }
  // One level only: a log folder whose parent is gone stays closed.
  if (CreateOneFolder(mappedFolder) && m_file.Open(path, FileOpenMode::AppendShared))
    m_file.SeekToEnd();
  return 0;
}

CDayLog::~CDayLog() { KeepLostCount(); }

bool CDayLog::Close() {
  KeepLostCount();
  return m_file.Close();
}

std::string CDayLog::FormatLine(std::time_t when, int wsid, const std::string& text) {
  std::string line;
  line.reserve(32 + text.size());
  line += LineTime(when);
  line += " WSID: ";
  line += std::to_string(wsid);
  line += '\t';
  line += text;
  line += "\r\n";
  return line;
}

void CDayLog::SetLineForm(LineForm form, const std::string& tag) {
  m_form = form;
  m_tag = tag;
}

std::string CDayLog::FormatFor(std::time_t when, const std::string& text) const {
  switch (m_form) {
    case LineForm::kMain: break;
    case LineForm::kTagged: return FormatLine(when, *m_wsid, m_tag + "\t" + text);
    case LineForm::kTimeOnly: return LineTime(when) + "\t" + text + "\r\n";
  }
  return FormatLine(when, *m_wsid, text);
}

int CDayLog::Write(const std::string& text) {
  try {
    if (!m_file.IsOpen()) Open(*m_logFilePath);
    if (!m_file.IsOpen()) return 2;
    const std::time_t now = pv::GetClock().Now();
    if (m_lostLines > 0 &&
        m_file.Write(FormatFor(
            now, std::to_string(m_lostLines) + (m_countKnown ? "" : " or more") +
                     " line(s) of this log could not be written from " + LineTime(m_firstLost) +
                     " on: its disk was full or could not be written to" +
                     (m_countKnown ? "" : " (Parvisto was stopped before it could count them)")))) {
      m_lostLines = 0;
      m_keptCount = 0;
      m_countKnown = true;
      if (m_lostKept) {
        m_lostKept = false;
        m_keptCounted = false;
        pv::WriteProfileInt(kLostSection, "LostLines", 0);
      }
    }
    // While the notice cannot be written, neither is anything after it: the log keeps
    // its lines in order.
    // The log is UTF-8 throughout: a line quoting a damaged file or reply gives its stray
    // bytes as the Windows-1252 characters they would be.
    std::string converted;
    const bool valid = pv::IsValidUtf8(text);
    if (!valid) converted = pv::Utf8WithCp1252FallBack(text);
    if (m_lostLines == 0 && m_file.Write(FormatFor(now, valid ? text : converted))) return 1;
    if (m_lostLines++ == 0) m_firstLost = now;
    KeepLostLines();
    return 0;
  } catch (...) {
    return 0;
  }
}

void CDayLog::KeepLostLines() {
  // Each profile write is a durable write of a file, on a roaming profile a slow one: only
  // the first lost line is written at once, with its moment, so that a program stopped
  // before its log closes still says that lines were lost from then on. The lines lost
  // after it are counted here and the count written once, as the log closes.
  if (!m_keepLost || m_lostLines != 1) return;
  if (pv::WriteProfileInt(kLostSection, "LostLines", m_lostLines) &&
      pv::WriteProfileString(kLostSection, "FirstLost", std::to_string(m_firstLost))) {
    m_lostKept = true;
    m_keptCount = m_lostLines;
    m_keptCounted = false;
  }
}

void CDayLog::KeepLostCount() {
  if (!m_keepLost || m_lostLines == 0 ||
      (m_lostLines == m_keptCount && m_keptCounted == m_countKnown))
    return;
  if (!m_lostKept &&
      !pv::WriteProfileString(kLostSection, "FirstLost", std::to_string(m_firstLost)))
    return;
  if (!pv::WriteProfileInt(kLostSection, "LostLines", m_lostLines)) return;
  m_lostKept = true;
  m_keptCount = m_lostLines;
  // The count first, then that it is whole: a write that fails leaves it said as the least.
  m_keptCounted = m_countKnown && pv::WriteProfileString(kLostSection, "FirstLost",
                                                         std::to_string(m_firstLost) + kCounted);
}

void CDayLog::DeleteOldFiles(const std::string& folder, const std::string& extension, int ageDays) {
  if (folder.empty() || ageDays < 1) return;
  const std::int64_t cutoff =
      static_cast<std::int64_t>(pv::GetClock().Now()) - static_cast<std::int64_t>(ageDays) * 86400;
  DeleteOldFilesIn(pv::MapPath(folder), folder, extension, cutoff);
}

void CDayLog::DeleteOldFilesIn(const std::string& mappedFolder, const std::string& shownFolder,
                               const std::string& extension, std::int64_t cutoff) {
  std::vector<FolderEntry> entries;
  if (!ListFolder(mappedFolder, entries)) return;
  for (const FolderEntry& entry : entries) {
    if (!EndsWithNoCase(entry.Name, extension)) continue;
    const std::string path = pv::JoinPath(mappedFolder, entry.Name);
    const std::string shownPath = shownFolder + "\\" + entry.Name;
    // A symbolic link is judged and deleted as itself: never followed out of the folder.
    if (entry.IsFolder && !entry.IsLink) {
      DeleteOldFilesIn(path, shownPath, extension, cutoff);
      continue;
    }
    std::int64_t created = 0;
    if (!GetFileCreationTime(path, created) || created >= cutoff) continue;
    if (DeleteOneFile(path)) Write(shownPath + " deleted");
  }
}

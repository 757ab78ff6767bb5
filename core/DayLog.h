#pragma once

#include "platform/PlainFile.h"

#include <cstdint>
#include <ctime>
#include <string>

// The day log: one text file a day in the log folder, to which the program (and the
// update programs, at the same time) append lines. Never shows anything and never stops
// the program: failures are return values.
class CDayLog {
 public:
  static const char* const kDefaultFolder;  // "C:\Parvisto\Logs\"

  CDayLog();
  // Writes the count of lines lost and not yet said to the profile (when kept there).
  ~CDayLog();
  CDayLog(const CDayLog&) = delete;
  CDayLog& operator=(const CDayLog&) = delete;

  // Points the log at the document's settings; the log reads them at each use and sets
  // the folder to the default when it is empty. Until attached the log uses its own.
  void Attach(std::string* logFilePath, const int* wsid);

  // Opens the day's file in `folder` (in the settings' form, e.g. "C:\...\Logs\"),
  // closing the one open until then. An empty folder means the default folder, which is
  // also stored in the attached setting. The file name takes the date of this moment
  // and keeps it until the next Open. Returns 0; IsOpen() tells whether it worked.
  int Open(std::string folder);
  bool IsOpen() const { return m_file.IsOpen(); }
  // False when closing reported a file error.
  bool Close();

  // Appends one line: 1 written, 2 no log file could be opened, 0 writing failed. Lines
  // that could not be written (a full disk) are counted; the first line written after
  // them is preceded by one line that says how many were lost and when.
  int Write(const std::string& text);
  // Lines lost since the last line written.
  int LostLines() const { return m_lostLines; }
  // Keeps the count of lost lines in the application's profile as well (the log's own
  // disk is the one that is full), so that a program closed or stopped before there was
  // room again still has them said: the next Open takes the count up, and the first line
  // written after it is preceded by the notice. The profile is written at the first lost
  // line and, with the count, once more as the log closes.
  void KeepLostLinesInProfile(bool keep) { m_keepLost = keep; }

  // Deletes the files in `folder` (and in its sub-folders whose names end the same way)
  // whose names end in `extension` (".txt", ".wav") and that were created more than
  // `ageDays` days ago. `ageDays` below 1 keeps every file. Each deletion is logged.
  void DeleteOldFiles(const std::string& folder, const std::string& extension, int ageDays);

  // The path of the open file on this platform, empty when none is open.
  const std::string& FilePath() const { return m_file.Path(); }

  // The line as it is written, "dd-mm-yyyy HH:MM:SS WSID: n\t<text>\r\n".
  static std::string FormatLine(std::time_t when, int wsid, const std::string& text);

  // The update programs write to the same file in their own line forms.
  enum class LineForm {
    kMain,      // FormatLine
    kTagged,    // FormatLine with the tag and a tab before the text (PVUpdate4's "PVUP4")
    kTimeOnly,  // "dd-mm-yyyy HH:MM:SS\t<text>\r\n" (PVUpdate5)
  };
  void SetLineForm(LineForm form, const std::string& tag = std::string());
  std::string FormatFor(std::time_t when, const std::string& text) const;

 private:
  void DeleteOldFilesIn(const std::string& mappedFolder, const std::string& shownFolder,
                        const std::string& extension, std::int64_t cutoff);

  void KeepLostLines();
  // The count of lost lines into the profile when it holds another.
  void KeepLostCount();

  CPlainFile m_file;
  int m_lostLines = 0;
  std::time_t m_firstLost = 0;
  bool m_keepLost = false;
  bool m_lostKept = false;  // the profile holds a count still to be said
  int m_keptCount = 0;      // the count the profile holds
  bool m_keptCounted = false;  // ... and says it is the whole count
  // Whether m_lostLines is the whole count: one taken up from a run that was stopped
  // before it closed its log counts only the lines it had kept by then.
  bool m_countKnown = true;
  LineForm m_form = LineForm::kMain;
  std::string m_tag;
  std::string m_ownFolder;
  int m_ownWSID = 0;
  std::string* m_logFilePath;
  const int* m_wsid;
};

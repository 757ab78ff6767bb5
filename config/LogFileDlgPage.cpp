/*
 * Lists the day logs of one folder and opens or uploads the rows chosen from it. OnInitDialog
 * copies folder and days from the document, and FillLogList reads the folder into m_Rows. The open
 * and send handlers take indexes into those rows, so a selection is good just until the next fill.
 * The folder reaches the document with each fill, the number of days with OnOK.
 */
#include "config/LogFileDlgPage.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>

#include "core/ParvistoPDoc.h"
#include "platform/Opener.h"
#include "platform/PathMap.h"
#include "platform/Prompter.h"

const char* const CLogFileDlgPage::kHeadings = "Filename,172;Date Created,0";

namespace {

// "C:\Logs" becomes "C:\Logs\", and a folder that already ends in a backslash stays as it is.
std::string WithSeparator(const std::string& folder) {
  return !folder.empty() && folder.back() == '\\' ? folder : folder + "\\";
}

// The file's creation time where the system keeps one, else its last change.
std::string CreatedDay(const std::string& path) {
  struct stat st {};
  // A file that can't be read gets an empty day, which sorts below the dated ones.
  if (stat(path.c_str(), &st) != 0) return std::string();
  // On POSIX systems st_ctime is the last status change, not the creation. A log written on Monday
  // whose permissions changed on Friday thus still counts as Monday's.
  std::time_t when = st.st_ctime < st.st_mtime ? st.st_ctime : st.st_mtime;
  std::tm tm{};
  localtime_r(&when, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

bool FolderExists(const std::string& folder) {
  // With an error code the test answers false on failure instead of throwing.
  std::error_code ec;
  return std::filesystem::is_directory(pv::MapPath(folder), ec);
}

}  // namespace

void CLogFileDlgPage::OnInitDialog() {
  m_strFolder = m_pDoc->LogFilePath;
  m_nDays = m_pDoc->LogDays;
  FillLogList();
}

void CLogFileDlgPage::FillLogList() {
  // OnOpenLog builds its paths from the document's folder, so that must be the one the rows come
  // from.
  m_pDoc->LogFilePath = m_strFolder;
  m_Rows.clear();
  try {
    std::error_code ec;
    const std::filesystem::path dir(pv::MapPath(WithSeparator(m_strFolder)));
    // A missing or unreadable folder sets ec and ends the loop with an empty list and no message;
    // the catch below is for what still throws.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      const std::string name = it->path().filename().string();
      // The length test keeps the start position from wrapping on short names. The ending is
      // compared with its case, so "a.TXT" is not listed.
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".txt") != 0) continue;
      // The list of pupils without parents lies in the same folder but is no day log.
      if (name == "NoParents.txt") continue;
      m_Rows.push_back({name, CreatedDay(it->path().string())});
    }
    // Year, month, day order lets plain text comparison sort by date. Logs of the same day keep
    // the order in which the folder gave them.
    std::stable_sort(m_Rows.begin(), m_Rows.end(),
                     [](const LogRow& a, const LogRow& b) { return a.created > b.created; });
  } catch (const std::exception&) {
    m_pDoc->MessageBox(
        "Unhandled exception occured whilst trying to retrieve list of available logs\nPlease "
        "try again - if this fails, please restart the Parvisto program",
        "Parvisto", MB_OK);
  }
}

bool CLogFileDlgPage::BrowseForFolder() {
  SetModified();
  std::string folder = m_strFolder;
  if (!m_pDoc->Prompter().ChooseFolder("Pick a Directory", folder)) return false;
  while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  // Trailing separators are gone by now, so "C:\Logs\" is kept as "C:\Logs" and OnOpenLog can add
  // its own.
  m_strFolder = folder;
  FillLogList();
  return true;
}

void CLogFileDlgPage::OnDaysSpin(int step) {
  SetModified();
  m_nDays = std::max(0, m_nDays + step);
}

void CLogFileDlgPage::OnOpenLog(const std::vector<int>& selected) {
  if (selected.empty()) {
    m_pDoc->MessageBox("Please select a log file to view", "Parvisto", MB_OK);
    return;
  }
  for (int i : selected)
    if (i >= 0 && static_cast<size_t>(i) < m_Rows.size())
      m_pDoc->Opener().Open(m_pDoc->LogFilePath + "\\" + m_Rows[static_cast<size_t>(i)].name);
}

void CLogFileDlgPage::OnSendLogs(const std::vector<int>& selected) {
  CParvistoPDoc& doc = *m_pDoc;
  doc.ShowWait("Uploading files", true, false);
  if (selected.empty()) {
    doc.MessageBox("Please select log file to send", "Parvisto", MB_OK);
  } else {
    int uploaded = 0;
    for (int i : selected) {
      if (i < 0 || static_cast<size_t>(i) >= m_Rows.size()) continue;
      const std::string& name = m_Rows[static_cast<size_t>(i)].name;
      // Successful uploads alone are counted: two out of three report 2, and the failure text
      // appears when none went through.
      if (!name.empty() && doc.UploadLogFile(name)) ++uploaded;
    }
    if (uploaded > 0)
      doc.MessageBox(std::to_string(uploaded) + "  files uploaded - thank you", "Parvisto", MB_OK);
    else
      doc.MessageBox("No files uploaded - please try again", "Parvisto", MB_OK);
  }
  // Runs on each path, also with nothing selected, to close the wait display opened at the top.
  doc.DeleteInternetSession();
  doc.CloseWait();
}

void CLogFileDlgPage::OnOK() {
  CParvistoPDoc& doc = *m_pDoc;
  doc.LogFilePath = m_strFolder;
  doc.LogDays = m_nDays;
  // Saved before the folder is checked, so the new path is kept whatever the answer to the
  // question below.
  doc.SaveSettings(0);
  // Asked whether the folder exists, not whether it holds files: an empty log folder is
  // no reason to ask.
  if (FolderExists(m_strFolder)) return;
  if (doc.MessageBox("Log File folder doesn't exist - do you wish to create?", "Parvisto",
                     MB_YESNO | MB_ICONQUESTION) == IDYES) {
    std::error_code ec;
    // Creates the last level only: for "C:\Logs\Day" the folder "C:\Logs" must exist. An error
    // goes into ec and doesn't throw.
    std::filesystem::create_directory(pv::MapPath(m_strFolder), ec);
  } else {
    doc.MessageBox("Please select a new Log File folder", "Parvisto", MB_OK);
  }
}

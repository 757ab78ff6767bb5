#include "core/BackupDlg.h"

#include <map>
#include "platform/ProfileStore.h"

#include "core/ParvistoPDoc.h"
#include "core/SettingsPaths.h"
#include "platform/OdbcInstaller.h"
#include "platform/OdbcSession.h"
#include "platform/PathMap.h"
#include "platform/PlainFile.h"
#include "platform/Prompter.h"

#include <cctype>
#include <cstdio>
#include <random>

namespace {

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char ch : text) {
    out += ch;
    if (ch == '\'') out += '\'';
  }
  return out + "'";
}

std::string DataSource(const CParvistoPDoc& doc) {
  return doc.DSNNAME.empty() ? "PV_DATA_P" : doc.DSNNAME;
}

}  // namespace

void CBackupDlg::OnInitDialog() {
  if (m_pDoc == nullptr) return;
  m_strDatabasePath = m_pDoc->MdbPath;
  m_strBackupFolder = m_pDoc->MdbBackupPath;
}

std::string CBackupDlg::GetDatabasePath() const {
  return m_pDoc ? OdbcInstaller::ReadDataSourcePath(DataSource(*m_pDoc)) : std::string();
}

std::string CBackupDlg::BackupPathFor(const std::string& databasePath) {
  // The backup always lies beside the database.
  const size_t cut = databasePath.find_last_of("/\\");
  const std::string folder = cut == std::string::npos ? std::string() : databasePath.substr(0, cut);
  const std::string sep =
      cut == std::string::npos ? std::string("\\") : databasePath.substr(cut, 1);
  return folder + sep + "PV_DATA_P.bak";
}

bool CBackupDlg::Backup(const std::string& databasePath, const std::string& backupPath,
                        std::string* error) {
  // A snapshot taken inside a read transaction, so rows that other workstations commit
  // meanwhile are either wholly in it or not; written under a name of its own and put in
  // place by one rename once it is on the disk, so a crash leaves the old backup whole.
  std::random_device random;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".new%08x", static_cast<unsigned>(random()));
  const std::string fresh = backupPath + suffix;
  const std::string mappedFresh = pv::MapPath(fresh);
  OdbcSession session;
  if (FAILED(session.Open(DataSource(*m_pDoc)))) {
    *error = session.LastErrorText();
    return false;
  }
  const bool written = SUCCEEDED(session.ExecuteSQL("VACUUM INTO " + Quoted(mappedFresh)));
  if (!written) *error = session.LastErrorText();
  session.Close();
  if (written && !SyncFileToDisk(mappedFresh)) *error = "the backup could not be written to disk";
  // Pupils' data: nobody but the database's own users may read the copy.
  const int mode = GetFileMode(pv::MapPath(databasePath));
  if (written && error->empty() && mode >= 0) SetFileMode(mappedFresh, mode & 0770);
  if (written && error->empty() && !SettingsRenameFile(fresh, backupPath))
    *error = "the backup could not be put in place";
  if (!error->empty()) {
    SettingsDeleteFile(fresh);
    return false;
  }
  SyncFileToDisk(pv::MapPath(backupPath));
  return true;
}

int CBackupDlg::Compact(std::string* error) {
  // In place, under the database's own locking: the live file is never replaced, so a
  // workstation that has it open goes on working on the same file. Another connection
  // that holds the database is waited for only briefly; then the compaction is skipped,
  // as a file in use could never be compacted.
  OdbcSession session;
  if (FAILED(session.Open(DataSource(*m_pDoc)))) {
    *error = session.LastErrorText();
    return kFailed;
  }
  if (!session.IsAccess())
    session.ExecuteSQL("PRAGMA busy_timeout = " + std::to_string(kBusyWaitMs));
  if (SUCCEEDED(session.ExecuteSQL("VACUUM"))) return kCompacted;
  *error = session.LastErrorText();
  std::string lower = *error;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return lower.find("locked") != std::string::npos || lower.find("busy") != std::string::npos
             ? kInUse
             : kFailed;
}

int CBackupDlg::CompactDatabase(CParvistoPDoc* doc) {
  if (doc != nullptr) m_pDoc = doc;
  if (m_pDoc == nullptr) return kFailed;
  CParvistoPDoc& d = *m_pDoc;
  d.WriteLog("Compact db function");
  if (d.DisableCompact != 0) {
    d.WriteLog("CompactDb disabled");
    return kDisabled;
  }
  // Our own rowsets would hold read locks that keep the compaction out.
  d.CloseDatabase();

  int result = kFailed;
  const std::string path = GetDatabasePath();
  d.WriteLog("db path =" + path);
  if (path.empty()) {
    d.MessageBox("Compact database failed - unable to find Parvisto database", "Parvisto", MB_OK);
  } else {
    const std::string backup = BackupPathFor(path);
    std::string error;
    if (!Backup(path, backup, &error)) {
      d.WriteLog("Backup failed to " + backup + "\nAborting db compact");
      d.WriteLog("\t" + error);
    } else {
      d.WriteLog("Backup successful to " + backup);
      const int compacted = Compact(&error);
      if (compacted == kCompacted) {
        d.WriteLog("Compact db ok");
        result = kCompacted;
      } else if (compacted == kInUse) {
        d.WriteLog("Compact db skipped: the database is in use on another workstation (" + error +
                   ")");
      } else {
        // The compaction rolls back as a whole, so there is nothing to restore.
        d.WriteLog("Compact db failed: " + error);
      }
    }
  }

  d.OpenCurrentDay(d.DSNNAME);
  d.OpenPreviousDay(d.DSNNAME);
  d.OpenReportWizard(d.DSNNAME);
  d.OpenDateTable(d.DSNNAME);
  d.OpenADOConnection(d.DSNNAME);
  return result;
}

void CBackupDlg::OnBrowseDatabase() {
  if (m_pDoc == nullptr) return;
  std::string path = m_strDatabasePath.empty() ? std::string("*.mdb") : m_strDatabasePath;
  if (!m_pDoc->Prompter().ChooseFile(
          "", "Microsoft Access File (*.mdb)|*.mdb|All files (*.*)|*.*||", false, path))
    return;
  m_strDatabasePath = path;
  pv::WriteProfileString("Settings", "MdbPath", path);
}

void CBackupDlg::OnBrowseBackupFolder() {
  if (m_pDoc == nullptr) return;
  std::string folder = m_strBackupFolder;
  if (!m_pDoc->Prompter().ChooseFolder("Pick a Directory", folder)) return;
  m_strBackupFolder = folder;
  pv::WriteProfileString("Settings", "MdbPathBackup", folder);
}

int CBackupDlg::DoModal() {
  if (m_pDoc == nullptr) return IDCANCEL;
  OnInitDialog();
  for (;;) {
    std::map<std::string, std::string> fields = {{"DatabasePath", m_strDatabasePath},
                                                 {"BackupFolder", m_strBackupFolder}};
    const int result = m_pDoc->Prompter().RunDialog("BackupDlg", fields);
    m_strDatabasePath = fields["DatabasePath"];
    m_strBackupFolder = fields["BackupFolder"];
    if (result == kCompactButton)
      OnCompact();
    else if (result == kBrowseDatabaseButton)
      OnBrowseDatabase();
    else if (result == kBrowseBackupButton)
      OnBrowseBackupFolder();
    else
      return result == IDOK ? IDOK : IDCANCEL;
  }
}

void CBackupDlg::OnCompact() {
  if (m_pDoc == nullptr) return;
  m_pDoc->WriteLog("Compact db btn pressed");
  const int result = CompactDatabase(nullptr);
  if (result == kCompacted)
    m_pDoc->MessageBox("Database successfully compacted\nYou may continue as normal", "Parvisto",
                       MB_OK);
  else if (result == kDisabled)
    m_pDoc->MessageBox("Database compaction is switched off (DisableCompact)", "Parvisto", MB_OK);
}

#include "core/BackupDlg.h"

#include <map>
#include "platform/ProfileStore.h"

#include "core/ParvistoPDoc.h"
#include "core/SettingsPaths.h"
#include "platform/OdbcInstaller.h"
#include "platform/OdbcSession.h"
#include "platform/Prompter.h"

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

bool CBackupDlg::Compact(const std::string& databasePath, std::string* error) {
  // Compact into a new file beside the database, then put it in place by one rename once
  // no connection of ours is open: the live file is never deleted first.
  const std::string compacted = databasePath + ".compact";
  SettingsDeleteFile(compacted);
  {
    OdbcSession session;
    if (FAILED(session.Open(DataSource(*m_pDoc)))) {
      *error = session.LastErrorText();
      return false;
    }
    if (FAILED(session.ExecuteSQL("VACUUM INTO " + Quoted(compacted)))) {
      *error = session.LastErrorText();
      session.Close();
      SettingsDeleteFile(compacted);
      return false;
    }
    session.Close();
  }
  if (!SettingsFileExists(compacted)) {
    *error = "no compacted copy was written";
    return false;
  }
  if (!SettingsRenameFile(compacted, databasePath)) {
    *error = "the compacted copy could not replace " + databasePath;
    SettingsDeleteFile(compacted);
    return false;
  }
  return true;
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
  d.CloseDatabase();

  int result = kFailed;
  const std::string path = GetDatabasePath();
  d.WriteLog("db path =" + path);
  if (path.empty()) {
    d.MessageBox("Compact database failed - unable to find Parvisto database", "Parvisto", MB_OK);
  } else {
    const std::string backup = BackupPathFor(path);
    if (!SettingsCopyFile(path, backup, true)) {
      d.WriteLog("Backup failed to " + backup + "\nAborting db compact");
    } else {
      d.WriteLog("Backup successful to " + backup);
      std::string error;
      if (Compact(path, &error)) {
        d.WriteLog("Compact db ok");
        result = kCompacted;
      } else {
        // The database was not touched, so there is nothing to restore from the backup.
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

// The work behind the Compact database dialog: a backup copy beside the database and a
// compaction of the database in place. The rollover uses it without showing anything;
// the dialog's window calls it from its Compact button.
#pragma once

#include <string>

class CParvistoPDoc;

class CBackupDlg {
 public:
  explicit CBackupDlg(CParvistoPDoc* doc = nullptr) : m_pDoc(doc) {}

  // CompactDatabase results.
  enum { kCompacted = 0, kFailed = 1, kDisabled = 2, kInUse = 3 };
  // How long the compaction waits for another workstation's hold on the database.
  static constexpr int kBusyWaitMs = 1000;

  std::string m_strDatabasePath;  // shown in the dialog; the settings' MdbPath
  std::string m_strBackupFolder;  // shown in the dialog; the settings' MdbBackupPath

  // Texts from the document's settings.
  void OnInitDialog();
  // Backs the database up and compacts it, with every table closed meanwhile and
  // reopened afterwards: kCompacted, kDisabled, or kFailed (also when another
  // workstation held the database, which the log then says). A failure at any step
  // leaves the database as it was.
  int CompactDatabase(CParvistoPDoc* doc);
  // The file of the document's data source, or "" when it names none.
  std::string GetDatabasePath() const;
  // The Compact button.
  void OnCompact();
  // The two Browse buttons: a chosen file or folder becomes the text and is kept in the
  // profile (Settings\MdbPath, Settings\MdbPathBackup).
  void OnBrowseDatabase();
  void OnBrowseBackupFolder();
  // Runs the dialog: its buttons act and it comes back until OK or Cancel; returns
  // IDOK or IDCANCEL with the texts as they were left.
  int DoModal();

  // The dialog's own buttons, as RunDialog reports them.
  enum { kCompactButton = 1011, kBrowseDatabaseButton = 1153, kBrowseBackupButton = 1245 };

  static std::string BackupPathFor(const std::string& databasePath);

 private:
  bool Backup(const std::string& databasePath, const std::string& backupPath, std::string* error);
  int Compact(std::string* error);

  CParvistoPDoc* m_pDoc;
};

// The work behind the Compact database dialog: a backup copy beside the database and a
// compaction into a new file that then replaces the database. The rollover uses it
// without showing anything; the dialog's window calls it from its Compact button.
#pragma once

#include <string>

class CParvistoPDoc;

class CBackupDlg {
 public:
  explicit CBackupDlg(CParvistoPDoc* doc = nullptr) : m_pDoc(doc) {}

  // CompactDatabase results.
  enum { kCompacted = 0, kFailed = 1, kDisabled = 2 };

  std::string m_strDatabasePath;  // shown in the dialog; the settings' MdbPath
  std::string m_strBackupFolder;  // shown in the dialog; the settings' MdbBackupPath

  // Texts from the document's settings.
  void OnInitDialog();
  // Backs the database up and compacts it, with every table closed meanwhile and
  // reopened afterwards. The database file itself is replaced only by a complete
  // compacted copy, so a failure at any step leaves it as it was.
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
  bool Compact(const std::string& databasePath, std::string* error);

  CParvistoPDoc* m_pDoc;
};

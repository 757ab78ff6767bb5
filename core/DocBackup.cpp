// The Settings menu's Compact database command: the dialog's two paths, the backup
// folder made when missing, and the settings saved.
#include <filesystem>
#include <map>

#include "core/BackupDlg.h"
#include "core/ParvistoPDoc.h"
#include "core/SettingsPaths.h"
#include "platform/PathMap.h"
#include "platform/Prompter.h"

void CParvistoPDoc::OnCompactDatabase() {
  CBackupDlg dialog(this);
  if (dialog.DoModal() != IDOK) return;
  std::string database = dialog.m_strDatabasePath;
  std::string folder = dialog.m_strBackupFolder;
  std::error_code ec;
  if (!folder.empty() && !std::filesystem::exists(pv::MapPath(folder), ec)) {
    if (MessageBox("Backup folder doesn't exist - do you wish to create?", "Error", MB_YESNO) ==
        IDYES) {
      MakeSettingsFolder(folder);
    } else {
      MessageBox("Please select a new backup folder", "Parvisto", MB_OK);
      folder.clear();
    }
  }
  MdbPath = database;
  MdbBackupPath = folder;
  SaveSettings(0);
}

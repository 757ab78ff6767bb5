// Start-up check that the shared database can be reached, restoring it from its backup
// when only the backup is left.
#include "core/ParvistoPDoc.h"
#include "core/SettingsPaths.h"

int CParvistoPDoc::RestoreDatabaseFromBackup() {
  const std::string d = DataFilePath;
  const std::string s = SettingsJoin(d, "Parvisto");
  // Each restore is followed by a fresh look, so at most two rounds are needed.
  for (int round = 0; round < 3; ++round) {
    for (const std::string& folder : {s, d}) {
      const std::string mdb = SettingsJoin(folder, "PV_DATA_P.mdb");
      if (SettingsFileExists(mdb)) return static_cast<int>(mdb.size());
    }
    const std::string bakD = SettingsJoin(d, "PV_DATA_P.bak");
    const std::string bakS = SettingsJoin(s, "PV_DATA_P.bak");
    if (SettingsFileExists(bakD)) {
      if (!SettingsCopyFile(bakD, SettingsJoin(d, "PV_DATA_P.mdb"), true)) {
        WriteLog("Attempt to restore PV_DATA_P.mdb from backup failed");
        return 0;
      }
      WriteLog("PV_DATA_P.mdb restored from backup");
    } else if (SettingsFileExists(bakS)) {
      if (!SettingsCopyFile(bakS, SettingsJoin(s, "PV_DATA_P.mdb"), true)) return 0;
      WriteLog("PV_DATA_P.mdb restored from backup");
    } else {
      return 0;
    }
  }
  return 0;
}

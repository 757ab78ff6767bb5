// Finding the settings files at start-up, the one-off migration of the legacy file and
// the reset of a workstation whose central file cannot be read.
#include <cstdio>

#include "core/ParvistoPDoc.h"
#include "core/SettingsKeys.h"
#include "core/SettingsPaths.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "platform/ProfileStore.h"

namespace {

// The service's fixed default text-message number.
const char kDefaultLongNumber[] = "07700900123";

// Registry names of the legacy column widths; "CO" and "C1O" are spelt with the letter O.
const struct {
  // Entry i of the table belongs to C[i], so the order matters: "C3" fills C[3] and "C1O" fills
  // C[10].
  const char* Name;
  int Default;
} kLegacyWidths[18] = {{"CO", 0},    {"C1", 100},  {"C2", 100}, {"C3", 40},  {"C4", 50},
                       {"C5", 50},   {"C6", 0},    {"C7", 120}, {"C8", 100}, {"C9", 0},
                       {"C1O", 160}, {"C11", 100}, {"C12", 0},  {"C13", 80}, {"C14", 40},
                       {"C15", 40},  {"C16", 40},  {"C17", 40}};

}  // namespace

// Fills the members in three passes: the plain keys through the key table, then the keys whose
// default depends on another value, then the corrections and derived members. It changes no file;
// LoadSettings writes the new files from the members afterwards.
void CParvistoPDoc::ReadLegacySettings() {
  const std::string file = SettingsJoin(m_strProgramFolder, "PVSettings.INI");
  static const char* const kLegacyKeys[] = {
      "InterfaceType",    "CallMode",       "Country",       "Demo",
      "DisableRefresh",   "SchEmail",       "IgnoreDayNos",  "IgnoreHomNos",
      "IgnoreMobNos",     "IgnoreEmail",    "SchName",       "SchPhone",
      "ShowCancelled",    "SchSTD",         "SchID",         "VoiceMsg",
      "WriteBack",        "Rep_UN",         "Rep_CAN",       "Browser",
      "MdbPath",          "MdbBackupPath",  "SetID",         "NoWriteback",
      "SQLLogin",         "SQLPwd",         "ProxyAddress",  "ProxyPort",
      "ProxyAddress_sec", "ProxyPort_sec",  "ProxyUN",       "ProxyPW",
      "Timeout",          "ProxyType",      "UpdateReports", "TableOwner",
      "DBType",           "ParResp",        "AllAttendCode", "AddYr",
      "Collate",          "ReportPoints",   "WSID",          "AttendType",
      "DataFilePath",     "LogDays",        "WavDays",       "AutoPlay",
      "SIMSQLLogin",      "SIMSQLPassword", "SIMSServer",    "Language",
      "DefaultScriptID",  "MediaPlayerVol", "ReadINICodes",  "SheetFileName",
      "SheetName",        "Timezone",       "Enc",           "EncOffset",
      "AutoUpdate",       "BromSvrName",    "Filtersetup",   "AmendTabOrder",
      "PhoenixName",      "e1URL",          "e1UN",          "e1PW",
      "AMrollcall",       "PMrollcall",     "StateID",       "UseRepublic"};
  for (const char* name : kLegacyKeys) {
    // A name the key table does not hold is passed over, and its member keeps the value it had.
    if (const SettingKey* k = FindSettingKey(name)) ReadSettingKey(*this, *k, file);
  }
  AM = ReadINIInt("AM", 1, file);
  PM = ReadINIInt("PM", 1, file);
  LATE = ReadINIInt("LATE", 1, file);
  // LATE has to be read first, as it is the default here: a file with LATE=0 and no LATEPM key
  // gives LATEPM 0, not 1.
  LATEPM = ReadINIInt("LATEPM", LATE, file);
  // The default depends on InterfaceType, which the loop above has already read.
  ReasonCodes = ReadINIString("ReasonCodes", InterfaceType == 3 ? "?;" : "N;", file);
  LateCodes = ReadINIString("LateCodes", "L;", file);

  // ProxyType is kept as read here (0 stays 0).
  if (Timeout < 10) Timeout = 10;
  m_bSecureLink = 1;
  if (InterfaceType == 3) AttendType = 0;
  // At 0 the start-up does not count the filters; CheckTables does so only while this is 2.
  if (InterfaceType == 6) Filtersetup = 0;

  ReadLogAndAudioFolders(file);

  // Enc 0 means the file holds its passwords as plain text, and unscrambling those would spoil
  // them. StartupRun::ReadSettings sets Enc to 1 and saves after such a load.
  if (Enc > 0) {
    SIMSQLPassword = UnscramblePassword(SIMSQLPassword);
    ProxyPW = UnscramblePassword(ProxyPW);
    SQLPwd = UnscramblePassword(SQLPwd);
  }
  // The widths come from the profile, not from the file. C has 19 elements, so C[18] is left as it
  // was, while a missing "C3" gives 40 instead of the member's own default of 50.
  for (int i = 0; i < 18; ++i)
    C[i] = pv::GetProfileInt("Settings", kLegacyWidths[i].Name, kLegacyWidths[i].Default);
  m_strSchoolLongNumber = kDefaultLongNumber;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", SchID);
  m_strSchID = buf;
  std::snprintf(buf, sizeof buf, "%d", WSID);
  m_strWSID = buf;
}

// Returns 0 when start-up may go on and 1 when it must end, which StartupRun::ReadSettings tests.
// An nLoad of 0 reads nothing.
int CParvistoPDoc::LoadSettings(int nLoad) {
  if (nLoad == 0) return 0;
  // This must come first, because DataFilePath decides between the first-installation branch and
  // the normal one.
  ReadLocalSettings();
  const std::string legacy = SettingsJoin(m_strProgramFolder, "PVSettings.INI");
  const std::string legacyOld = SettingsJoin(m_strProgramFolder, "PVSettings.OLD");

  if (DataFilePath.empty()) {
    if (SettingsFileExists(legacy)) ReadLegacySettings();
    // Tested again because the legacy file may just have supplied the path.
    if (!DataFilePath.empty()) {
      WriteLog("Migrating settings from PVSettings.INI");
      // A central file that already exists is left alone, so a workstation migrating later does
      // not overwrite the settings shared by the school.
      if (!SettingsFileExists(GetCentralSettingsPath())) WriteCentralSettings();
      WriteLocalSettings();
      // The legacy file goes only once both new files hold its values.
      if (SettingsFileExists(GetLocalSettingsPath())) {
        SettingsCopyFile(legacy, legacyOld, false);
        SettingsDeleteFile(legacy);
      } else {
        // The legacy file stays in place, so the next start can try the migration again.
        WriteLog("Settings not migrated: PVLocalSettings.INI could not be written");
      }
      return 0;
    }
    // Still no data path, as on a new installation: the result is ignored and start-up goes on
    // towards the log-in.
    ReadCentralSettings();
    return 0;
  }

  // Runs before the central file is read. A failure here ends the start without offering the reset
  // below, so a disconnected drive costs no settings.
  if (RestoreDatabaseFromBackup() <= 0) {
    MessageBox("Sorry - cannot start Parvisto. Cannot access files on your server\n\nLocated at: " +
                   DataFilePath +
                   "\n\nPlease check that your Mapped Network Drive to your server is connected, "
                   "and try again",
               "Parvisto", MB_OK);
    return 1;
  }
  if (ReadCentralSettings() == 1) return 0;

  const std::string folder = GetCentralSettingsFolder();
  // WSID.INI serves as a probe: if it is found, the folder can be reached and the central file
  // itself is at fault; if not, the path or the permissions are suspected.
  const bool wsidThere = SettingsFileExists(SettingsJoin(folder, "WSID.INI"));
  std::string text;
  if (!wsidThere) {
    text =
        "Warning: Parvisto cannot access its settings files on your server\n\nPlease ensure this "
        "workstation can 'see' files located at the path : " +
        folder +
        "\n\nIf this path is wrong please click 'Yes' button and restart Parvisto\n\nOtherwise, "
        "click 'No' ensuring this user has appropriate permissions to read/write to this path\n";
  } else {
    text =
        "Warning: Parvisto cannot access its settings files on your server located at the path : " +
        folder +
        "\n\nThe settings file either does not exist, or is corrupted\n\nTo reset Parvisto back to "
        "'Initial Setup' screen, Please click 'Yes' button and restart Parvisto\n\nOtherwise, "
        "click "
        "'No' but you may need to check file PVCentralSettingsxxx.INI exists\n";
  }
  if (MessageBox(text, "Parvisto", MB_YESNO | MB_ICONERROR) == IDYES) {
    // The central file serves the whole school: keep it as .bak instead of deleting it.
    const std::string central = GetCentralSettingsPath();
    if (SettingsFileExists(central)) SettingsRenameFile(central, central + ".bak");
    SchID = 0;
    m_strSchID.clear();
    bool removed = false;
    // With the local file gone, the next start finds DataFilePath empty and takes the
    // first-installation branch.
    const std::string kept = RemoveLocalSettingsFile(GetLocalSettingsPath(), &removed);
    if (!kept.empty()) WriteLog("Local settings kept as " + kept);
    // Left under its own name, the legacy file would be migrated again at the next start and undo
    // the reset.
    if (wsidThere && SettingsFileExists(legacy)) SettingsRenameFile(legacy, legacyOld);
    WriteLog("Settings reset to the first installation");
  }
  // Either answer ends this start; after No the files are as they were.
  return 1;
}

void CParvistoPDoc::LogAppDataFolder() {
  const std::string folder = pv::GetCommonAppDataFolder();
  if (folder.empty()) return;
  WriteLog("Apppath: " + folder + "/Parvisto/");
}

// Returns the name of the copy kept, or an empty string when there was no file, when a sound one
// was deleted or when setting aside failed. The caller needs *removed to tell whether the file is
// gone.
std::string CParvistoPDoc::RemoveLocalSettingsFile(const std::string& path, bool* removed) {
  *removed = false;
  if (!SettingsFileExists(path)) return std::string();
  // Only a damaged file may hold a school's settings that could not be read; a sound one
  // holds nothing the set-up will not ask for again.
  if (!pv::ProfileFileDamaged(path)) {
    *removed = SettingsDeleteFile(path);
    return std::string();
  }
  const std::string kept = SettingsSetAside(path);
  *removed = !kept.empty();
  // Older copies are thinned out only after the new one exists, so a failed attempt costs none of
  // them.
  if (*removed) SettingsKeepNewestSetAside(path, kKeptDamagedSettings);
  return kept;
}

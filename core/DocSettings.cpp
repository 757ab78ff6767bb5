// The two settings readers and writers of the document and their low-level INI calls.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/ParvistoPDoc.h"
#include "core/PasswordScramble.h"
#include "core/SettingsKeys.h"
#include "core/SettingsPaths.h"
#include "mis/MisComponents.h"
#include "platform/FileModes.h"
#include "platform/IniFile.h"
#include "platform/PathMap.h"
#include "platform/ProfileReadBatch.h"
#include "platform/Prompter.h"
#include "platform/TextCodec.h"
#include "platform/TextDecoder.h"

namespace {

std::string FormatInt(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", value);
  return buf;
}

// Settings files hold the school's passwords (scrambled): a new one is for the group of
// the school's workstations, never for every user; a rewrite keeps what the file had.
constexpr unsigned kSettingsFileMode = pv::kSharedFileMode;

}  // namespace

// Every settings text the program reads comes through here: the files hold Windows-1252
// (as older programs write them) or UTF-8, and the document holds UTF-8.
std::string CParvistoPDoc::ReadINIString(const std::string& key, const std::string& def,
                                         const std::string& file, const std::string& section) {
  const std::string path = file.empty() ? SettingsJoin(m_strProgramFolder, "PVSettings.INI") : file;
  return pv::Utf8OrCp1252(pv::GetPrivateProfileString(section, key, def, path, 255));
}

void ReadSettingKey(CParvistoPDoc& doc, const SettingKey& k, const std::string& file) {
  if (k.IsInt()) {
    doc.*k.IntMember = doc.ReadINIInt(k.Name, k.IntDefault, file);
  } else if (k.TextMember && (k.Flags & kSettingPassword)) {
    // Scrambled bytes are no text; they are unscrambled as they stand.
    doc.*k.TextMember = pv::GetPrivateProfileString("SETTINGS", k.Name, "", file, 255);
  } else if (k.TextMember) {
    doc.*k.TextMember = doc.ReadINIString(k.Name, k.TextDefault ? k.TextDefault : "", file);
  }
}

int CParvistoPDoc::ReadINIInt(const std::string& key, int def, const std::string& file,
                              const std::string& section) {
  const std::string path = file.empty() ? SettingsJoin(m_strProgramFolder, "PVSettings.INI") : file;
  return pv::GetPrivateProfileInt(section, key, def, path);
}

int CParvistoPDoc::WriteINIString(const std::string& key, const std::string& value,
                                  const std::string& file, const std::string& section) {
  return WriteINIKeys({{key, value}}, file, section);
}

int CParvistoPDoc::WriteINIKeys(const std::vector<std::pair<std::string, std::string>>& keys,
                                const std::string& file, const std::string& section) {
  const std::string path = file.empty() ? SettingsJoin(m_strProgramFolder, "PVSettings.INI") : file;
  std::vector<pv::ProfileKey> entries;
  entries.reserve(keys.size());
  for (const auto& key : keys) entries.push_back({section, key.first, key.second});
  if (pv::WritePrivateProfileStrings(entries, path)) {
    m_bSettingsWritten = 1;
    return 1;
  }
  int error = pv::GetLastProfileError();
  if (error == ENOENT) {
    // The folder of the file is missing: create it (one level) and try once more.
    const std::string folder = SettingsParentFolder(path);
    if (!folder.empty() && MakeSettingsFolder(folder) &&
        pv::WritePrivateProfileStrings(entries, path)) {
      m_bSettingsWritten = 1;
      return 1;
    }
    error = pv::GetLastProfileError();
  }
  if (error == 0) error = EIO;
  // A file that cannot be written is said once for this run, whichever save meets it: a
  // read-only share refuses every save of the start the same way.
  const std::string said = path + "\n" + std::to_string(error);
  if (m_nSettingsWriteErrors < 1 && said != m_strSettingsWriteSaid) {
    m_strSettingsWriteSaid = said;
    if (error == EROFS || error == EACCES || error == EPERM)
      MessageBox("Parvisto cannot save its settings: the settings file " + path +
                     " cannot be written (" + std::strerror(error) +
                     ").\n\nThe settings read at the start are used, but changes made now "
                     "are not kept. Please ask for the folder to be made writable.",
                 "Parvisto", MB_OK | MB_ICONWARNING);
    else
      MessageBox("The following error occured while attempting to update the settings file: \n\n" +
                     std::string(std::strerror(error)),
                 "Parvisto", MB_OK);
  }
  ++m_nSettingsWriteErrors;
  return 0;
}

int CParvistoPDoc::WriteINIInt(const std::string& key, int value, const std::string& file,
                               const std::string& section) {
  return WriteINIString(key, FormatInt(value), file, section);
}

std::string CParvistoPDoc::ScramblePassword(const std::string& text) const {
  return pv::ScrambleText(text, EncOffset);
}

std::string CParvistoPDoc::UnscramblePassword(const std::string& text) const {
  return pv::UnscrambleText(text, EncOffset);
}

std::string CParvistoPDoc::GetLocalSettingsPath() const {
  return SettingsJoin(m_strProgramFolder, "PVLocalSettings.INI");
}

std::string CParvistoPDoc::GetCentralSettingsFolder() const {
  return SettingsJoin(DataFilePath, "Parvisto");
}

std::string CParvistoPDoc::GetCentralSettingsPath() const {
  return SettingsJoin(GetCentralSettingsFolder(), "PVCentralSettings" + FormatInt(SchID) + ".INI");
}

// Reads every key of the table that has no rule of its own, with the table's default.
static void ReadTableKeys(CParvistoPDoc& doc, const std::vector<SettingKey>& keys,
                          const std::string& file) {
  for (const SettingKey& k : keys)
    if (!(k.Flags & (kSettingWriteOnly | kSettingSpecial))) ReadSettingKey(doc, k, file);
}

void CParvistoPDoc::ReadLogAndAudioFolders(const std::string& file) {
  LogFilePath.clear();
  AudioPath.clear();
  const std::string::size_type p = DataFilePath.find_last_of('\\');
  if (p != std::string::npos && p > 0) {
    const std::string base = DataFilePath.substr(0, p);
    const std::string logDefault = base + "\\Parvisto\\Logs";
    const std::string audioDefault = base + "\\Parvisto\\Audio";
    LogFilePath = ReadINIString("LogFilePath", logDefault, file);
    if (LogFilePath.empty()) LogFilePath = logDefault;
    AudioPath = ReadINIString("AudioPath", audioDefault, file);
    if (AudioPath.empty()) AudioPath = audioDefault;
  }
  if (LogFilePath.empty())
    LogFilePath = SettingsJoin(m_strProgramFolder, "Logs") + SettingsSeparator(m_strProgramFolder);
  if (AudioPath.empty())
    AudioPath = SettingsJoin(m_strProgramFolder, "Audio") + SettingsSeparator(m_strProgramFolder);
}

void CParvistoPDoc::ReadLocalSettings() {
  pv::ProfileReadBatch batch;
  const std::string file = GetLocalSettingsPath();
  ReadTableKeys(*this, LocalSettingKeys(), file);
  m_strSchID = FormatInt(SchID);
  m_strWSID = FormatInt(WSID);
  pv::SetMisFixture(MISFixture);

  AM = ReadINIInt("AM", 1, file);
  PM = ReadINIInt("PM", 1, file);
  ReasonCodes = ReadINIString("ReasonCodes", "N;", file);
  LATE = ReadINIInt("LATE", 1, file);
  LATEPM = ReadINIInt("LATEPM", LATE, file);
  LateCodes = ReadINIString("LateCodes", "L;", file);

  ReadLogAndAudioFolders(file);

  if (Enc > 0) SIMSQLPassword = UnscramblePassword(SIMSQLPassword);
  m_bstrSIMSLogin = SIMSQLLogin;
  m_bstrSIMSPassword = SIMSQLPassword;

  // The widths stored in the file are not applied: every start shows the fixed layout.
  for (int i = 0; i < 19; ++i) C[i] = kFixedColumnWidths[i];
  WriteLog("Year column visible");
}

int CParvistoPDoc::ReadCentralSettings() {
  pv::ProfileReadBatch batch;
  const std::string file = GetCentralSettingsPath();
  const int localAM = AM, localPM = PM, localLATE = LATE, localLATEPM = LATEPM;
  const std::string localReasons = ReasonCodes, localLates = LateCodes;
  ReadTableKeys(*this, CentralSettingKeys(), file);

  if (Timeout < 10) Timeout = 10;
  if (ProxyType == 0) ProxyType = 1;
  m_bSecureLink = 1;
  m_nMISKind = MISKindFromInterfaceType(InterfaceType);
  if (Language > 0 && C[8] == 0) C[8] = 70;
  if (InterfaceType == 6) Filtersetup = 0;

  const int am = ReadINIInt("AM", -1, file), pm = ReadINIInt("PM", -1, file);
  const int late = ReadINIInt("LATE", -1, file), latepm = ReadINIInt("LATEPM", -1, file);
  AM = am != -1 ? am : localAM;
  PM = pm != -1 ? pm : localPM;
  LATE = late != -1 ? late : localLATE;
  LATEPM = latepm != -1 ? latepm : localLATEPM;
  const std::string reasons = ReadINIString("ReasonCodes", "", file);
  const std::string lates = ReadINIString("LateCodes", "", file);
  ReasonCodes = reasons.empty() ? localReasons : reasons;
  LateCodes = lates.empty() ? localLates : lates;

  if (Enc > 0) {
    for (const SettingKey& k : CentralSettingKeys())
      if ((k.Flags & kSettingPassword) && k.TextMember)
        this->*k.TextMember = UnscramblePassword(this->*k.TextMember);
  }
  if (SIMSGrpType.empty()) SIMSGrpType = "REGGP";
  m_strTeacherCentreSchoolID = G2Url;
  m_strDataShareID = G2Url;
  return SchName == "Error" ? 0 : 1;
}

// The keys of the table that are not read only, with their values; password keys
// scrambled when Enc is above 0.
static std::vector<std::pair<std::string, std::string>> TableKeys(
    CParvistoPDoc& doc, const std::vector<SettingKey>& keys, const char* skip) {
  std::vector<std::pair<std::string, std::string>> values;
  for (const SettingKey& k : keys) {
    if (k.Flags & kSettingReadOnly) continue;
    if (skip && std::strcmp(k.Name, skip) == 0) continue;
    if (k.ColumnWidthIndex() >= 0) {
      values.emplace_back(k.Name, FormatInt(doc.C[k.ColumnWidthIndex()]));
    } else if (k.IsInt()) {
      values.emplace_back(k.Name, FormatInt(doc.*k.IntMember));
    } else if (k.TextMember) {
      std::string value = doc.*k.TextMember;
      if ((k.Flags & kSettingPassword) && doc.Enc > 0) value = doc.ScramblePassword(value);
      values.emplace_back(k.Name, value);
    } else {
      values.emplace_back(k.Name, k.TextDefault);  // SchPW: always ten asterisks
    }
  }
  return values;
}

// The values as the file keeps its texts: each text in the form its key has in the file
// (Windows-1252 or UTF-8), a new one in the form of the file's other texts: UTF-8 when
// they are, else Windows-1252, which older programs read. Passwords go as they are.
static std::vector<std::pair<std::string, std::string>> InFileForm(
    std::vector<std::pair<std::string, std::string>> values, const std::string& file) {
  auto ascii = [](const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  auto password = [](const std::string& name) {
    const SettingKey* k = FindSettingKey(name);
    return k && (k->Flags & kSettingPassword);
  };
  auto lowered = [](std::string name) {
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return name;
  };
  std::map<std::string, std::string> stored;
  bool anyText = false, allUtf8 = true;
  for (const auto& [name, value] : pv::ReadProfileSection("SETTINGS", file)) {
    if (password(name) || ascii(value)) continue;
    stored.emplace(lowered(name), value);
    anyText = true;
    allUtf8 = allUtf8 && pv::IsValidUtf8(value);
  }
  for (auto& [name, value] : values) {
    if (password(name)) continue;
    const auto it = stored.find(lowered(name));
    const bool utf8 = it != stored.end() ? pv::IsValidUtf8(it->second) : anyText && allUtf8;
    value = pv::Utf8OrCp1252Bytes(value, utf8);
  }
  return values;
}

// Each save writes its file once, with one disk sync, whatever the number of keys; a
// save that fails leaves the file as it was.
void CParvistoPDoc::WriteCentralSettings() {
  m_nSettingsWriteErrors = 0;
  if (DataFilePath.empty()) return;
  const std::string file = GetCentralSettingsPath();
  pv::SetPrivateProfileFileMode(file, kSettingsFileMode);
  WriteINIKeys(InFileForm(TableKeys(*this, CentralSettingKeys(), nullptr), file), file);
}

void CParvistoPDoc::WriteLocalSettings() {
  const std::string file = GetLocalSettingsPath();
  pv::SetPrivateProfileFileMode(file, kSettingsFileMode);
  std::vector<std::pair<std::string, std::string>> keys = {{"AudioPath", AudioPath}};
  for (auto& key : TableKeys(*this, LocalSettingKeys(), "AudioPath"))
    keys.push_back(std::move(key));
  if (!WriteINIKeys(InFileForm(std::move(keys), file), file)) {
    MessageBox(
        "You do not have sufficient access rights to amend settings within Parvisto\n\n"
        "Please refer to your IT Administrator",
        "Parvisto", MB_OK);
    return;
  }
  m_strWSID = FormatInt(WSID);
}

void CParvistoPDoc::SaveSettings(int nOnlyIfMissing) {
  if (nOnlyIfMissing == 0) {
    WriteCentralSettings();
  } else if (SchID > 0 && SchName != "Error") {
    if (!SettingsFileExists(GetCentralSettingsPath())) WriteCentralSettings();
  }
  WriteLocalSettings();
}

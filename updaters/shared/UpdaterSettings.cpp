/*
 * Reads the updaters' settings from two INI files and turns them into HTTP settings for downloads
 * and for service requests. The local file comes first, because its data path and school number
 * form the name of the central file, which holds the proxy, host and log-in keys. The filled
 * UpdaterSettings is then passed to DownloadAccess or ServiceAccess, which do no file reading of
 * their own.
 */
#include "updaters/shared/UpdaterSettings.h"

#include "core/PasswordScramble.h"
#include "core/SettingsPaths.h"
#include "platform/IniFile.h"

namespace {

constexpr const char* kSection = "SETTINGS";
// The offset of the password scramble when the file names none; the main program's own.
constexpr int kDefaultScrambleOffset = 23;

std::string Text(const std::string& file, const char* key, const std::string& def = "") {
  return pv::GetPrivateProfileString(kSection, key, def, file, 255);
}

int Int(const std::string& file, const char* key, int def) {
  return pv::GetPrivateProfileInt(kSection, key, def, file);
}

// The passwords are always stored scrambled once the main program has run, so they are
// unscrambled without a look at the key Enc.
std::string Password(const std::string& file, const char* key) {
  // The offset comes from the same file as the password, so each file can carry its own.
  return pv::UnscrambleText(Text(file, key), Int(file, "EncOffset", kDefaultScrambleOffset));
}

void SetProxyCredentials(const UpdaterSettings& s, HttpSettings& http) {
  // This does not look at the proxy mode, so a user name is also passed on with the system's proxy
  // (type 1). Type 0 or an empty user name leaves both fields untouched.
  if (s.ProxyType > 0 && !s.ProxyUN.empty()) {
    http.proxyUser = s.ProxyUN;
    http.proxyPassword = s.ProxyPW;
  }
}

}  // namespace

std::string UpdaterSettings::SchoolIdText(const std::string& none) const {
  return SchID > 0 ? std::to_string(SchID) : none;
}

namespace updatersettings {

std::string LocalFile(const std::string& programFolder) {
  return SettingsJoin(programFolder, "PVLocalSettings.INI");
}

// School id text "12" gives PVCentralSettings12.INI, and empty text gives PVCentralSettings.INI.
std::string CentralFile(const std::string& dataFilePath, const std::string& schoolIdText) {
  return SettingsJoin(SettingsJoin(dataFilePath, "Parvisto"),
                      "PVCentralSettings" + schoolIdText + ".INI");
}

void ReadLocal(const std::string& file, UpdaterSettings& s) {
  s.SchID = Int(file, "SchID", 0);
  s.DataFilePath = Text(file, "DataFilePath");
  s.LogFilePath = Text(file, "LogFilePath");
  s.WSID = Int(file, "WSID", 0);
  s.SIMSDOTNETDLL = Int(file, "SIMSDOTNETDLL", 0);
}

void ReadProxy(const std::string& file, UpdaterSettings& s) {
  s.ProxyAddress_sec = Text(file, "ProxyAddress_sec");
  s.ProxyPort_sec = Text(file, "ProxyPort_sec");
  s.ProxyAddress = Text(file, "ProxyAddress");
  s.ProxyPort = Text(file, "ProxyPort");
  s.ProxyUN = Text(file, "ProxyUN");
  s.ProxyPW = Password(file, "ProxyPW");
  s.ProxyType = Int(file, "ProxyType", 1);
}

void ReadService(const std::string& file, UpdaterSettings& s) {
  s.HTTPS = Int(file, "HTTPS", 1);
  // The current value serves as the default, so a missing key keeps the host already in the
  // struct.
  s.ServiceHost = Text(file, "ServiceHost", s.ServiceHost);
  s.WebHost = Text(file, "WebHost", s.WebHost);
  s.DigestHost = Text(file, "DigestHost", s.DigestHost);
  s.ServiceUN = Text(file, "ServiceUN");
  s.ServicePW = Password(file, "ServicePW");
}

UpdaterSettings ReadPVUpdate4Settings(const std::string& programFolder) {
  UpdaterSettings s;
  ReadLocal(LocalFile(programFolder), s);
  // This must follow ReadLocal: before it, DataFilePath is empty and SchID is 0, which would name
  // a different file.
  const std::string central = CentralFile(s.DataFilePath, s.SchoolIdText(""));
  ReadProxy(central, s);
  ReadService(central, s);
  return s;
}

HttpSettings DownloadAccess(const UpdaterSettings& s) {
  HttpSettings http;
  http.proxyMode = HttpProxyMode::System;
  // Only type 2 with an address names a proxy: "proxy" and "8080" become "proxy:8080". Types 0 and
  // 1 both stay with the system's settings here, whereas ServiceAccess connects directly for type
  // 0.
  if (s.ProxyType == 2 && !s.ProxyAddress.empty()) {
    http.proxyMode = HttpProxyMode::Named;
    http.proxy = s.ProxyAddress + ":" + s.ProxyPort;
  }
  SetProxyCredentials(s, http);
  http.connectTimeoutMs = 5000;
  return http;
}

HttpSettings ServiceAccess(const UpdaterSettings& s) {
  HttpSettings http;
  if (s.ProxyType == 0) {
    http.proxyMode = HttpProxyMode::Direct;
  } else if (s.ProxyType == 2 && !s.ProxyAddress.empty()) {
    // The request always goes over the secure link, so the secure pair names the proxy.
    http.proxyMode = HttpProxyMode::Named;
    http.proxy = s.ProxyAddress_sec + ":" + s.ProxyPort_sec;
  } else {
    http.proxyMode = HttpProxyMode::System;
  }
  SetProxyCredentials(s, http);
  http.user = s.ServiceUN;
  http.password = s.ServicePW;
  http.connectTimeoutMs = 5000;
  return http;
}

}  // namespace updatersettings

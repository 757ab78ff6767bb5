// What the update programs read of the settings files they share with the main program.
// They only ever read them.
#pragma once

#include <string>

#include "platform/HttpConnection.h"

struct UpdaterSettings {
  // Local file (or Settings.INI for PVUpdate3's Tavrel target)
  int SchID = 0;
  std::string DataFilePath;
  std::string LogFilePath;
  int WSID = 0;
  int SIMSDOTNETDLL = 0;
  // Central file
  std::string ProxyAddress_sec, ProxyPort_sec;
  std::string ProxyAddress, ProxyPort;
  std::string ProxyUN, ProxyPW;  // the password unscrambled
  int ProxyType = 1;
  int HTTPS = 1;
  // Hosts (each may carry ":port") and the service's HTTP log-in, as the main program
  // reads them from the central file.
  std::string ServiceHost = "services.parvisto.net";
  std::string WebHost = "www.parvisto.net";
  std::string DigestHost = "www.parvisto.net";
  std::string ServiceUN, ServicePW;  // the password unscrambled

  // "SchID" as decimal text, or `none` when it is 0 or less.
  std::string SchoolIdText(const std::string& none) const;
  std::string WorkstationIdText() const { return std::to_string(WSID); }
};

namespace updatersettings {

// `folder` + "\PVLocalSettings.INI" (the folder's own separator).
std::string LocalFile(const std::string& programFolder);
// DataFilePath + "\Parvisto\PVCentralSettings" + school id text + ".INI".
std::string CentralFile(const std::string& dataFilePath, const std::string& schoolIdText);

// SchID, DataFilePath, LogFilePath, WSID and SIMSDOTNETDLL.
void ReadLocal(const std::string& file, UpdaterSettings& settings);
// The proxy keys, with ProxyPW unscrambled by the file's own EncOffset.
void ReadProxy(const std::string& file, UpdaterSettings& settings);
// HTTPS, the hosts and the service log-in.
void ReadService(const std::string& file, UpdaterSettings& settings);

// What PVUpdate4 reads: the local file in the program folder, then the central file named
// by it (with no number in the name when SchID is 0). PVUpdate5 reads the same for the
// hosts and proxy of its digest check.
UpdaterSettings ReadPVUpdate4Settings(const std::string& programFolder);

// The proxy of a download from the web host: the named proxy when ProxyAddress is set,
// else the system's settings.
HttpSettings DownloadAccess(const UpdaterSettings& settings);
// The proxy of a request to the service over the secure link.
HttpSettings ServiceAccess(const UpdaterSettings& settings);

}  // namespace updatersettings

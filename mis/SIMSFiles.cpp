// The SIMS .net connect file.
#include "mis/SIMS.h"
#include "platform/FileLookup.h"

int IsConnectIniMissing(const std::string& folder) {
  return pv::FindFileNoCase(folder, "Connect.INI").empty() ? 1 : 0;
}

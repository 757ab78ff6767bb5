// The set-up's two file operations that the save dialogs and the program-folder query
// use without showing the wizard.
#include "config/NewInstall.h"
#include "platform/AppPaths.h"
#include "platform/FileLookup.h"

std::string CNewInstall::GetProgramFolder() { return pv::GetProgramFolder(); }

std::string CNewInstall::SearchFile(const std::string& folder, const std::string& fileName,
                                    const std::string& extension) {
  // As the system's path search does: the extension counts only for a name that has none.
  const size_t slash = fileName.find_last_of("/\\");
  const size_t dot = fileName.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return pv::FindFileNoCase(folder, hasExtension ? fileName : fileName + extension);
}

// The download loop that PVUpdate4 and PVUpdate3 run for one file: fetch it under one
// extension after the other (".doc", ".exe", ".zip"), ask when the user cancelled, and
// hand a download that arrived whole and checked to the installer.
#pragma once

#include <functional>
#include <string>

#include "platform/Prompter.h"
#include "updaters/shared/UpdaterNet.h"
#include "updaters/shared/UpdaterProgress.h"

struct UpdateLoopSteps {
  std::string programName;  // caption of the plain messages
  std::string shownName;    // the name the failure message gives
  std::string updateFolder;
  // True when the downloaded file (its name in the Update folder) may be installed.
  std::function<bool(const std::string& fileName)> verify;
  std::function<void()> install;
  std::function<void(const std::string&)> log;  // empty: no log
  // Extensions after which no other is tried ("" for PVUpdate3, ".dll" for PVUpdate4).
  std::string lastExtension;
};

// `extension` holds the first extension to try and, at the end, the last one tried.
void RunUpdateLoop(CUpdaterNet& net, IUpdaterProgress& progress, pv::IPrompter& prompter,
                   const std::string& baseName, std::string& extension,
                   const UpdateLoopSteps& steps);

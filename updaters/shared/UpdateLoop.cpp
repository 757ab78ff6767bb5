/*
 * Downloads one file under changing extensions until a copy passes its check and is installed, the
 * user confirms a cancel, or the choices run out. Each pass makes one DownloadFile call, then
 * either ends the loop or picks the extension for the next pass. The caller's extension string is
 * changed in place.
 */
#include "updaters/shared/UpdateLoop.h"

#include <map>

namespace {

constexpr const char* kCancelQuestion =
    "Update cancelled - It is important that the Parvisto software is kept up to date, are you "
    "sure you want to close?";

}  // namespace

void RunUpdateLoop(CUpdaterNet& net, IUpdaterProgress& progress, pv::IPrompter& prompter,
                   const std::string& baseName, std::string& extension,
                   const UpdateLoopSteps& steps) {
  std::map<std::string, int> downloads;  // per extension
  for (;;) {
    const std::string file = baseName + extension;
    ++downloads[extension];
    int result = net.DownloadFile(file, true, steps.updateFolder);
    // A download that fails its check counts as one that did not arrive.
    if (result == 200 && !steps.verify(file)) result = 0;
    if (result == 200) {
      steps.install();
      return;
    }
    bool again = false;
    if (progress.IsCanceling()) {
      if (prompter.MessageBox(kCancelQuestion, "Auto Update", MB_YESNO | MB_ICONWARNING) == IDYES) {
        if (steps.log) steps.log("Cancelling update");
        return;
      }
      // Overwriting the "Canceling" status clears the cancel; otherwise the next download would
      // stop at its first piece. The same extension is then tried again.
      progress.SetStatus("Downloading update");
      again = true;
    }
    bool failed = false;
    if (!again) {
      // An extension outside this chain that is not lastExtension stays as it is and is retried
      // until the count below stops it.
      if (extension == ".doc")
        extension = ".exe";
      else if (extension == ".exe")
        extension = ".zip";
      else if (extension == ".zip" ||
               (!steps.lastExtension.empty() && extension == steps.lastExtension))
        failed = true;
    }
    // No file is fetched more than three times under one extension.
    if (failed || downloads[extension] >= CUpdaterNet::kSends) {
      prompter.MessageBox("Auto update has not been able to download the update to " +
                              steps.shownName + "\nError code: " + net.HttpStatusText(),
                          steps.programName, MB_OK | MB_ICONWARNING);
      return;
    }
  }
}

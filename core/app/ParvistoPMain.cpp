// Entry point of the program.
#include "core/ui/ParvistoPApp.h"

wxIMPLEMENT_APP_NO_MAIN(CParvistoPApp);

// The entry point of wxIMPLEMENT_APP, keeping argv for the application, which overwrites
// the password in it once it has been read.
int main(int argc, char** argv) {
  wxDISABLE_DEBUG_SUPPORT();
  CParvistoPApp::KeepProcessArguments(argc, argv);
  return wxEntry(argc, argv);
}

// Entry point of the program.
#include "core/ui/ParvistoPApp.h"
#include "mis/MisComponents.h"
#include "testing/misstandins/MisStandIns.h"

wxIMPLEMENT_APP_NO_MAIN(CParvistoPApp);

// The entry point of wxIMPLEMENT_APP, keeping argv for the application, which overwrites
// the password in it once it has been read.
int main(int argc, char** argv) {
  wxDISABLE_DEBUG_SUPPORT();
  CParvistoPApp::KeepProcessArguments(argc, argv);
  // The MIS components need Windows; here the stand-ins serve the fixture school that the
  // setting MISFixture names.
  pv::SetMisComponentsFactory(&standin::MakeFixtureComponents);
  return wxEntry(argc, argv);
}

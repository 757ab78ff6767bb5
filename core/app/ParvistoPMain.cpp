// Entry point of the program.
#include <cstdlib>

#include "core/ui/ParvistoPApp.h"
#include "mis/MisComponents.h"
#include "platform/FileModes.h"
#include "testing/misstandins/MisStandIns.h"

wxIMPLEMENT_APP_NO_MAIN(CParvistoPApp);

// The entry point of wxIMPLEMENT_APP, keeping argv for the application, which overwrites
// the password in it once it has been read.
int main(int argc, char** argv) {
  wxDISABLE_DEBUG_SUPPORT();
  // Files in the school's shared folder are for the group of its workstations' users.
  pv::UseSharedFileModes();
  CParvistoPApp::KeepProcessArguments(argc, argv);
  // The program draws nothing through OpenGL, but GTK sets OpenGL up as it opens the
  // display, and on a machine without a graphics driver that loads the software
  // renderer, some 50 MB for nothing. A GDK_GL the user set is left as it is.
  setenv("GDK_GL", "disable", 0);
  // The MIS components need Windows; here the stand-ins serve the fixture school that the
  // setting MISFixture names.
  pv::SetMisComponentsFactory(&standin::MakeFixtureComponents);
  return wxEntry(argc, argv);
}

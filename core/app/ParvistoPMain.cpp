// Entry point of the program.
#include "core/ui/ParvistoPApp.h"

wxIMPLEMENT_APP(CParvistoPApp);

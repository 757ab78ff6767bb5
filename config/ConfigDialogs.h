// The configuration, set-up and administration dialogs that the document opens. Each is
// run modally with the document and leaves what the caller reads in its members. The
// log-in and proxy dialogs are windows of their own (config/ui/).
#pragma once

#include "config/BrowserDialog.h"
#include "config/EmergencyDlg.h"
#include "config/NewInstall.h"
#include "config/NewInstall2.h"
#include "config/SchoolDetails.h"
#include "config/SetupHelpDialogs.h"

// The windows of the set-up and administration dialogs, registered with the program's
// prompter under the names their models open them by: the interface type, the set-up
// form, the school confirmation, the SQL Server data source, the field help, the
// quick-start instructions, the no-sound warning, the emergency contact and the news.
#pragma once

#include <map>
#include <string>

#include <wx/dialog.h>

#include "platform/ui/WxPrompter.h"

class CParvistoPDoc;

void RegisterSetupDialogs(pv::CWxPrompter& prompter, CParvistoPDoc& doc);

// Builds one dialog's window by its name without running it (for the screenshots of the
// GUI tests); nullptr for an unknown name. `fields` as RunDialog hands them over.
wxDialog* CreateSetupDialogWindow(wxWindow* parent, CParvistoPDoc& doc, const std::string& name,
                                  std::map<std::string, std::string>& fields);

// The windows of the pupil and call dialogs, registered with the program's prompter under
// the names the document opens them by. Each shows its model (pupildialogs/) and hands
// the user's actions to it.
#pragma once

#include <map>
#include <string>

#include <wx/window.h>

#include "platform/ui/WxPrompter.h"

class CParvistoPDoc;

void RegisterPupilDialogs(pv::CWxPrompter& prompter, CParvistoPDoc& doc);

// Builds one dialog's window by its name without running it (for the screenshots of the
// GUI tests); nullptr for an unknown name. `fields` as RunDialog hands them over.
wxWindow* CreatePupilDialogWindow(wxWindow* parent, CParvistoPDoc& doc, const std::string& name,
                                  std::map<std::string, std::string>& fields);

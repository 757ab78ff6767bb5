// The dialogs that the call list's commands open and that no other window has registered
// yet, in their least form: the session choice of Change Session.
#pragma once

#include "platform/ui/WxPrompter.h"

// "CSelectSession": a list of the sessions; OK leaves the chosen one in "Session".
int RunSelectSession(wxWindow* parent, std::map<std::string, std::string>& fields);
void RegisterCallListDialogs(pv::CWxPrompter& prompter);

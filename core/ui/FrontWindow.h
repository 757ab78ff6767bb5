// The window in front of the program: the one a new box or dialog belongs to, so that the
// window manager stacks it above everything the program shows.
#pragma once

#include <wx/window.h>

// The newest shown dialog other than `skip` (a modal dialog, or the please-wait window),
// else `mainWindow`.
wxWindow* FrontWindow(wxWindow* mainWindow, const wxWindow* skip);

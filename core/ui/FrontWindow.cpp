#include "core/ui/FrontWindow.h"

#include <wx/dialog.h>
#include <wx/toplevel.h>

wxWindow* FrontWindow(wxWindow* mainWindow, const wxWindow* skip) {
  for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
    wxWindow* window = *it;
    if (window == skip || window->IsBeingDeleted() || !window->IsShown()) continue;
    if (wxDynamicCast(window, wxDialog)) return window;
  }
  return mainWindow;
}

// PVUpdate4's service-failure box: a title, the text, the offer of the knowledge-base
// page and Yes/No. Yes opens the page, waits five seconds and closes.
#pragma once

#include <map>
#include <string>

#include <wx/window.h>

namespace updateerrordlg {

// Runs the box from the fields "title", "text" and "link"; returns IDYES or IDNO.
int Run(wxWindow* parent, std::map<std::string, std::string>& fields);

}  // namespace updateerrordlg

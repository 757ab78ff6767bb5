#include "calllist/ui/CallListDialogs.h"

#include <wx/choicdlg.h>

int RunSelectSession(wxWindow* parent, std::map<std::string, std::string>& fields) {
  const wxString sessions[] = {"AM",       "PM",       "LATE AM",  "LATE PM", "LESSON 1",
                               "LESSON 2", "LESSON 3", "LESSON 4", "LESSON 5"};
  wxSingleChoiceDialog dialog(parent, "Session", "Select Session", 9, sessions);
  if (dialog.ShowModal() != wxID_OK) return IDCANCEL;
  fields["Session"] = dialog.GetStringSelection().ToStdString();
  return IDOK;
}

void RegisterCallListDialogs(pv::CWxPrompter& prompter) {
  prompter.RegisterDialog("CSelectSession", &RunSelectSession);
}

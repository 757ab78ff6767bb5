#include "core/ui/ParvistoPApp.h"

#include <wx/image.h>

#include "platform/ProfileStore.h"

bool CParvistoPApp::OnInit() {
  SetAppName("Parvisto");
  wxInitAllImageHandlers();

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(argv[i].ToStdString(wxConvUTF8));
  m_cmdInfo.ParseCommandLine(args);

  m_pDoc = std::make_unique<CParvistoPDoc>();
  m_pDoc->SetPrompter(&m_prompter);
  if (m_pDoc->LoadSettings(1) != 0) return false;
  m_pDoc->OpenLog();
  m_pDoc->WriteLog("Program starting");

  auto* frame = new wxFrame(nullptr, wxID_ANY, "ParvistoP", wxDefaultPosition, wxSize(1000, 700));
  m_prompter.SetParent(frame);
  frame->Show(true);
  SetTopWindow(frame);
  return true;
}

int CParvistoPApp::OnExit() {
  m_pDoc.reset();
  return wxApp::OnExit();
}

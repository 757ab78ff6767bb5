#include "core/ui/ParvistoPApp.h"

#include <wx/image.h>

#include "core/ui/MainFrame.h"
#include "core/ui/MessageBox.h"
#include "platform/ProfileStore.h"

bool CParvistoPApp::OnInit() {
  SetAppName("Parvisto");
  wxInitAllImageHandlers();

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(argv[i].ToStdString(wxConvUTF8));
  m_cmdInfo.ParseCommandLine(args);

  m_pDoc = std::make_unique<CParvistoPDoc>();
  m_pDoc->SetPrompter(&m_prompter);
  m_pDoc->SetWaitWindow(&m_waitWindow);
  m_prompter.RegisterDialog("CMessageBox", &CMessageBox::RunFromFields);
  if (m_pDoc->LoadSettings(1) != 0) return false;
  m_pDoc->OpenLog();
  m_pDoc->WriteLog("Program starting");

  auto* frame = new CMainFrame(*m_pDoc);
  m_prompter.SetParent(frame);
  frame->Show(true);
  SetTopWindow(frame);
  return true;
}

int CParvistoPApp::OnExit() {
  if (m_pDoc) m_pDoc->CloseWait();
  m_pDoc.reset();
  return wxApp::OnExit();
}

// The application object: prepares the process, reads the command line, runs the
// document's start-up and shows the main window.
#pragma once

#include <memory>

#include <wx/app.h>

#include "core/MyCommandLineInfo.h"
#include "core/ParvistoPDoc.h"
#include "core/ui/ScriptedPromptFile.h"
#include "core/ui/WxWaitWindow.h"
#include "platform/ui/WxPrompter.h"

class CMainFrame;

class CParvistoPApp : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;

  const CMyCommandLineInfo& CommandLine() const { return m_cmdInfo; }
  CParvistoPDoc* Document() { return m_pDoc.get(); }

 private:
  // The prompter the document talks to: the screen's, or the answers of the file named
  // by PV_SCRIPTED_PROMPTS.
  bool ChoosePrompter();
  void ConnectCommands(CMainFrame& frame);

  CMyCommandLineInfo m_cmdInfo;
  std::unique_ptr<CParvistoPDoc> m_pDoc;
  pv::CWxPrompter m_prompter;
  std::unique_ptr<CScriptedPromptFile> m_pScripted;
  CWxWaitWindow m_waitWindow;
};

wxDECLARE_APP(CParvistoPApp);

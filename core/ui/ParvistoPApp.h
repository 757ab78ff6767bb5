// The application object: prepares the process, reads the command line, runs the
// document's start-up and shows the main window.
#pragma once

#include <memory>

#include <wx/app.h>

#include "core/MyCommandLineInfo.h"
#include "core/ParvistoPDoc.h"
#include "core/ui/PageWindow.h"
#include "core/ui/ScriptedPromptFile.h"
#include "core/ui/WxWaitWindow.h"
#include "platform/ui/WxPrompter.h"

class CMainFrame;

class CParvistoPApp : public wxApp {
 public:
  bool Initialize(int& argc, wxChar** argv) override;
  bool OnInit() override;
  int OnExit() override;

  const CMyCommandLineInfo& CommandLine() const { return m_cmdInfo; }
  CParvistoPDoc* Document() { return m_pDoc.get(); }

  // The process's own argument vector, as main() received it, so the password can be
  // overwritten where /proc/<pid>/cmdline reads it.
  static void KeepProcessArguments(int argc, char** argv);

 private:
  // The prompter the document talks to: the screen's, or the answers of the file named
  // by PV_SCRIPTED_PROMPTS.
  bool ChoosePrompter();
  void ConnectCommands(CMainFrame& frame);
  // Overwrites the password in every argument vector that holds it: the process's, the
  // toolkit's wide copy and the application's argv.
  void HidePasswordArguments();

  CMyCommandLineInfo m_cmdInfo;
  // Before the document: it goes after the document that uses it.
  std::unique_ptr<CPageWindowOpener> m_pPages;
  std::unique_ptr<CParvistoPDoc> m_pDoc;
  pv::CWxPrompter m_prompter;
  std::unique_ptr<CScriptedPromptFile> m_pScripted;
  CWxWaitWindow m_waitWindow;
  // The toolkit's wide copy of the arguments, which it keeps until the program ends.
  int m_toolkitArgc = 0;
  wxChar** m_toolkitArgv = nullptr;
};

wxDECLARE_APP(CParvistoPApp);

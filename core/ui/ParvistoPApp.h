// The application object: prepares the process, reads the command line and creates the
// one document and its main window.
#pragma once

#include <memory>

#include <wx/app.h>

#include "core/MyCommandLineInfo.h"
#include "core/ParvistoPDoc.h"
#include "core/ui/WxWaitWindow.h"
#include "platform/ui/WxPrompter.h"

class CParvistoPApp : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;

  const CMyCommandLineInfo& CommandLine() const { return m_cmdInfo; }
  CParvistoPDoc* Document() { return m_pDoc.get(); }

 private:
  CMyCommandLineInfo m_cmdInfo;
  std::unique_ptr<CParvistoPDoc> m_pDoc;
  pv::CWxPrompter m_prompter;
  CWxWaitWindow m_waitWindow;
};

wxDECLARE_APP(CParvistoPApp);

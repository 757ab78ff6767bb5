// PVUpdate4: started by the main program (and its launchers) to bring the program files
// up to date; the first word of the command line is the launch flag.
#include "platform/ProcessRunner.h"
#include "updaters/pvupdate4/PVUpdate4App.h"
#include "updaters/pvupdate4/ui/UpdateErrorDlg.h"
#include "updaters/shared/ui/UpdaterApp.h"
#include "updaters/shared/ui/UpdaterWait.h"

class CPVUpdate4Program : public CUpdaterApp {
 protected:
  const char* ProgramName() const override { return "PVUpdate4"; }
  void RunJob(const std::vector<std::string>& args, pv::IPrompter& prompter) override {
    m_wxPrompter.RegisterDialog("UpdateErrorDlg", &updateerrordlg::Run);
    auto* wait = new CWait(CWait::kParvisto, true);
    m_wxPrompter.SetParent(wait);
    pv::CProcessRunner runner;
    {
      CPVUpdate4App app(*wait, prompter, runner);
      app.InitInstance(args);
    }
    m_wxPrompter.SetParent(nullptr);
    wait->Destroy();
  }
};

wxIMPLEMENT_APP(CPVUpdate4Program);

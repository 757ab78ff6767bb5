// PVUpdate3: started by the main program (parameter "ParvistoP") when the service
// announces a newer program, or for the Tavrel program by its name.
#include "updaters/pvupdate3/PVUpdate3App.h"
#include "updaters/shared/ui/UpdaterApp.h"
#include "updaters/shared/ui/UpdaterWait.h"

class CPVUpdate3Program : public CUpdaterApp {
 protected:
  const char* ProgramName() const override { return "PVUpdate3"; }
  void RunJob(const std::vector<std::string>& args, pv::IPrompter& prompter) override {
    auto* wait = new CWait(CWait::kParvisto, true);
    m_wxPrompter.SetParent(wait);
    {
      CPVUpdate3App app(*wait, prompter);
      app.InitInstance(args);
    }
    m_wxPrompter.SetParent(nullptr);
    wait->Destroy();
  }
};

wxIMPLEMENT_APP(CPVUpdate3Program);

// PVUpdate5: started by the main program as it closes with a new copy of itself waiting.
#include "updaters/pvupdate5/PVUpdate5Dlg.h"
#include "updaters/shared/ui/UpdaterApp.h"
#include "updaters/shared/ui/UpdaterWait.h"

class CPVUpdate5App : public CUpdaterApp {
 protected:
  const char* ProgramName() const override { return "PVUpdate5"; }
  void RunJob(const std::vector<std::string>&, pv::IPrompter& prompter) override {
    // No messages are pumped during the swap-in, so the window offers no Cancel.
    auto* wait = new CWait(CWait::kPVUpdate5, false);
    {
      CPVUpdate5Dlg dlg(*wait, prompter);
      dlg.SwapInUpdate();
    }
    wait->Destroy();
  }
};

wxIMPLEMENT_APP(CPVUpdate5App);

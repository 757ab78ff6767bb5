// Pages in the program's own window: with PagesInWindow set, a web address opens there and
// its page shows, whatever the user (the desktop's browser may refuse to run as root);
// other targets, and every target without the setting, go to the desktop's opener.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wx/frame.h>
#include <wx/image.h>

#include "core/ui/PageWindow.h"
#include "platform/ProcessRunner.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/controls/WxTestEnv.h"
#include "tests/core/DocFixture.h"

namespace {

using pv::testing::SimProcess;

// The frames of ours that are shown.
int ShownFrames() {
  int shown = 0;
  for (wxWindow* window : wxTopLevelWindows) shown += window->IsShown();
  return shown;
}

TEST(PageWindow, AWebPageOpensInTheProgramsOwnWindowWithItsContent) {
  SimProcess::ExportCaFile();
  SimProcess sim;
  ASSERT_TRUE(sim.Start());
  DocFixture f;
  CParvistoPDoc& doc = f.Doc();
  const std::string page =
      "https://" + sim.HostPort() + "/redesign2/help/text-messages-in.cfm?schoolid=1234&password=";
  const struct Case {
    int setting;
    std::string target;
    bool inWindow;
  } cases[] = {{0, page, false}, {1, "mailto:office@demo-school.example", false}, {1, page, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " with PagesInWindow=" + std::to_string(c.setting));
    doc.PagesInWindow = c.setting;
    pv::CRecordingProcessRunner runner;
    runner.SetSearchResult("xdg-open", "/usr/bin/xdg-open");
    runner.PushOutcome(pv::kRunTimedOut);
    CPageWindowOpener opener(doc, &runner);
    const int before = ShownFrames();
    EXPECT_TRUE(opener.Open(c.target)) << opener.Problem();
    EXPECT_EQ(c.inWindow ? 0u : 1u, runner.Calls().size());
    EXPECT_EQ(before + (c.inWindow ? 1 : 0), ShownFrames());
    if (!c.inWindow) continue;
    wxFrame* shown = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
      if (window->IsShown()) shown = dynamic_cast<wxFrame*>(window);
    ASSERT_NE(nullptr, shown);
    // The help page's title names the window once it has loaded, and its text is drawn.
    ASSERT_TRUE(RunEventLoopUntil([&] { return shown->GetTitle().StartsWith("Parvisto help"); }))
        << shown->GetTitle();
    RunEventLoopFor(500);
    ASSERT_TRUE(SaveScreenshot(shown, "page_window.png"));
    const char* dir = std::getenv("PV_BINARY_DIR");
    wxImage picture(std::string(dir ? dir : ".") + "/page_window.png", wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(picture.IsOk());
    // A page of text: dark letters on its light ground, in many places.
    int dark = 0;
    for (int y = 0; y < picture.GetHeight(); y += 2)
      for (int x = 0; x < picture.GetWidth(); x += 2)
        dark += picture.GetRed(x, y) + picture.GetGreen(x, y) + picture.GetBlue(x, y) < 200;
    EXPECT_LT(500, dark);
    shown->Destroy();
    RunEventLoopFor(50);
  }
}

}  // namespace

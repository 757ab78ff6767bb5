// Text Messages In at start-up, under the real main window shown by a window manager at the
// main window's size on screens of 800x480, 1024x768, 1280x1024, 1400x1000 and 1920x1080: it
// opens beside the work, so that the menus, the toolbar and the call list's headings stay in
// view and the list keeps the keys; it opens again where the office put it. The test has a
// display of its own (PV_OWN_SCREEN), as it runs a window manager there.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "core/ui/MainFrame.h"
#include "platform/ProfileStore.h"
#include "reports/ui/TextMessageWnds.h"
#include "tests/controls/WxTestEnv.h"
#include "tests/reports/ReportsFixture.h"

namespace {

CUnallocatedSMSWnd* ShownTextsWindow() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* texts = dynamic_cast<CUnallocatedSMSWnd*>(window))
      if (texts->IsShown() && !texts->IsBeingDeleted()) return texts;
  return nullptr;
}

std::string Text(const wxRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

bool WindowManagerRunning() { return std::system("wmctrl -m >/dev/null 2>&1") == 0; }

class TextsAtStartTest : public ReportsFixture {
 protected:
  void SetUp() override {
    ReportsFixture::SetUp();
    if (HasFatalFailure()) return;
    setenv("PV_PROFILE_FILE", Prog("profile.ini").c_str(), 1);
    m_wm = fork();
    ASSERT_GE(m_wm, 0);
    if (m_wm == 0) {
      if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
        _exit(126);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!WindowManagerRunning() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(WindowManagerRunning())
        << "openbox and wmctrl are needed (scripts/install-deps.sh)";
  }
  void TearDown() override {
    if (m_wm > 0) {
      kill(m_wm, SIGTERM);
      waitpid(m_wm, nullptr, 0);
    }
    unsetenv("PV_PROFILE_FILE");
    ReportsFixture::TearDown();
  }

  // The main window at the size the program gives it on a screen `width` x `height`, shown
  // and the texts window opened at once, as the start-up does; waits until the window
  // manager has shown both and both stand still.
  CUnallocatedSMSWnd* Start(int width, int height, CMainFrame** made) {
    auto* frame = new CMainFrame(Doc());
    *made = frame;
    frame->SetSize(0, 0, width, height - 50);
    frame->Show();
    if (wxWindow* list = frame->CallList()) list->SetFocus();
    EXPECT_EQ(IDOK, CUnallocatedSMSWnd::Run(frame, Doc(), 1));
    CUnallocatedSMSWnd* texts = ShownTextsWindow();
    if (texts == nullptr) return nullptr;
    EXPECT_FALSE(texts->IsModal());
    wxRect last, lastFrame;
    int still = 0;
    RunEventLoopUntil([&] {
      const wxRect now = texts->GetScreenRect();
      const wxRect frameNow = frame->GetScreenRect();
      still = now == last && frameNow == lastFrame && texts->IsShownOnScreen() &&
                      frame->IsShownOnScreen()
                  ? still + 1
                  : 0;
      last = now;
      lastFrame = frameNow;
      return still >= 50;  // a second
    });
    return texts;
  }
  // What must stay in view, on screen: the menu bar, the toolbar, the list's headings.
  static std::vector<std::pair<std::string, wxRect>> KeptInView(CMainFrame& frame) {
    auto* list = dynamic_cast<wxListCtrl*>(frame.CallList());
    // The list's inner window at its top that is not its lines: its headings.
    wxRect headings;
    const wxRect whole = list->GetScreenRect();
    for (wxWindow* child : list->GetChildren())
      if (child->GetScreenRect().y == whole.y && child->GetScreenRect().height < whole.height / 2)
        headings = child->GetScreenRect();
    return {{"menu bar", frame.GetMenuBar()->GetScreenRect()},
            {"toolbar", frame.GetToolBar()->GetScreenRect()},
            {"column headings", headings}};
  }
  static void Close(CUnallocatedSMSWnd* texts) {
    wxCommandEvent close(wxEVT_BUTTON, wxID_OK);
    close.SetEventObject(texts->FindWindow(wxID_OK));
    texts->GetEventHandler()->ProcessEvent(close);
    RunEventLoopFor(100);
  }
  // The office drags it over the left of the list's lower half, `in` pixels from the
  // list's edge; where it was put.
  static wxPoint PutOverTheList(CMainFrame& frame, CUnallocatedSMSWnd* texts, int in) {
    const wxRect lines = frame.CallList()->GetScreenRect();
    const wxPoint put(lines.x + in, lines.y + lines.height / 2);
    texts->Move(put);
    RunEventLoopUntil([&] { return texts->GetPosition() == put; });
    return put;
  }
  // The texts window closed by its OK, then the main window.
  static void CloseBoth(CUnallocatedSMSWnd* texts, CMainFrame* frame) {
    Close(texts);
    frame->Close(true);
    RunEventLoopFor(100);
  }

  pid_t m_wm = -1;
};

TEST_F(TextsAtStartTest, AtEachScreenSizeTheMenusToolbarAndHeadingsStayInViewAndTheKeys) {
  // On a screen too short for the window below the list's headings (a small panel at a
  // front desk) it keeps below them, at the foot of the list, and may reach past the main
  // window's foot rather than cover them.
  const struct {
    int width, height;
    bool whole;  // it fits inside the main window
  } screens[] = {{1024, 768, true}, {1280, 1024, true}, {1400, 1000, true}, {800, 480, false}};
  for (const auto& screen : screens) {
    const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    SCOPED_TRACE(size);
    CMainFrame* frame = nullptr;
    CUnallocatedSMSWnd* texts = Start(screen.width, screen.height, &frame);
    ASSERT_NE(nullptr, texts);
    const wxRect placed = texts->GetScreenRect();
    ASSERT_TRUE(SaveScreenshot(frame, "texts_at_start_" + size + ".png"));
    for (const auto& [what, rect] : KeptInView(*frame)) {
      ASSERT_FALSE(rect.IsEmpty()) << what;
      EXPECT_FALSE(placed.Intersects(rect))
          << "the texts window " << Text(placed) << " covers the " << what << " " << Text(rect);
    }
    if (screen.whole) {
      EXPECT_TRUE(frame->GetScreenRect().Contains(placed))
          << Text(placed) << " in " << Text(frame->GetScreenRect());
    } else {
      EXPECT_TRUE(frame->GetScreenRect().Contains(placed.GetTopLeft()))
          << Text(placed) << " in " << Text(frame->GetScreenRect());
    }
    // The list keeps the keys.
    wxWindow* list = frame->CallList();
    wxWindow* focus = wxWindow::FindFocus();
    EXPECT_TRUE(focus == list || list->IsDescendant(focus));
    Close(texts);
    EXPECT_EQ(nullptr, ShownTextsWindow());
    frame->Close(true);
    RunEventLoopFor(100);
  }
}

TEST_F(TextsAtStartTest, ItOpensWhereTheOfficePutItUnlessThatCoversTheWork) {
  CMainFrame* frame = nullptr;
  CUnallocatedSMSWnd* texts = Start(1280, 1024, &frame);
  ASSERT_NE(nullptr, texts);
  const wxPoint put = PutOverTheList(*frame, texts, 20);
  CloseBoth(texts, frame);

  texts = Start(1280, 1024, &frame);
  ASSERT_NE(nullptr, texts);
  EXPECT_EQ(put, texts->GetPosition());
  // Over the toolbar: the next start puts it in its own place again.
  const wxRect bar = frame->GetToolBar()->GetScreenRect();
  texts->Move(bar.x + 200, bar.y);
  RunEventLoopUntil([&] { return texts->GetPosition().y == bar.y; });
  CloseBoth(texts, frame);

  texts = Start(1280, 1024, &frame);
  ASSERT_NE(nullptr, texts);
  for (const auto& [what, rect] : KeptInView(*frame))
    EXPECT_FALSE(texts->GetScreenRect().Intersects(rect)) << what;
  CloseBoth(texts, frame);
}

// The office moves it and closes the program with it still open: the main window takes it
// with it, and the next start opens it where the office put it.
TEST_F(TextsAtStartTest, ItOpensWhereTheOfficePutItAfterTheProgramClosedAroundIt) {
  CMainFrame* frame = nullptr;
  CUnallocatedSMSWnd* texts = Start(1280, 1024, &frame);
  ASSERT_NE(nullptr, texts);
  const wxPoint put = PutOverTheList(*frame, texts, 40);
  frame->Close(true);
  // The main window goes as the program's idle time deletes it, and its windows with it.
  EXPECT_TRUE(RunEventLoopUntil([] {
    wxTheApp->ProcessIdle();
    return ShownTextsWindow() == nullptr;
  }));

  texts = Start(1280, 1024, &frame);
  ASSERT_NE(nullptr, texts);
  EXPECT_EQ(put, texts->GetPosition());
  CloseBoth(texts, frame);
}

// A place kept beside the main window of another screen, or one off this screen, is not
// the office's place here: it opens beside the work as on a first start.
TEST_F(TextsAtStartTest, APlaceKeptOnAnotherScreenOrOffThisOneIsNotUsed) {
  struct Case {
    const char* what;
    wxSize keptOn;   // the screen the place was kept on
    wxPoint offset;  // from the main window's corner; 0,0 for the office's own drag
  } const cases[] = {
      {"kept at 1280x1024, shown at 1920x1080", {1280, 1024}, {0, 0}},
      {"off this screen", {1920, 1080}, {2400, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMainFrame* frame = nullptr;
    CUnallocatedSMSWnd* texts = Start(c.keptOn.x, c.keptOn.y, &frame);
    ASSERT_NE(nullptr, texts);
    if (c.offset == wxPoint(0, 0)) {
      PutOverTheList(*frame, texts, 20);
      CloseBoth(texts, frame);
    } else {
      const wxSize size = frame->GetSize();
      CloseBoth(texts, frame);
      pv::WriteProfileInt("Settings", "TextMessagesInLeft", c.offset.x);
      pv::WriteProfileInt("Settings", "TextMessagesInTop", c.offset.y);
      pv::WriteProfileInt("Settings", "TextMessagesInFrameWidth", size.x);
      pv::WriteProfileInt("Settings", "TextMessagesInFrameHeight", size.y);
    }
    RunEventLoopFor(100);
    if (c.offset != wxPoint(0, 0)) {
      ASSERT_EQ(c.offset.x, pv::GetProfileInt("Settings", "TextMessagesInLeft", 0));
    }
    texts = Start(1920, 1080, &frame);
    ASSERT_NE(nullptr, texts);
    const wxRect placed = texts->GetScreenRect();
    const wxRect lines = frame->CallList()->GetScreenRect();
    ASSERT_TRUE(SaveScreenshot(frame, std::string("texts_at_start_1920x1080_") +
                                          (c.offset == wxPoint(0, 0) ? "kept" : "off") + ".png"));
    // Beside the work: at the right of the list's lines, on the screen.
    EXPECT_GT(placed.x, lines.x + lines.width / 2) << Text(placed) << " over " << Text(lines);
    EXPECT_TRUE(wxRect(0, 0, 1920, 1080).Contains(placed)) << Text(placed);
    for (const auto& [what, rect] : KeptInView(*frame))
      EXPECT_FALSE(placed.Intersects(rect)) << what;
    CloseBoth(texts, frame);
  }
}

}  // namespace

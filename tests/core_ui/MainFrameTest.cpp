#include <set>
#include <vector>

#include <wx/arrstr.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include "core/ErrorMessages.h"
#include "core/ui/MainFrame.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Wait.h"
#include "core/ui/WxWaitWindow.h"
#include "platform/Opener.h"
#include "platform/ui/WxPrompter.h"
#include "tests/controls/WxTestEnv.h"
#include "tests/core/DocFixture.h"
// After the test framework and wxWidgets: Xlib's macros would rename their words.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

class MainFrameTest : public ::testing::Test {
 protected:
  MainFrameTest() {
    doc.SetOpener(&opener);
    doc.m_strTavrelHost = "tv.example";
    doc.m_strSolvaneHost = "sv.example";
    doc.ShowPV = 0;
    doc.UserAccounts = 1;
    doc.m_strUserName = "admin";
    frame = new CMainFrame(doc);
    frame->Show();
  }
  ~MainFrameTest() override {
    frame->Close(true);
    RunEventLoopFor(20);
  }
  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, CMainFrame::ToWxId(id));
    frame->GetEventHandler()->ProcessEvent(event);
  }
  DocFixture fix;
  CParvistoPDoc& doc = fix.Doc();
  pv::CRecordingOpener opener;
  CMainFrame* frame;
};

TEST_F(MainFrameTest, ToolbarButtonsAndViewModeList) {
  CMyTB* bar = frame->ToolBar();
  ASSERT_NE(nullptr, bar);
  for (const ToolbarButton& button : ToolbarButtons()) {
    const wxToolBarToolBase* tool = bar->FindById(CMainFrame::ToWxId(button.id));
    ASSERT_NE(nullptr, tool) << button.text;
    EXPECT_EQ(wxString(button.text), tool->GetLabel());
  }
  // The search commands' prompts reach the status bar from the menu and the toolbar.
  struct Prompt {
    int id;
    const char* text;
  } const prompts[] = {
      {ID_GET_ABSENT, "Get absent students from your Management Information System"},
      {ID_GET_LATE, "Get Late Students from your Management Information System"},
      {ID_SELECT_STUDENTS, "Manually select students"},
      {ID_RECHECK_CONTACTS, "Re-check/Update parent contacts"},
      {ID_NEWS_UPDATES, "Read messages sent from Parvisto Support"}};
  for (const Prompt& p : prompts) {
    SCOPED_TRACE(p.text);
    EXPECT_EQ(wxString(p.text), frame->GetMenuBar()->GetHelpString(CMainFrame::ToWxId(p.id)));
    // The menu entry under the pointer puts its prompt in the status bar.
    wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, CMainFrame::ToWxId(p.id));
    highlight.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(highlight);
    EXPECT_EQ(wxString(p.text), frame->GetStatusBar()->GetStatusText(0));
    if (const wxToolBarToolBase* tool = bar->FindById(CMainFrame::ToWxId(p.id))) {
      EXPECT_EQ(wxString(p.text), tool->GetLongHelp());
    }
  }
  wxChoice* combo = bar->ViewModeCombo();
  ASSERT_NE(nullptr, combo);
  EXPECT_EQ(ID_VIEW_MODE_COMBO, combo->GetId());
  ASSERT_EQ(3u, combo->GetCount());
  EXPECT_EQ("Last Day Used", combo->GetString(1));
  EXPECT_EQ(0, combo->GetSelection());
  EXPECT_EQ("Parvisto", frame->GetTitle());
}

TEST_F(MainFrameTest, StatusPanesFollowTheDocument) {
  wxStatusBar* status = frame->GetStatusBar();
  ASSERT_NE(nullptr, status);
  ASSERT_EQ(4, status->GetFieldsCount());
  doc.SchName = "Hill Top School";
  doc.m_nReadyToCall = 3;
  doc.m_nListedPupils = 12;
  frame->IdlePass();
  EXPECT_EQ("Hill Top School", status->GetStatusText(1));
  EXPECT_EQ("RTC: 3 ", status->GetStatusText(2));
  EXPECT_EQ("Count: 12 ", status->GetStatusText(3));
}

TEST_F(MainFrameTest, SplitterPanesAndSideBarToggle) {
  wxSplitterWindow* splitter = frame->Splitter();
  ASSERT_TRUE(splitter->IsSplit());
  EXPECT_EQ(frame->QuickLaunch(), splitter->GetWindow1());
  EXPECT_EQ(frame->CallList(), splitter->GetWindow2());
  auto* list = dynamic_cast<wxListCtrl*>(frame->CallList());
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(19, list->GetColumnCount());
  EXPECT_EQ(0, list->GetItemCount());

  frame->QuickLaunch()->List()->SetFocus();
  frame->ToggleSideBar();
  EXPECT_FALSE(splitter->IsSplit());
  EXPECT_FALSE(frame->QuickLaunch()->IsShown());
  frame->ToggleSideBar();
  ASSERT_TRUE(splitter->IsSplit());
  EXPECT_EQ(frame->QuickLaunch(), splitter->GetWindow1());  // back on the left
}

TEST_F(MainFrameTest, QuickLaunchItemsOpenTheirPages) {
  CSplitterWndTestView6* pane = frame->QuickLaunch();
  ASSERT_EQ(2, pane->List()->GetItemCount());
  EXPECT_EQ("Tavrel", pane->List()->GetItemText(0));
  EXPECT_EQ("Solvane", pane->List()->GetItemText(1));
  pane->ClickItem(1);
  ASSERT_EQ(1u, opener.Targets().size());
  EXPECT_EQ("https://sv.example/login.cfm", opener.Targets()[0]);

  doc.ShowPV = 1;
  doc.RefreshQuickLaunch();  // through the document, as the display settings do
  ASSERT_EQ(3, pane->List()->GetItemCount());
  pane->ClickItem(0);  // Parvisto opens nothing
  EXPECT_EQ(1u, opener.Targets().size());
}

// Each product's name shows whole in the narrow pane, under or beside its icon.
TEST_F(MainFrameTest, QuickLaunchNamesAreShownWhole) {
  doc.ShowPV = 1;
  doc.RefreshQuickLaunch();
  frame->SetSize(1280, 974);
  RunEventLoopFor(200);
  wxListCtrl* list = frame->QuickLaunch()->List();
  ASSERT_EQ(3, list->GetItemCount());
  const int room = list->GetClientSize().x;
  wxClientDC dc(list);
  dc.SetFont(list->GetFont());
  for (long i = 0; i < list->GetItemCount(); ++i) {
    const wxString name = list->GetItemText(i);
    SCOPED_TRACE(name.utf8_string());
    wxRect item;
    ASSERT_TRUE(list->GetItemRect(i, item, wxLIST_RECT_BOUNDS));
    // Beside its icon in a list of lines, the name and the icon share the column; in a
    // list of icons the name has the item's width below its icon.
    const int text = dc.GetTextExtent(name).x;
    constexpr int kIcon = 48, kPadding = 8;
    if (list->InReportView())
      EXPECT_GE(list->GetColumnWidth(0), kIcon + kPadding + text);
    else
      EXPECT_GE(item.width, text);
    EXPECT_GE(item.x, 0);
    EXPECT_LE(item.GetRight(), room);
  }
}

TEST_F(MainFrameTest, CommandsGreyedAndViewModes) {
  EXPECT_FALSE(frame->IsCommandAvailable(ID_GET_ABSENT));  // nobody handles it yet
  int absent = 0;
  frame->SetCommandHandler(ID_GET_ABSENT, [&] { ++absent; });
  EXPECT_TRUE(frame->IsCommandAvailable(ID_GET_ABSENT));
  Command(ID_GET_ABSENT);
  EXPECT_EQ(1, absent);
  doc.m_bBusy = 1;
  EXPECT_FALSE(frame->IsCommandAvailable(ID_GET_ABSENT));
  Command(ID_GET_ABSENT);
  EXPECT_EQ(1, absent);
  doc.m_bBusy = 0;

  Command(ID_VIEW_LAST_DAY_USED);
  EXPECT_EQ(kModePreviousDay, doc.m_nDisplayMode);
  EXPECT_EQ(1, frame->ToolBar()->ViewModeCombo()->GetSelection());
  Command(ID_VIEW_CURRENT_REPORT);
  EXPECT_EQ(kModeAbsenceReport, doc.m_nDisplayMode);
  frame->SetReportProbe([] { return std::make_pair(false, 11); });
  frame->SelectViewMode(2);
  EXPECT_EQ(kModePersistentReport, doc.m_nDisplayMode);
  doc.SetViewModeCombo(0);
  EXPECT_EQ(0, frame->ToolBar()->ViewModeCombo()->GetSelection());
  EXPECT_EQ(kModePersistentReport, doc.m_nDisplayMode);  // selecting the entry does not act

  EXPECT_EQ(3, CMainFrame::FindMenuItem(frame->GetMenuBar()->GetMenu(0), "Get Late Students"));
  EXPECT_EQ(-1, CMainFrame::FindMenuItem(frame->GetMenuBar()->GetMenu(0), "get late students"));
}

TEST_F(MainFrameTest, AdministratorMenuGoesForOtherUsers) {
  wxMenuBar* bar = frame->GetMenuBar();
  // While the start-up runs the window is hidden and the settings not yet read: the
  // menu stays until the window is shown.
  frame->Hide();
  doc.UserAccounts = 0;
  frame->IdlePass();
  EXPECT_EQ(5u, bar->GetMenuCount());
  frame->Show();
  doc.UserAccounts = 1;
  doc.m_strUserName = "Admin";
  frame->IdlePass();
  EXPECT_EQ(5u, bar->GetMenuCount());
  doc.m_strUserName = "jsmith";
  frame->IdlePass();
  ASSERT_EQ(4u, bar->GetMenuCount());
  EXPECT_EQ("&Help", bar->GetMenuLabel(3));
  frame->IdlePass();  // nothing more goes
  EXPECT_EQ(4u, bar->GetMenuCount());
}

TEST_F(MainFrameTest, RemoteAssistanceShowsNoticeThenOpensDownload) {
  fix.Prompter().Push(IDOK);
  Command(ID_REMOTE_ASSISTANCE_TEAMVIEWER);
  ASSERT_EQ(1u, fix.Prompter().Calls().size());
  EXPECT_EQ(kRemoteAssistanceNotice, fix.Prompter().Calls()[0].text);
  ASSERT_EQ(1u, opener.Targets().size());
  EXPECT_EQ(RemoteSupportDownloadPage(doc), opener.Targets()[0]);
  EXPECT_TRUE(doc.PumpMessages());
}

TEST_F(MainFrameTest, CloseDuringALongOperationStopsItFirst) {
  wxTheApp->CallAfter([this] { frame->Close(); });
  int pumps = 0;
  while (pumps < 100 && doc.PumpMessages()) ++pumps;
  EXPECT_LT(pumps, 100);                 // the operation was told to stop
  EXPECT_EQ(frame, doc.GetMainFrame());  // the window waits for it to return
  EXPECT_EQ(0, doc.PumpMessages());
}

TEST(PleaseWaitWindow, ShowsProgressCancelAndCloses) {
  DocFixture fix;
  CParvistoPDoc& doc = fix.Doc();
  CWxWaitWindow host;
  doc.SetWaitWindow(&host);

  doc.ShowWait("Getting Student Data", false, false);
  CWait* wait = host.Window();
  ASSERT_NE(nullptr, wait);
  EXPECT_TRUE(wait->IsShown());
  EXPECT_EQ("Please Wait", wait->GetTitle());
  EXPECT_EQ("Getting Student Data", wait->m_pLine1->GetLabel());
  EXPECT_FALSE(wait->m_pProgress->IsShown());
  EXPECT_FALSE(wait->m_pCancel->IsShown());
  EXPECT_TRUE(wait->m_pPicture->IsPlaying());

  doc.ShowWait("Fetching last absences", true, true);
  EXPECT_EQ(wait, host.Window());
  EXPECT_TRUE(wait->m_pProgress->IsShown());
  EXPECT_TRUE(wait->m_pCancel->IsShown());
  doc.SetWaitRange(40, 0);
  doc.SetWaitPos(10);
  EXPECT_EQ(40, wait->m_pProgress->GetRange());
  EXPECT_EQ(10, wait->m_pProgress->GetValue());
  doc.UpdateWait("Validating data", false, false, "Row 10");
  EXPECT_FALSE(wait->m_pProgress->IsShown());
  EXPECT_TRUE(wait->m_pCancel->IsShown());
  EXPECT_EQ("Row 10", wait->m_pLine2->GetLabel());

  EXPECT_EQ(0, doc.IsWaitCancelled());
  wxCommandEvent cancel(wxEVT_BUTTON, CWait::IDC_CANCEL);
  wait->GetEventHandler()->ProcessEvent(cancel);
  EXPECT_EQ(1, doc.IsWaitCancelled());
  wait->Close();  // a close request only sets the flag
  EXPECT_EQ(wait, host.Window());
  EXPECT_TRUE(wait->IsShown());
  EXPECT_EQ(1, doc.IsWaitCancelled());

  doc.CloseWait();
  EXPECT_EQ(nullptr, host.Window());
  RunEventLoopFor(20);
  doc.ShowWait("Again");
  ASSERT_NE(nullptr, host.Window());
  EXPECT_EQ(0, doc.IsWaitCancelled());
  EXPECT_FALSE(host.Window()->m_pCancel->IsShown());
  doc.CloseWait();
  RunEventLoopFor(20);
}

// What the window shows on the screen, read from the display server as a person sees it.
std::vector<unsigned long> OnScreen(const wxWindow* window) {
  const wxRect rect = window->GetScreenRect();
  std::vector<unsigned long> pixels;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return pixels;
  if (XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y,
                                static_cast<unsigned>(rect.width),
                                static_cast<unsigned>(rect.height), AllPlanes, ZPixmap)) {
    for (int y = 0; y < rect.height; ++y)
      for (int x = 0; x < rect.width; ++x) pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return pixels;
}

// While an operation lets the event loop run now and then, each new status line reaches
// the screen through it; once the operation stops letting it run (a long step that
// reports as it goes), a new line is painted at once.
TEST(PleaseWaitWindow, ItsLinesReachTheScreen) {
  DocFixture fix;
  CParvistoPDoc& doc = fix.Doc();
  CWxWaitWindow host;
  doc.SetWaitWindow(&host);
  doc.ShowWait("Getting Last Called Info", true, true);
  CWait* wait = host.Window();
  ASSERT_NE(nullptr, wait);
  ASSERT_TRUE(RunEventLoopUntil([&] {
    const std::vector<unsigned long> line = OnScreen(wait->m_pLine1);
    // Text in it: more colours than a blank or an unpainted stretch of the screen.
    return std::set<unsigned long>(line.begin(), line.end()).size() > 2;
  })) << "the window was never painted";

  // The requests' steps, one after the other, as the lookup's loop shows them.
  const char* const steps[] = {"Sending request", "Response received", "Sending request"};
  std::vector<std::vector<unsigned long>> shown;
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    const std::vector<unsigned long> before = OnScreen(wait->m_pLine2);
    doc.SetWaitStatusLine(step);
    EXPECT_TRUE(RunEventLoopUntil([&] { return before != OnScreen(wait->m_pLine2); }))
        << "the new status line did not reach the screen";
    RunEventLoopFor(100);
    shown.push_back(OnScreen(wait->m_pLine2));
  }
  EXPECT_NE(shown[0], shown[1]);
  EXPECT_EQ(shown[0], shown[2]);

  // The event loop no longer runs.
  wxMilliSleep(1000);
  doc.SetWaitStatusLine("Response received");
  EXPECT_EQ(shown[1], OnScreen(wait->m_pLine2)) << "the line waited for the event loop";
  doc.CloseWait();
  RunEventLoopFor(20);
}

// A line longer than the window is wrapped into rows that each fit it and that the
// window holds, every word kept; a short line stays one row, and a line given again gets
// the rows it got before.
TEST(PleaseWaitWindow, EveryLineFitsItsWindow) {
  DocFixture fix;
  CParvistoPDoc& doc = fix.Doc();
  CWxWaitWindow host;
  doc.SetWaitWindow(&host);
  struct Case {
    const char* first;
    const char* second;
  } cases[] = {
      {"Setting up system",
       "Waiting for the database: another workstation or program is using it (125 s)"},
      {"Connecting - please wait..", "Waiting for the database: Workstation 12 is using it (9 s)"},
      {"Adding calls - Do not close Parvisto Remaining : 1250", "Response received"},
      {"Getting Last Called Info", ""},
      // Given again: the rows they were wrapped into the first time.
      {"Adding calls - Do not close Parvisto Remaining : 1250",
       "Waiting for the database: another workstation or program is using it (125 s)"},
  };
  doc.ShowWait("Setting up system", true, true);
  CWait* wait = host.Window();
  ASSERT_NE(nullptr, wait);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    doc.UpdateWait(c.first, true, true, c.second);
    RunEventLoopFor(20);
    const std::pair<wxGenericStaticText*, wxString> lines[] = {{wait->m_pLine1, c.first},
                                                               {wait->m_pLine2, c.second}};
    for (const auto& line : lines) {
      const wxRect place = line.first->GetRect();
      EXPECT_TRUE(wxRect(wait->GetClientSize()).Contains(place)) << line.second;
      const wxArrayString rows = wxSplit(line.first->GetLabel(), '\n', '\0');
      EXPECT_LE(static_cast<int>(rows.size()) * line.first->GetCharHeight(), place.height)
          << line.second;
      for (const wxString& row : rows)
        EXPECT_LE(line.first->GetTextExtent(row).GetWidth(), place.width) << row;
      EXPECT_EQ(line.second, wxJoin(rows, ' ', '\0'));
    }
  }
  doc.CloseWait();
  RunEventLoopFor(20);
}

// At the start, before the main window shows, the please-wait windows are the only ones
// on the screen: a closed one leaves it at once, not at the next idle pass, under the
// next one.
TEST(PleaseWaitWindow, AClosedWindowLeavesTheScreenAtOnce) {
  DocFixture fix;
  CParvistoPDoc& doc = fix.Doc();
  CWxWaitWindow host;
  doc.SetWaitWindow(&host);
  wxTheApp->ProcessIdle();  // windows closed before are gone
  for (const wxWindow* window : wxTopLevelWindows) ASSERT_FALSE(window->IsShown());
  doc.ShowWait("Reading settings", false, false);
  const wxWeakRef<CWait> first = host.Window();
  ASSERT_TRUE(first);
  doc.CloseWait();
  doc.ShowWait("Logging in", false, false);
  ASSERT_TRUE(first);  // deleted at the next idle pass
  EXPECT_FALSE(first->IsShown());
  doc.CloseWait();
  wxTheApp->ProcessIdle();
  EXPECT_FALSE(first);
}

// Answers the message box that opens next with the button `id`, and notes what it showed.
struct BoxAnswer {
  int id;
  bool yesShown = false, okShown = false;
  wxString title, question;
};

void AnswerNextBox(BoxAnswer& answer) {
  wxTheApp->CallAfter([&answer] {
    for (wxWindow* w : wxTopLevelWindows) {
      auto* box = dynamic_cast<CMessageBox*>(w);
      if (!box || !box->IsModal()) continue;
      answer.yesShown = box->m_pYes->IsShown();
      answer.okShown = box->m_pOK->IsShown();
      answer.title = box->m_pTitle->GetLabel();
      answer.question = box->m_pQuestion->GetLabel();
      wxCommandEvent click(wxEVT_BUTTON, answer.id);
      box->GetEventHandler()->ProcessEvent(click);
      return;
    }
  });
}

TEST(MessageBoxWindow, NumberedProblemsThroughTheRealBox) {
  DocFixture fix;
  CParvistoPDoc& doc = fix.Doc();
  pv::CWxPrompter prompter;
  prompter.RegisterDialog("CMessageBox", &CMessageBox::RunFromFields);
  pv::CRecordingOpener opener;
  doc.SetPrompter(&prompter);
  doc.SetOpener(&opener);
  doc.m_nHelpPageWaitMs = 0;
  doc.m_strHelpHost = "help.example";

  struct Case {
    int number;
    int button;
    int result;
    bool yesShown;
    size_t opened;
  };
  const Case cases[] = {
      {195, CMessageBox::IDC_YES, 1, true, 1}, {125, CMessageBox::IDC_YES, 1, true, 0},
      {191, CMessageBox::IDC_NO, 0, true, 0},  {401, wxID_OK, 0, false, 0},
      {336, wxID_CANCEL, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    opener = pv::CRecordingOpener();
    BoxAnswer answer;
    answer.id = c.button;
    AnswerNextBox(answer);
    EXPECT_EQ(c.result, doc.ShowErrorMessage(c.number, "", ""));
    EXPECT_EQ(c.yesShown, answer.yesShown);
    EXPECT_EQ(!c.yesShown, answer.okShown);
    EXPECT_EQ(wxString::FromUTF8(FindNumberedProblem(c.number)->title), answer.title);
    EXPECT_EQ(c.opened, opener.Targets().size());
  }
  EXPECT_EQ(KnowledgeBaseLink("help.example", 195),
            "https://help.example/2006/help/logged_in/knowledge_base/"
            "direct_search.cfm?text_to_search=195");
}

}  // namespace

/*
 * Checks the rules behind the main window without creating one: pane texts, enabled commands, the
 * Administrator menu, display modes, quick launch items and the menu and toolbar tables. Tests
 * that need state set fields on a fixture's document and ask a free function for the answer. Where
 * a table of cases shares one document, each case sets again the fields it varies, so nothing
 * carries over. One test gives the document a recording main window to see which calls reach it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/MainFrameModel.h"
#include "tests/core/DocFixture.h"

namespace {

TEST(CoreFrameModel, StatusPaneTexts) {
  DocFixture fix;
  fix.Doc().SchName = "Hill Top School";
  EXPECT_EQ("Hill Top School", SchoolNamePaneText(fix.Doc()));
  // The trailing space is part of the pane text, as it is in the count below.
  EXPECT_EQ("RTC: 0 ", ReadyToCallPaneText(0));
  EXPECT_EQ("RTC: 17 ", ReadyToCallPaneText(17));
  EXPECT_EQ("Count: 240 ", CountPaneText(240));
}

TEST(CoreFrameModel, CommandsGreyedByState) {
  struct Case {
    int disableRefresh, busy, interfaceType;
    bool getAbsent, recheck;
  };
  // DisableRefresh greys Get Absent at 1 but not at 2. Busy at 1 greys both commands, while at 2
  // it leaves both enabled. Interface type 6 greys the re-check even when nothing is busy, as the
  // fourth row shows.
  const Case cases[] = {
      {0, 0, 1, true, true},  {1, 0, 1, false, true}, {0, 1, 6, false, false},
      {2, 0, 6, true, false}, {0, 2, 2, true, true},
  };
  DocFixture fix;
  CParvistoPDoc& doc = fix.Doc();
  for (const Case& c : cases) {
    doc.DisableRefresh = c.disableRefresh;
    doc.m_bBusy = c.busy;
    doc.InterfaceType = c.interfaceType;
    EXPECT_EQ(c.getAbsent, IsCommandEnabled(doc, ID_GET_ABSENT));
    EXPECT_EQ(c.recheck, IsCommandEnabled(doc, ID_RECHECK_CONTACTS));
    // Expected to be greyed in every case, just as Select Students is expected to stay enabled.
    EXPECT_FALSE(IsCommandEnabled(doc, ID_UPDATE_PARENT_CACHE));
    EXPECT_TRUE(IsCommandEnabled(doc, ID_SELECT_STUDENTS));
    // These three need busy to be exactly 0, so the last row, with busy at 2, greys them while Get
    // Absent stays enabled.
    for (int id : {ID_CLEAR_SCREEN, ID_STOP_ALL_CALLS, ID_SEND_LETTER})
      EXPECT_EQ(c.busy == 0, IsCommandEnabled(doc, id)) << id;
  }
  // The flag Send/Receive and the searches share holds them too.
  doc.m_bBusy = 1;
  for (int id : {ID_CLEAR_SCREEN, ID_STOP_ALL_CALLS, ID_SEND_LETTER})
    EXPECT_FALSE(IsCommandEnabled(doc, id)) << id;
}

// Send/Receive is greyed only while this workstation's own upload holds the lock; while
// another workstation's does, a press says which one and since when.
TEST(CoreFrameModel, SendReceiveGreyedOnlyByItsOwnUpload) {
  struct Case {
    int lastDbBusy, own;
    bool enabled;
  };
  // In order: nobody holds the lock, another workstation holds it, this one holds it.
  const Case cases[] = {{0, 0, true}, {1, 0, true}, {1, 1, false}};
  DocFixture fix;
  for (const Case& c : cases) {
    fix.Doc().m_nLastDbBusy = c.lastDbBusy;
    fix.Doc().m_bLastDbBusyOwn = c.own;
    EXPECT_EQ(c.enabled, IsCommandEnabled(fix.Doc(), ID_SEND_RECEIVE))
        << c.lastDbBusy << " " << c.own;
  }
}

TEST(CoreFrameModel, AdministratorMenuRule) {
  struct Case {
    int userAccounts;
    const char* user;
    bool removed;
    const char* userAfter;
  };
  // With accounts at 0 the menu goes even for admin. At 1 only admin keeps it, in any case of
  // letters tried here, and an empty name loses it. At 2 jsmith keeps it.
  const Case cases[] = {
      {0, "admin", true, "admin"}, {1, "Admin", false, "admin"},   {1, "jsmith", true, "jsmith"},
      {1, "", true, ""},           {2, "jsmith", false, "jsmith"},
  };
  DocFixture fix;
  for (const Case& c : cases) {
    fix.Doc().UserAccounts = c.userAccounts;
    fix.Doc().m_strUserName = c.user;
    EXPECT_EQ(c.removed, ShouldRemoveAdministratorMenu(fix.Doc())) << c.userAccounts << c.user;
    // The question has a side effect: "Admin" is stored back in the document as "admin", while
    // other names stay as they were.
    EXPECT_EQ(c.userAfter, fix.Doc().m_strUserName);
  }
  // Ties the position constant to the menu table; a top menu inserted before this one must move
  // the constant too.
  EXPECT_EQ("Administrator", MainMenu()[kAdministratorMenuPosition].title);
}

TEST(CoreFrameModel, ViewModeChoices) {
  struct Case {
    int index;
    bool tableError;
    int countResponses;
    int mode;
  };
  // Indexes 0 and 1 ignore the other two values. For index 2 a table error gives the absence
  // report whatever the count; otherwise 11 gives the persistent report, 0 the absence report, and
  // 3 or -1 the phone check. Index 5 is treated like 2.
  const Case cases[] = {
      {0, true, 11, kModeCurrentDay},    {1, false, 0, kModePreviousDay},
      {2, true, 11, kModeAbsenceReport}, {2, false, 11, kModePersistentReport},
      {2, false, 3, kModePhoneCheck},    {2, false, -1, kModePhoneCheck},
      {2, false, 0, kModeAbsenceReport}, {5, false, 11, kModePersistentReport},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.mode, DisplayModeForViewIndex(c.index, c.tableError, c.countResponses)) << c.index;
  // The order matters: a name's place in this list is the index that DisplayModeForViewIndex
  // takes.
  EXPECT_EQ((std::vector<std::string>{"Current Day", "Last Day Used", "Current Report"}),
            ViewModeNames());
}

TEST(CoreFrameModel, QuickLaunchItemsFollowSettings) {
  struct Case {
    int pv, tv, qne;
    std::vector<std::string> texts;
  };
  // A setting of 2 shows the item just as 1 does (third row), and hidden items leave no gap in the
  // list.
  const Case cases[] = {
      {1, 1, 1, {"Parvisto", "Tavrel", "Solvane"}},
      {0, 1, 1, {"Tavrel", "Solvane"}},
      {1, 0, 2, {"Parvisto", "Solvane"}},
      {0, 0, 0, {}},
  };
  DocFixture fix;
  fix.Doc().m_strTavrelHost = "tv.example";
  fix.Doc().m_strSolvaneHost = "sv.example";
  for (const Case& c : cases) {
    fix.Doc().ShowPV = c.pv;
    fix.Doc().ShowTV = c.tv;
    fix.Doc().ShowQNE = c.qne;
    std::vector<std::string> texts;
    for (const QuickLaunchItem& item : VisibleQuickLaunchItems(fix.Doc())) {
      texts.push_back(item.text);
      if (texts.back() == "Parvisto") {
        // Parvisto is listed without a page to open, unlike the two items whose links are built
        // from the hosts set above.
        EXPECT_EQ("", item.target);
      }
      if (texts.back() == "Tavrel") {
        EXPECT_EQ("https://tv.example/", item.target);
      }
      if (texts.back() == "Solvane") {
        EXPECT_EQ("https://sv.example/login.cfm", item.target);
      }
    }
    EXPECT_EQ(c.texts, texts);
  }
  // The last case hid everything, so this makes Parvisto the only item and index 0 valid.
  fix.Doc().ShowPV = 1;
  EXPECT_EQ(0u, std::string(VisibleQuickLaunchItems(fix.Doc())[0].tip)
                    .find("Parvisto - Allows automatic contacting"));
}

TEST(CoreFrameModel, MenuAndToolbarIdsAreUniqueAndToolbarTextsExact) {
  std::set<int> ids;
  // A std::function, because the lambda has to call itself for nested entries.
  std::function<void(const std::vector<MenuEntry>&)> walk =
      [&](const std::vector<MenuEntry>& entries) {
        for (const MenuEntry& e : entries) {
          // Entries without a positive id are left out, so they may repeat.
          if (e.id > 0) {
            // insert reports false in second when the id is already there, which catches two
            // entries sharing a command.
            EXPECT_TRUE(ids.insert(e.id).second) << e.id;
          }
          walk(e.children);
        }
      };
  for (const TopMenu& top : MainMenu()) walk(top.entries);
  // Adding or removing a menu command changes this count.
  EXPECT_EQ(42u, ids.size());
  const std::vector<std::pair<int, std::string>> want = {
      {ID_SEND_RECEIVE, "  Send/Receive   "},  {ID_REPORT_WIZARD, "  Report Wizard  "},
      {ID_GET_ABSENT, "Get Absent Students"},  {ID_GET_LATE, "Get Late Students"},
      {ID_SELECT_STUDENTS, "Select Students"}, {ID_HELP_TOPICS, "  Online Help   "}};
  // Must hold before the loop, which indexes both lists with the same i.
  ASSERT_EQ(want.size(), ToolbarButtons().size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(want[i].first, ToolbarButtons()[i].id);
    EXPECT_EQ(want[i].second, ToolbarButtons()[i].text);
    // Each toolbar command must also be found in the menu.
    EXPECT_EQ(1u, ids.count(want[i].first));
  }
}

TEST(CoreFrameModel, DocumentReachesTheMainWindow) {
  struct RecordingFrame : IMainFrame {
    std::vector<std::string> calls;
    bool closing = false;
    void ToggleSideBar() override { calls.push_back("toggle"); }
    void SetViewModeCombo(int index) override { calls.push_back("combo" + std::to_string(index)); }
    void RefreshQuickLaunch() override { calls.push_back("quick"); }
    void UpdateListBackground() override { calls.push_back("background"); }
    bool PumpMessages() override { return !closing; }
  } frame;
  // Declared after frame, so the document that points to it is destroyed first.
  DocFixture fix;
  CParvistoPDoc& doc = fix.Doc();
  doc.SetViewModeCombo(1);  // no window yet: nothing happens
  doc.SetMainFrame(&frame);
  EXPECT_EQ(&frame, doc.GetMainFrame());
  doc.SetViewModeCombo(2);
  doc.RefreshQuickLaunch();
  doc.UpdateListBackground();
  // The list starts with combo2: the call made before the window was set is dropped, not replayed.
  EXPECT_EQ((std::vector<std::string>{"combo2", "quick", "background"}), frame.calls);
  EXPECT_EQ(1, doc.PumpMessages());
  // Once the window reports that it is closing, the document passes this on as 0, which tells a
  // long operation to stop.
  frame.closing = true;
  EXPECT_EQ(0, doc.PumpMessages());
}

TEST(CoreFrameModel, RemoteAssistancePages) {
  DocFixture fix;
  // The hosts are given bare; the functions add the scheme and the path.
  fix.Doc().m_strRemoteSupportHost = "rs.example";
  fix.Doc().m_strScreenSharingHost = "ss.example";
  EXPECT_EQ("https://rs.example/download/TeamViewerQS_en.exe",
            RemoteSupportDownloadPage(fix.Doc()));
  EXPECT_EQ("https://ss.example/", ScreenSharingJoinPage(fix.Doc()));
}

}  // namespace

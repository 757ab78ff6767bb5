#include "platform/ProcessRunner.h"
#include "server/MyDownloadClass.h"
#include "tests/server_updates/UpdatesFixture.h"

namespace {

class HandOff : public UpdatesFixture {
 protected:
  // Runs the idle pass until the background download has reached a final state.
  int FinishDownload() {
    int state = Doc().m_nDownloadState;
    for (int pass = 0; pass < 4 && state != 3 && state != 4 && state != -2; ++pass) {
      WaitForBackgroundDownload();
      state = Doc().FinishBackgroundDownload();
    }
    return state;
  }
};

TEST_F(HandOff, DownloadedMainProgramIsHandedToPVUpdate5AtClose) {
  // Australia: PVUpdate3 is not used, PVUpdate5 installs the fetched program at close.
  Doc().Country = 3;
  InstallFake("PVUpdate5", Prog("PVUpdate5"));
  Write(Prog("ParvistoP"), "running program");
  const std::string program = "new main program";
  Serve("ParvistoP.doc", program);
  Publish("ParvistoP.exe", program);

  EXPECT_EQ(Doc().CheckProgramFiles("ParvistoP", "exe", "doc", 0, Doc().m_strWebHost, ""), 0);
  EXPECT_TRUE(Logged("Created backup file: " + Prog("ParvistoP.bak")));

  EXPECT_EQ(FinishDownload(), 3);
  EXPECT_TRUE(Logged("Downloaded updated version of ParvistoP OK"));
  EXPECT_EQ(Read(UpdateFile("ParvistoP.exe")), program);
  EXPECT_EQ(Read(Prog("ParvistoP")), "running program");

  CloseDocument();
  const auto runs = WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{runs[0][0], Prog("PVUpdate5")}));
}

TEST_F(HandOff, TamperedMainProgramIsDeletedAndGivenUp) {
  Serve("ParvistoP.doc", "tampered program");
  Publish("ParvistoP.exe", "new main program");
  Doc().CheckProgramFiles("ParvistoP", "exe", "doc", 0, Doc().m_strWebHost, "");

  EXPECT_EQ(FinishDownload(), -2);
  EXPECT_FALSE(Exists(UpdateFile("ParvistoP.exe")));
  EXPECT_TRUE(LogHas("Failed to download Update ParvistoP.doc "));
  EXPECT_FALSE(LogHas("Attempting to download ParvistoP.doc"));

  Doc().AutoUpdate = 2;
  CloseDocument();
  EXPECT_TRUE(WaitForRuns(0).empty());
}

TEST_F(HandOff, MissingPVUpdate5IsFetchedAgainUnderDocAndMovedIn) {
  const std::string program = FakeProgram("PVUpdate5");
  Serve("PVUpdate5.doc", program);
  Publish("PVUpdate5.exe", program);

  EXPECT_EQ(Doc().CheckProgramFiles("PVUpdate5", "exe", "exe", 1, Doc().m_strWebHost, ""), 0);
  EXPECT_TRUE(Logged("PVUpdate5.exe not found - attempting to download from PV"));

  EXPECT_EQ(FinishDownload(), 4);
  EXPECT_TRUE(LogHas("Failed to download Update PVUpdate5.exe "));
  EXPECT_TRUE(Logged("Attempting to download PVUpdate5.doc"));
  EXPECT_TRUE(Logged("Copied file ok"));
  EXPECT_EQ(Read(Prog("PVUpdate5")), program);
}

TEST_F(HandOff, PVUpdate3IsStartedOnlyForANewerVersionAndAWorkingConnection) {
  pv::CRecordingProcessRunner runner;
  Doc().SetProcessRunner(&runner);
  struct Case {
    const char* announced;
    int autoUpdate, country;
    bool started;
  };
  const Case cases[] = {
      {"4.105", 1, 1, true}, {"10.0", 1, 1, true},   {"4.2", 1, 1, false},   {"4.104", 1, 1, false},
      {"", 1, 1, false},     {"4.105", 1, 3, false}, {"4.105", 2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.announced);
    Doc().m_strAnnouncedVersion = c.announced;
    Doc().AutoUpdate = c.autoUpdate;
    Doc().Country = c.country;
    Doc().m_bUpdate3HandOffMade = 0;
    const size_t before = runner.Calls().size();
    Doc().RunPVUpdate3();
    EXPECT_EQ(Doc().m_bUpdate3HandOffMade, 1);
    ASSERT_EQ(runner.Calls().size() - before, c.started ? 1u : 0u);
    if (c.started) {
      EXPECT_EQ(runner.Calls().back().kind, "Start");
      EXPECT_EQ(runner.Calls().back().exe, Prog("PVUpdate3"));
      EXPECT_EQ(runner.Calls().back().args, (std::vector<std::string>{"ParvistoP"}));
    }
  }
  EXPECT_TRUE(Logged("Program updating - PVUpdate3"));

  Sim().Stop();
  Doc().AutoUpdate = 1;
  Doc().Country = 1;
  const size_t before = runner.Calls().size();
  Doc().RunPVUpdate3();
  EXPECT_EQ(runner.Calls().size(), before);
  EXPECT_TRUE(Logged("Failed to get internet connection"));
}

TEST_F(HandOff, ShutDownMakesTheHandOffsThatAreDue) {
  pv::CRecordingProcessRunner runner;
  Doc().SetProcessRunner(&runner);
  struct Case {
    int autoUpdate, country, state, handOffMade;
    std::vector<std::string> started;
  };
  const Case cases[] = {
      {2, 1, 3, 1, {"PVUpdate5"}},
      {1, 3, 3, 0, {"PVUpdate5"}},
      {1, 1, 3, 0, {"PVUpdate3"}},
      {1, 1, 3, 1, {}},
      {2, 1, 4, 1, {}},
  };
  Doc().m_strAnnouncedVersion = "4.105";
  for (const Case& c : cases) {
    Doc().AutoUpdate = c.autoUpdate;
    Doc().Country = c.country;
    Doc().m_nDownloadState = c.state;
    Doc().m_bUpdate3HandOffMade = c.handOffMade;
    const size_t before = runner.Calls().size();
    Doc().StartUpdatersAtShutDown();
    std::vector<std::string> started;
    for (size_t i = before; i < runner.Calls().size(); ++i)
      started.push_back(fs::path(runner.Calls()[i].exe).filename().string());
    EXPECT_EQ(started, c.started) << c.autoUpdate << " " << c.country << " " << c.state;
  }
}

TEST_F(HandOff, PVUpdate4IsWaitedForWithinItsLimit) {
  InstallFake("PVUpdate4", Prog("PVUpdate4"));
  EXPECT_EQ(Doc().RunPVUpdate4(), 1);
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{runs[0][0], Prog("PVUpdate4")}));

  Doc().m_nUpdaterWaitMs = 200;
  setenv("PV_FAKE_SLEEP_MS", "5000", 1);
  EXPECT_EQ(Doc().RunPVUpdate4(), 0);
  fs::remove(Prog("PVUpdate4"));
  EXPECT_EQ(Doc().RunPVUpdate4(), 0);
}

TEST_F(HandOff, RunTimeCheck) {
  pv::CRecordingProcessRunner runner;
  Doc().SetProcessRunner(&runner);
  const std::string program = FakeProgram("PVUpdate4");
  Serve("PVUpdate4.doc", program);
  Publish("PVUpdate4.exe", program);

  // Linked into the program here: found, and a missing PVUpdate4 is fetched.
  EXPECT_EQ(Doc().CheckMFCRuntime(), 0);
  EXPECT_TRUE(Logged("mfc80.dll installed as redistributed file - no need to download"));
  EXPECT_TRUE(Logged("PVUpdate4 downloaded OK"));
  EXPECT_EQ(Read(Prog("PVUpdate4")), program);

  Doc().m_bSearchRuntimeStore = true;
  Write(Prog("mfc80.dll"), "runtime");
  EXPECT_EQ(Doc().CheckMFCRuntime(), 0);
  EXPECT_TRUE(Logged("mfc80.dll is present"));

  fs::remove(Prog("mfc80.dll"));
  fs::remove(Prog("PVUpdate4"));
  Prompter().Push(IDOK);
  EXPECT_EQ(Doc().CheckMFCRuntime(), 1);
  EXPECT_TRUE(Logged("mfc80.dll is missing"));
  ASSERT_EQ(runner.Calls().size(), 1u);
  EXPECT_EQ(runner.Calls()[0].exe, Prog("PVUpdate4"));
  EXPECT_EQ(runner.Calls()[0].args, (std::vector<std::string>{"1"}));

  Write(Root("windows/WinSxS/x86_Microsoft.VC80.MFC_1fc8b3b9a1e18e3b_8.0.50727.42_x-ww/MFC80.DLL"),
        "runtime");
  EXPECT_EQ(Doc().CheckMFCRuntime(), 0);
  EXPECT_EQ(runner.Calls().size(), 1u);
}

}  // namespace

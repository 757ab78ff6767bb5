#include "platform/ProcessRunner.h"
#include "server/MyDownloadClass.h"
#include "tests/server_updates/UpdatesFixture.h"

namespace {

const char kOffer[] =
    "Please Note : There is an updated version of Parvisto now available\n\nPlease click Yes to update to the "
    "latest version";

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
  // Australia: the offer's Yes would not hand over, so No fetches the program for
  // PVUpdate5.
  Doc().Country = 3;
  Doc().m_strAnnouncedVersion = "4.2";
  InstallFake("PVUpdate5.exe", Prog("PVUpdate5.exe"));
  const std::string program = "new main program";
  Serve("ParvistoP.doc", program);
  Publish("ParvistoP.exe", program);
  Prompter().Push(IDNO);

  EXPECT_EQ(Doc().RunAutomaticUpdate(), 0);
  ASSERT_EQ(Prompter().Calls().size(), 1u);
  EXPECT_EQ(Prompter().Calls()[0].text, kOffer);
  EXPECT_EQ(Doc().m_strProgramVersion, "4.104");

  EXPECT_EQ(FinishDownload(), 3);
  EXPECT_TRUE(Logged("Downloaded updated version of ParvistoP OK"));
  EXPECT_EQ(Read(UpdateFile("ParvistoP.exe")), program);

  CloseDocument();
  const auto runs = WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{runs[0][0], Prog("PVUpdate5.exe")}));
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
  const std::string program = FakeProgram("PVUpdate5.exe");
  Serve("PVUpdate5.doc", program);
  Publish("PVUpdate5.exe", program);
  Doc().m_strAnnouncedVersion = "4.2";

  EXPECT_EQ(Doc().RunAutomaticUpdate(), 0);
  EXPECT_TRUE(Logged("Attempting to download PVUpdate5.exe"));
  EXPECT_TRUE(Logged("PVUpdate5.exe not found - attempting to download from PV"));

  EXPECT_EQ(FinishDownload(), 4);
  EXPECT_TRUE(LogHas("Failed to download Update PVUpdate5.exe "));
  EXPECT_TRUE(Logged("Attempting to download PVUpdate5.doc"));
  EXPECT_TRUE(Logged("Copied file ok"));
  EXPECT_EQ(Read(Prog("PVUpdate5.exe")), program);
  EXPECT_TRUE(Prompter().Calls().empty());
}

TEST_F(HandOff, UpdateOfferFollowsTheAnnouncedVersionAsText) {
  InstallFake("PVUpdate5.exe", Prog("PVUpdate5.exe"));
  struct Case {
    const char* announced;
    int simsAttendance7;
    bool offered;
  };
  const Case cases[] = {
      {"4.2", 0, true}, {"4.105", 0, true}, {"4.104", 0, false},
      {"4.1", 0, false}, {"10.0", 0, false}, {"4.2", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.announced);
    Doc().m_strAnnouncedVersion = c.announced;
    Doc().SIMSAttendance7 = c.simsAttendance7;
    const size_t before = Prompter().Calls().size();
    if (c.offered) Prompter().Push(IDNO);
    EXPECT_EQ(Doc().RunAutomaticUpdate(), 0);
    EXPECT_EQ(Prompter().Calls().size() - before, c.offered ? 1u : 0u);
    Doc().GetDownloader().Wait();
  }
}

TEST_F(HandOff, YesHandsOverToPVUpdate3UnlessInAustralia) {
  pv::CRecordingProcessRunner runner;
  Doc().SetProcessRunner(&runner);
  InstallFake("PVUpdate5.exe", Prog("PVUpdate5.exe"));
  Doc().m_strAnnouncedVersion = "4.2";
  struct Case {
    int country;
    bool started;
  };
  for (const Case& c : {Case{3, false}, Case{1, true}}) {
    SCOPED_TRACE(c.country);
    Doc().Country = c.country;
    Doc().m_bUpdate3HandOffMade = 0;
    Prompter().Push(IDYES);
    const size_t before = runner.Calls().size();
    EXPECT_EQ(Doc().RunAutomaticUpdate(), 1);
    EXPECT_EQ(Doc().m_bUpdate3HandOffMade, 1);
    ASSERT_EQ(runner.Calls().size() - before, c.started ? 1u : 0u);
    if (c.started) {
      EXPECT_EQ(runner.Calls().back().kind, "Start");
      EXPECT_EQ(runner.Calls().back().exe, Prog("PVUpdate3.exe"));
      EXPECT_EQ(runner.Calls().back().args, (std::vector<std::string>{"ParvistoP"}));
    }
  }
  EXPECT_TRUE(Logged("Program updating - PVUpdate3"));
}

TEST_F(HandOff, ShutDownMakesTheHandOffsThatAreDue) {
  pv::CRecordingProcessRunner runner;
  Doc().SetProcessRunner(&runner);
  struct Case {
    int autoUpdate, country, state, handOffMade;
    std::vector<std::string> started;
  };
  const Case cases[] = {
      {2, 1, 3, 1, {"PVUpdate5.exe"}},
      {1, 3, 3, 0, {"PVUpdate5.exe"}},
      {1, 1, 3, 0, {"PVUpdate3.exe"}},
      {1, 1, 3, 1, {}},
      {2, 1, 4, 1, {}},
  };
  Doc().m_strAnnouncedVersion = "4.2";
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
  InstallFake("PVUpdate4.exe", Prog("PVUpdate4.exe"));
  EXPECT_EQ(Doc().RunPVUpdate4(), 1);
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{runs[0][0], Prog("PVUpdate4.exe")}));

  Doc().m_nUpdaterWaitMs = 200;
  setenv("PV_FAKE_SLEEP_MS", "5000", 1);
  EXPECT_EQ(Doc().RunPVUpdate4(), 0);
  fs::remove(Prog("PVUpdate4.exe"));
  EXPECT_EQ(Doc().RunPVUpdate4(), 0);
}

TEST_F(HandOff, RunTimeCheck) {
  pv::CRecordingProcessRunner runner;
  Doc().SetProcessRunner(&runner);
  const std::string program = FakeProgram("PVUpdate4.exe");
  Serve("PVUpdate4.doc", program);
  Publish("PVUpdate4.exe", program);

  // Linked into the program here: found, and a missing PVUpdate4 is fetched.
  EXPECT_EQ(Doc().CheckMFCRuntime(), 0);
  EXPECT_TRUE(Logged("mfc80.dll installed as redistributed file - no need to download"));
  EXPECT_TRUE(Logged("PVUpdate4 downloaded OK"));
  EXPECT_EQ(Read(Prog("PVUpdate4.exe")), program);

  Doc().m_bSearchRuntimeStore = true;
  Write(Prog("mfc80.dll"), "runtime");
  EXPECT_EQ(Doc().CheckMFCRuntime(), 0);
  EXPECT_TRUE(Logged("mfc80.dll is present"));

  fs::remove(Prog("mfc80.dll"));
  fs::remove(Prog("PVUpdate4.exe"));
  Prompter().Push(IDOK);
  EXPECT_EQ(Doc().CheckMFCRuntime(), 1);
  EXPECT_TRUE(Logged("mfc80.dll is missing"));
  ASSERT_EQ(runner.Calls().size(), 1u);
  EXPECT_EQ(runner.Calls()[0].exe, Prog("PVUpdate4.exe"));
  EXPECT_EQ(runner.Calls()[0].args, (std::vector<std::string>{"1"}));

  Write(Root("windows/WinSxS/x86_Microsoft.VC80.MFC_1fc8b3b9a1e18e3b_8.0.50727.42_x-ww/MFC80.DLL"), "runtime");
  EXPECT_EQ(Doc().CheckMFCRuntime(), 0);
  EXPECT_EQ(runner.Calls().size(), 1u);
}

}  // namespace

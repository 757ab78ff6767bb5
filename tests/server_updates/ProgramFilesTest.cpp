#include <chrono>
#include <functional>

#include "tests/core/ClosingFrame.h"

#include "mis/MisComponents.h"
#include "server/UpdateFileOps.h"
#include "tests/server_updates/UpdatesFixture.h"

namespace {

const char kFailedUpdateMessage[] =
    "Parvisto did not successfully download required update - please try running Parvisto again";

class ProgramFiles : public UpdatesFixture {
 protected:
  // RegAsm of the .NET 2.0 folder under the Windows folder.
  std::string RegAsmPath(const std::string& version = "v2.0.50727") const {
    return Root("windows/Microsoft.NET/Framework/" + version + "/RegAsm.exe");
  }
};

TEST_F(ProgramFiles, VerifiedPVUpdate4IsInstalledThroughTheUpdateFolder) {
  const std::string program = FakeProgram("PVUpdate4") + "new build";
  Serve("PVUpdate4.doc", program);
  Publish("PVUpdate4.exe", program);
  Write(Prog("PVUpdate4"), "old build");

  EXPECT_EQ(Doc().DownloadPVUpdate4(), 1);

  EXPECT_EQ(Read(Prog("PVUpdate4")), program);
  EXPECT_FALSE(Exists(UpdateFile("PVUpdate4.exe")));
  EXPECT_TRUE(Logged("PVUpdate4.doc downloaded successfully"));
  EXPECT_TRUE(Logged("Update ok - PVUpdate4 EXE"));
  EXPECT_EQ(Doc().m_nDownloadState, 2);
}

TEST_F(ProgramFiles, BadDownloadsOfPVUpdate4LeaveTheInstalledFile) {
  const std::string program = FakeProgram("PVUpdate4") + "new build";
  struct Case {
    const char* name;
    std::function<void()> setup;
  };
  const Case cases[] = {
      {"tampered copy",
       [&] {
         Serve("PVUpdate4.doc", program + "tampered");
         Publish("PVUpdate4.exe", program);
       }},
      {"no digest list", [&] { Serve("PVUpdate4.doc", program); }},
      {"not in the list",
       [&] {
         Serve("PVUpdate4.doc", program);
         Publish("PVUpdate5.exe", program);
       }},
      {"not on the host", [&] { Publish("PVUpdate4.exe", program); }},
      {"digest list from a host whose certificate is not trusted",
       [&] {
         Serve("PVUpdate4.doc", program);
         Publish("PVUpdate4.exe", program);
         unsetenv("PV_CA_FILE");
       }},
      {"digest list over plain HTTP",
       [&] {
         Serve("PVUpdate4.doc", program);
         Publish("PVUpdate4.exe", program);
         Doc().m_strDigestHost = Sim().PlainHostPort();
       }},
      {"cut short",
       [&] {
         Serve("PVUpdate4.doc", program);
         Publish("PVUpdate4.exe", program);
         ASSERT_TRUE(Sim().SetFailure("close", 500, 0, "PVUpdate4"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearHost();
    ASSERT_TRUE(Sim().ClearFailure());
    pv::testing::SimProcess::ExportCaFile();
    Doc().m_strDigestHost = Sim().HostPort();
    Write(Prog("PVUpdate4"), "old build");
    c.setup();

    EXPECT_EQ(Doc().DownloadPVUpdate4(), 0);

    EXPECT_EQ(Read(Prog("PVUpdate4")), "old build");
    EXPECT_FALSE(Exists(UpdateFile("PVUpdate4.exe")));
    EXPECT_TRUE(Logged("Update didnt complete"));
    EXPECT_FALSE(Logged("Update ok - PVUpdate4 EXE"));
  }
  EXPECT_TRUE(LogHas("File failed verification: " + UpdateFile("PVUpdate4.exe")));
}

// A digest list slow to come keeps the program's windows answering behind the wait
// window, and a program closed meanwhile stops waiting for it.
TEST_F(ProgramFiles, ASlowDigestListKeepsTheWindowsAnswering) {
  const std::string program = FakeProgram("PVUpdate4") + "new build";
  Serve("PVUpdate4.doc", program);
  Publish("PVUpdate4.exe", program);
  Write(Prog("PVUpdate4"), "old build");
  ASSERT_TRUE(Sim().SetFailure("slow", 500, 60000, "digest"));
  ClosingFrame frame(3);
  Doc().SetMainFrame(&frame);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Doc().DownloadPVUpdate4(), 0);
  // Far below the list's stall: the closing, not the list, ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  Doc().SetMainFrame(nullptr);
  EXPECT_GE(frame.pumps, 3);
  EXPECT_TRUE(Read(Prog("PVUpdate4")) == "old build");
  EXPECT_TRUE(LogHas("Digest list not available")) << Log();
  EXPECT_FALSE(Doc().IsWaitOpen());
}

TEST_F(ProgramFiles, BridgeUpdateBacksUpFetchesUnderDocAndRegisters) {
  Doc().InterfaceType = 1;
  InstallFake("RegAsm.exe", RegAsmPath());
  Write(Prog("PV_SIMSDOTNET.dll"), "old bridge");
  Write(Prog("Backup/PV_SIMSDOTNET.BAK"), "older bridge");
  InstallFake("ParvistoSIMS.exe", Prog("ParvistoSIMS.exe"));
  InstallFake("PVUpdate4", Prog("PVUpdate4"));
  // Only the second attempt's name is on the host.
  Serve("PV_SIMSDOTNET.doc", "new bridge");
  Publish("PV_SIMSDOTNET.dll", "new bridge");

  EXPECT_EQ(Doc().UpdateSIMSBridge(2), 1);

  EXPECT_EQ(Read(Prog("PV_SIMSDOTNET.dll")), "new bridge");
  EXPECT_EQ(Read(Prog("Backup/PV_SIMSDOTNET.BAK")), "older bridge");
  EXPECT_EQ(Read(Prog("Backup/PV_SIMSDOTNET1.BAK")), "old bridge");
  EXPECT_TRUE(Logged("Backup failed to : " + Prog("Backup/PV_SIMSDOTNET.BAK")));
  EXPECT_TRUE(Logged("Backup succeeded : " + Prog("Backup/PV_SIMSDOTNET1.BAK")));
  EXPECT_TRUE(Logged("Downloading PV_SIMSDOTNET.dll"));
  EXPECT_TRUE(Logged("Downloading PV_SIMSDOTNET.doc"));
  EXPECT_TRUE(Logged("thread status: -1"));
  EXPECT_TRUE(Logged("Update ok - DLL"));
  EXPECT_TRUE(Logged("ParvistoSIMS already exists"));
  EXPECT_TRUE(Logged("PVUpdate4 already exists"));
  EXPECT_TRUE(Logged(" \"" + Prog("PV_SIMSDOTNET.dll") + "\" /unregister"));

  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{runs[0][0], RegAsmPath(), Prog("PV_SIMSDOTNET.dll"),
                                               "/unregister"}));
  EXPECT_EQ(runs[1],
            (std::vector<std::string>{runs[1][0], RegAsmPath(), Prog("PV_SIMSDOTNET.dll")}));
  EXPECT_EQ(Doc().SIMSAttendance7, 1);
  EXPECT_EQ(Doc().SIMSDOTNETDLL, 1);
}

TEST_F(ProgramFiles, FailedBridgeFetchKeepsTheOldBridgeAndReportsMissingPrograms) {
  Write(Prog("PV_SIMSDOTNET.dll"), "old bridge");
  Serve("PV_SIMSDOTNET.dll", "tampered bridge");
  Publish("PV_SIMSDOTNET.dll", "new bridge");

  EXPECT_EQ(Doc().UpdateSIMSBridge(1), 1);

  EXPECT_EQ(Read(Prog("PV_SIMSDOTNET.dll")), "old bridge");
  EXPECT_FALSE(Logged("Update ok - DLL"));
  EXPECT_TRUE(Runs().empty());
  // Neither program is on the host: each fetch fails with its message.
  int messages = 0;
  for (const auto& call : Prompter().Calls()) messages += call.text == kFailedUpdateMessage;
  EXPECT_EQ(messages, 2);
  EXPECT_FALSE(Exists(Prog("ParvistoSIMS.exe")));
}

TEST_F(ProgramFiles, RegistrationSwitchesTheSchoolOnlyWhenItWorked) {
  InstallFake("RegAsm.exe", RegAsmPath());
  struct Case {
    const char* name;
    int interfaceType;
    bool doRegister;
    const char* exitCode;
    const char* sleepMs;
    int result;
    bool switched;
  };
  const Case cases[] = {
      {"registered", 1, true, "0", "0", 0, true},
      {"RegAsm failed", 1, true, "3", "0", -2, false},
      {"RegAsm never ends", 1, true, "0", "5000", -2, false},
      {"unregistered", 1, false, "0", "0", 0, false},
      {"not a SIMS school", 17, true, "0", "0", 0, false},
  };
  const int programWait = Doc().m_nRegAsmWaitMs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the hanging run gets a short limit: a loaded machine or an instrumented build can
    // take longer than that just to start the fake program.
    Doc().m_nRegAsmWaitMs = std::string(c.sleepMs) == "0" ? programWait : 300;
    Doc().InterfaceType = c.interfaceType;
    Doc().SIMSAttendance7 = 0;
    Doc().SIMSDOTNETDLL = 0;
    setenv("PV_FAKE_EXIT", c.exitCode, 1);
    setenv("PV_FAKE_SLEEP_MS", c.sleepMs, 1);
    EXPECT_EQ(Doc().RegisterDotNetDLL("PV_G2Link", c.doRegister), c.result);
    EXPECT_EQ(Doc().SIMSAttendance7, c.switched ? 1 : 0);
    EXPECT_EQ(Doc().SIMSDOTNETDLL, c.switched ? 1 : 0);
  }
  EXPECT_TRUE(Logged("RegAsm failed with exit code 3"));
}

TEST_F(ProgramFiles, RegAsmIsLookedForInBothFrameworkFolders) {
  EXPECT_EQ(Doc().RegisterDotNetDLL("PV_SIMSDOTNET", true), -1);
  ASSERT_EQ(Prompter().Calls().size(), 1u);
  EXPECT_EQ(Prompter().Calls()[0].text,
            "Unable to find a valid .net framework installation on this machine\n\nPlease ensure "
            "SIMS is installed "
            "and working and try again");

  InstallFake("RegAsm.exe", RegAsmPath("v1.1.4322"));
  EXPECT_EQ(Doc().RegisterDotNetDLL("PV_SIMSDOTNET", true), 0);
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0][1], RegAsmPath("v1.1.4322"));
}

TEST_F(ProgramFiles, FindFileOnPathMatchesWithoutCaseAndLogsBoth) {
  Write(Prog("PVUpdate5.EXE"), "x");
  EXPECT_EQ(Doc().FindFileOnPath(Prog(""), "pvupdate5", ".exe"), Prog("PVUpdate5.EXE"));
  EXPECT_TRUE(Logged(Prog("PVUpdate5.EXE")));
  EXPECT_EQ(Doc().FindFileOnPath(Prog(""), "PVUpdate4", ".exe"), "");
  EXPECT_TRUE(LogHas("Error occured while searching path " + Prog("") + " : "));
}

TEST_F(ProgramFiles, BridgeVersionCheck) {
  CMisComponentsStandIn components;
  pv::SetMisComponents(&components);
  struct Case {
    const char* name;
    CMisComponentsStandIn::Component bridge;
    int autoUpdate;
    int answer;  // of problem 125; 0: not asked
    int result;
    const char* version;
  };
  const Case cases[] = {
      {"required version", {true, false, "1.51"}, 1, 0, 0, "1.51"},
      {"newer counts as wrong, updates off", {true, false, "1.52"}, 0, 0, 0, "1.52"},
      {"no bridge, update declined", {false, false, ""}, 1, IDNO, 0, "ERROR"},
      {"call fails, update accepted", {true, true, ""}, 1, IDYES, 99, "ERROR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    components.sims7Bridge = c.bridge;
    Doc().AutoUpdate = c.autoUpdate;
    if (c.answer) Prompter().Push(c.answer);
    const size_t asked = Prompter().Calls().size();
    EXPECT_EQ(Doc().CheckSIMSBridgeVersion(), c.result);
    EXPECT_EQ(Doc().m_strSIMSBridgeVersion, c.version);
    EXPECT_TRUE(Logged(std::string("SIMSDOTNET dll version installed: ") + c.version));
    if (!c.answer) {
      EXPECT_EQ(Prompter().Calls().size(), asked);
    }
  }
  EXPECT_TRUE(Logged("Updates are disabled"));
  EXPECT_EQ(Prompter().Calls().back().text,
            "Parvisto will now closedown - please restart for update to take effect");
  pv::SetMisComponents(nullptr);
}

TEST_F(ProgramFiles, ProgressoFilesFetchOnlyWhatIsMissing) {
  for (const char* file : {"Brastow.dll", "Fennimor.exe", "Fennimor.exe.config",
                           "SercoProgresso.dll", "RestSharp.dll", "NLog.config"})
    Write(Prog(std::string("Progresso/") + file), "installed");
  Serve("NLog2.dll", "rest logging");
  Publish("NLog2.dll", "rest logging");
  Doc().InterfaceType = 18;

  Doc().CheckProgressoFiles();

  EXPECT_EQ(Read(Prog("Progresso/Nlog.dll")), "rest logging");
  EXPECT_TRUE(Logged("NLog2.dll downloaded successfully"));
  EXPECT_TRUE(Logged("thread status: 2"));

  // A configuration file is checked like a program: a copy off its digest is not used.
  fs::remove(Prog("Progresso/Fennimor.exe.config"));
  Serve("ProgressoConfigFile.txt", "<configuration/> changed");
  Publish("ProgressoConfigFile.txt", "<configuration/>");
  Doc().CheckProgressoFiles();
  EXPECT_FALSE(Exists(Prog("Progresso/Fennimor.exe.config")));
  EXPECT_FALSE(Exists(Prog("Progresso/ProgressoConfigFile.txt")));

  Serve("ProgressoConfigFile.txt", "<configuration/>");
  Doc().CheckProgressoFiles();
  EXPECT_EQ(Read(Prog("Progresso/Fennimor.exe.config")), "<configuration/>");
}

TEST_F(ProgramFiles, G2LinkWhoseCopyFailsWaitsInTheUpdateFolder) {
  CMisComponentsStandIn components;
  components.g2Link = {true, true, ""};
  pv::SetMisComponents(&components);
  Serve("PV_G2Link.dll", "new link");
  Publish("PV_G2Link.dll", "new link");
  // A folder in the file's place: the copy into the program folder cannot succeed.
  fs::create_directories(Prog("PV_G2Link.dll"));
  Prompter().Push(IDYES);

  EXPECT_EQ(Doc().CheckG2LinkVersion(), 99);

  EXPECT_EQ(Doc().m_strG2LinkVersion, "ERROR");
  EXPECT_TRUE(Logged("IntegrisG2 dll version installed: ERROR"));
  EXPECT_TRUE(Logged("PV_G2Link.dll downloaded successfully"));
  EXPECT_TRUE(Logged("DLL already exists - update on restart"));
  EXPECT_FALSE(Logged("Update ok - DLL"));
  EXPECT_EQ(Read(UpdateFile("PV_G2Link.dll")), "new link");
  EXPECT_TRUE(fs::is_directory(Prog("PV_G2Link.dll")));
  EXPECT_TRUE(Runs().empty());
  pv::SetMisComponents(nullptr);
}

TEST_F(ProgramFiles, BridgeLeftInTheUpdateFolderIsInstalledOnlyWhenVerified) {
  Publish("PV_SIMSDOTNET.dll", "new bridge");
  struct Case {
    const char* waiting;
    const char* installed;
  };
  for (const Case& c : {Case{"tampered bridge", "old bridge"}, Case{"new bridge", "new bridge"}}) {
    SCOPED_TRACE(c.waiting);
    Write(Prog("PV_SIMSDOTNET.dll"), "old bridge");
    Write(UpdateFile("PV_SIMSDOTNET.DLL"), c.waiting);
    Doc().InstallSIMSBridgeDLL();
    EXPECT_EQ(Read(Prog("PV_SIMSDOTNET.dll")), c.installed);
    EXPECT_FALSE(Exists(UpdateFile("PV_SIMSDOTNET.DLL")));
  }
  EXPECT_TRUE(Logged("Update ok - PV_SIMSDOTNET.DLL"));
}

TEST_F(ProgramFiles, ScholarpackHelperIsFetchedWhenMissingAndKeptOnlyWhenVerified) {
  Serve("Gaskolin.exe", "tampered helper");
  Publish("Gaskolin.exe", "scholarpack helper");
  Doc().CheckScholarpackFiles();
  EXPECT_FALSE(Exists(Prog("Scholarpack/Gaskolin.exe")));
  EXPECT_TRUE(Logged("thread status: -1"));

  Serve("Gaskolin.exe", "scholarpack helper");
  Doc().CheckScholarpackFiles();
  EXPECT_EQ(Read(Prog("Scholarpack/Gaskolin.exe")), "scholarpack helper");
  EXPECT_TRUE(Logged("thread status: 2"));
}

TEST(UpdateFileOps, ACopyThatCannotCompleteLeavesTheInstalledFile) {
  TempFolder folder;
  const std::string source = folder.Write("new.exe", "new build");
  const std::string target = folder.Write("PVUpdate4.exe", "old build");
  // Something in the way of the copy's own file stands for a disk that fills up.
  fs::create_directories(target + ".new/busy");
  EXPECT_FALSE(updatefiles::ReplaceWithCopy(source, target));
  EXPECT_EQ(TempFolder::Read(target), "old build");

  fs::remove_all(target + ".new");
  EXPECT_TRUE(updatefiles::ReplaceWithCopy(source, target));
  EXPECT_EQ(TempFolder::Read(target), "new build");
  EXPECT_FALSE(fs::exists(target + ".new"));
}

}  // namespace

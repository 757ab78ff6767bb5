/*
 * Drives the document's SIMS start-up route and checks it from outside. Two table tests call the
 * static text and path helpers of CSims7Launcher directly. The others use a document on a
 * temporary program folder: they lay out fake programs, configuration files and digests, call one
 * document method, then read back the log, the files and the recorded runs. What is installed,
 * published or served before the call decides whether the helper starts or the recovery runs, so
 * the set-up lines have to come first.
 */
#include "platform/PathMap.h"
#include "server/Sims7Launcher.h"
#include "tests/server_updates/UpdatesFixture.h"

namespace {

// The element expected for setting 2, with v2.0.50727 ahead of v4.0. The adjacent literals join
// without any line break, and the tests compare whole texts, so each space and quote counts.
const char kBoth[] =
    "<startup useLegacyV2RuntimeActivationPolicy=\"true\"><supportedRuntime "
    "version=\"v2.0.50727\"/>"
    "<supportedRuntime version=\"v4.0\" sku=\".NETFramework,Version=v4.0\"/></startup>";
// The element expected for settings 1 and 3.
const char kFourOnly[] =
    "<startup useLegacyV2RuntimeActivationPolicy=\"true\"><supportedRuntime version=\"v4.0\" "
    "sku=\".NETFramework,Version=v4.0\"/></startup>";

// The edit works on the first line only. That line may have spaces around the tag, but it must
// hold nothing else and end in CRLF. The whole line, CRLF included, gives way to the bare tag and
// the element, so the first line of the body follows the element directly. An XML declaration on
// the first line or a lone LF means no edit.
TEST(Sims7Launcher, StartupElementGoesAfterTheConfigurationTag) {
  const std::string body = "  <appSettings/>\r\n</configuration>\r\n";
  struct Case {
    std::string content;
    int simsDotnet4;
    bool edited;
    std::string result;
  };
  const Case cases[] = {
      {"<configuration>\r\n" + body, 2, true, std::string("<configuration>") + kBoth + body},
      {"<configuration>\r\n" + body, 1, true, std::string("<configuration>") + kFourOnly + body},
      {"  <configuration> \r\n" + body, 3, true, std::string("<configuration>") + kFourOnly + body},
      // Every run inserts one more: the element is not looked for.
      {std::string("<configuration>\r\n") + kFourOnly + body, 1, true,
       std::string("<configuration>") + kFourOnly + kFourOnly + body},
      {"<?xml version=\"1.0\"?>\r\n<configuration>\r\n" + body, 1, false, ""},
      {"<configuration>\n" + body, 1, false, ""},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so the two refused cases also show that the output is left empty.
    std::string result;
    EXPECT_EQ(CSims7Launcher::InsertStartupElement(c.content, c.simsDotnet4, &result), c.edited)
        << c.content;
    EXPECT_EQ(result, c.result);
  }
}

// A folder that already has a drive letter keeps it. Under the root, a first part of exactly one
// letter is the drive, in upper case: /r/d/Parvisto gives D:. A longer part such as dd, or a
// folder outside the root, falls back to C:.
TEST(Sims7Launcher, DriveOfTheProgramFolder) {
  struct Case {
    std::string folder, root, drive;
  };
  const Case cases[] = {
      {"D:\\Parvisto", "/r", "D:"},   {"/r/d/Parvisto", "/r", "D:"}, {"/r/e", "/r", "E:"},
      {"/r/dd/Parvisto", "/r", "C:"}, {"/opt/parvisto", "/r", "C:"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CSims7Launcher::DriveOf(c.folder, c.root), c.drive) << c.folder;
}

class Sims7 : public UpdatesFixture {
 protected:
  void SetUp() override {
    // The base has to run first, because it creates the document that Doc() dereferences.
    UpdatesFixture::SetUp();
    Doc().InterfaceType = 1;
    Doc().SIMSDOTNETDLL = 1;
    Doc().SIMSAttendance7 = 1;
    Doc().m_strProgramFileName = "ParvistoP";
    // The base points PV_WINDOWS_DIR at this folder. The directory named here comes back in the
    // log and as the argument of m_fnRunCorvasin.
    Write(Root("windows/SIMS.INI"),
          "[SETUP]\r\nSIMSDotNetDirectory=C:\\Program Files\\SIMS\\SIMS .net\r\n");
    // Takes the place of the real run and reports 1. The lambda captures the fixture, which holds
    // because TearDown destroys the document before the fixture's members go.
    Doc().m_fnRunCorvasin = [this](const std::string& folder) {
      m_corvasinFolders.push_back(folder);
      return 1;
    };
  }
  std::vector<std::string> m_corvasinFolders;
};

// The full route: PVUpdate4 runs, the configuration is edited, and the helper starts because its
// digest matches the published one. The result 0 stands for a start-up that does not go on,
// against 1 in the test of other routes.
TEST_F(Sims7, LauncherRunsPVUpdate4EditsTheConfigurationAndStartsTheHelper) {
  InstallFake("PVUpdate4", Prog("PVUpdate4"));
  InstallFake("ParvistoSIMS.exe", Prog("ParvistoSIMS.exe"));
  Publish("ParvistoSIMS.exe", FakeProgram("ParvistoSIMS.exe"));
  Write(Prog("parvistosims.exe.config"), "<configuration>\r\n</configuration>\r\n");
  Doc().SIMSdotnet4 = 2;

  EXPECT_EQ(Doc().CheckForUpdates(), 0);

  // Prog("") ends in a slash, and the logged path has none, so the last character is cut off.
  EXPECT_TRUE(Logged("AppPath=" + Prog("").substr(0, Prog("").size() - 1) + " App=ParvistoP"));
  EXPECT_TRUE(Logged("SIMSDotNetDirectory: C:\\Program Files\\SIMS\\SIMS .net"));
  EXPECT_TRUE(Logged("PVupdate4 ran ok"));
  EXPECT_EQ(m_corvasinFolders, (std::vector<std::string>{"C:\\Program Files\\SIMS\\SIMS .net"}));
  EXPECT_EQ(Read(Prog("parvistosims.exe.config")),
            std::string("<configuration>") + kBoth + "</configuration>\r\n");
  EXPECT_TRUE(Logged("includes supportedRuntime version=v2.0.50727"));
  EXPECT_TRUE(Logged("Config file edit complete"));
  EXPECT_TRUE(Logged("ParvistoSIMS.exe launched OK"));

  const auto runs = WaitForRuns(2);
  ASSERT_EQ(runs.size(), 2u);
  // The first field is the working folder. It is compared with itself and so left open; the
  // comparison still requires the program path and no further arguments.
  EXPECT_EQ(runs[0], (std::vector<std::string>{runs[0][0], Prog("PVUpdate4")}));
  EXPECT_EQ(runs[1], (std::vector<std::string>{runs[1][0], Prog("ParvistoSIMS.exe")}));
}

TEST_F(Sims7, HelperOffItsDigestIsNotStartedButFetchedAgain) {
  InstallFake("PVUpdate4", Prog("PVUpdate4"));
  // A runnable program, but not the published one.
  InstallFake("ParvistoSIMS.exe", Prog("ParvistoSIMS.exe"));
  // Appended bytes change the digest while the program stays runnable, so only the digest check
  // can keep it from starting.
  std::ofstream(Prog("ParvistoSIMS.exe"), std::ios::binary | std::ios::app) << "tampered";
  Publish("ParvistoSIMS.exe", FakeProgram("ParvistoSIMS.exe"));
  // The host keeps the helper under a .doc name, while the digest list uses the name it is saved
  // under.
  Serve("ParvistoSIMS.doc", FakeProgram("ParvistoSIMS.exe"));
  Doc().SIMSdotnet4 = 0;

  EXPECT_EQ(Doc().CheckForUpdates(), 0);

  EXPECT_TRUE(Logged("ParvistoSIMS.exe FAILED TO LAUNCH - attempting recovery"));
  ASSERT_FALSE(Prompter().Calls().empty());
  EXPECT_EQ(
      Prompter().Calls()[0].text,
      "A problem has occured whilst launching the file " + Prog("ParvistoSIMS.exe") +
          "\n\nAttempting to fix...\n\nShould this issue not resolve itself, please download this "
          "file: \n" +
          Sim().PlainHostPort() +
          "\\parvistosims.exe and save to your local Parvisto folder (normally C:\\Parvisto)");
  EXPECT_FALSE(Logged("Config file edit complete"));
  // The recovery fetched the published helper; only PVUpdate4 ran.
  EXPECT_EQ(Read(Prog("ParvistoSIMS.exe")), FakeProgram("ParvistoSIMS.exe"));
  EXPECT_EQ(WaitForRuns(1).size(), 1u);
}

// Nothing is published here, so even an intact helper cannot be checked and is not started. The
// recovery finds the file present and leaves its content as it was.
TEST_F(Sims7, WithoutTheDigestListTheInstalledHelperStaysButIsNotStarted) {
  InstallFake("PVUpdate4", Prog("PVUpdate4"));
  InstallFake("ParvistoSIMS.exe", Prog("ParvistoSIMS.exe"));
  Doc().SIMSdotnet4 = 0;

  EXPECT_EQ(Doc().CheckForUpdates(), 0);

  EXPECT_TRUE(Logged("ParvistoSIMS.exe FAILED TO LAUNCH - attempting recovery"));
  EXPECT_EQ(Read(Prog("ParvistoSIMS.exe")), FakeProgram("ParvistoSIMS.exe"));
  EXPECT_TRUE(Logged("ParvistoSIMS already exists"));
  EXPECT_EQ(WaitForRuns(1).size(), 1u);
}

TEST_F(Sims7, OtherRoutesAndProgramNamesGoOnWithTheStartUp) {
  InstallFake("ParvistoSIMS.exe", Prog("ParvistoSIMS.exe"));
  Doc().SIMSAttendance7 = 0;
  EXPECT_EQ(Doc().CheckForUpdates(), 1);
  // Put back to 1, so that the second call differs from the working set-up by the program name
  // alone.
  Doc().SIMSAttendance7 = 1;
  Doc().m_strProgramFileName = "ParvistoTest";
  EXPECT_EQ(Doc().CheckForUpdates(), 1);
  EXPECT_FALSE(Logged("Checking for PV Updates"));
  EXPECT_TRUE(Runs().empty());
}

TEST_F(Sims7, ConfigurationEditKeepsLongFilesWholeAndReportsAMissingOne) {
  // 200 entries of 29 to 31 bytes make 6090 bytes, enough to show up a read that stops after a
  // small buffer.
  std::string body;
  for (int i = 0; i < 200; ++i)
    body += "  <add key=\"k" + std::to_string(i) + "\" value=\"v\"/>\r\n";
  Write(Prog("ParvistoSIMS.exe.config"), "<configuration>\r\n" + body + "</configuration>\r\n");
  Doc().SIMSdotnet4 = 1;
  Doc().EditSIMSHelperConfig(Prog("").substr(0, Prog("").size() - 1));
  EXPECT_EQ(Read(Prog("ParvistoSIMS.exe.config")),
            std::string("<configuration>") + kFourOnly + body + "</configuration>\r\n");
  EXPECT_TRUE(Logged("supportedRuntime version=v4.0 only"));

  Doc().EditSIMSHelperConfig(Root("nowhere"));
  EXPECT_TRUE(Logged("Config file edit failed-file not found"));
}

TEST_F(Sims7, ConnectIniIsCopiedFromTheProgramsDrive) {
  const std::string drives = Root("drives");
  fs::create_directories(drives + "/d/Parvisto");
  // PV_DRIVE_ROOT is the drives folder, so this program folder counts as drive D: and the search
  // goes there instead of C:. The old Connect.INI must be overwritten.
  Doc().SetProgramFolder(drives + "/d/Parvisto");
  Write(drives + "/d/Program Files/SIMS/SIMS .net/connect.ini", "[connect]\r\nserver=one\r\n");
  Write(drives + "/d/Parvisto/Connect.INI", "old");

  Doc().FindSIMSConnectINI("Program Files");

  EXPECT_TRUE(Logged("Searching for connect.ini here: D:\\Program Files\\SIMS\\SIMS .net"));
  EXPECT_TRUE(Logged("Connect INI found at D:\\Program Files\\SIMS\\SIMS .net"));
  EXPECT_TRUE(Logged("Connect INI copied"));
  EXPECT_EQ(Read(drives + "/d/Parvisto/Connect.INI"), "[connect]\r\nserver=one\r\n");

  // The fixture creates drive S: without a SIMS folder, so this source does not exist.
  Doc().SIMSServer = "S:\\SIMS";
  Doc().CopyConnectINI();
  EXPECT_TRUE(Logged("Connect INI NOT found at S:\\SIMS"));
}

}  // namespace

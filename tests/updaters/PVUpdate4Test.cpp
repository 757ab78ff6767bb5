/*
 * Runs the file updater in-process against a simulated service, web host and digest host, and
 * checks the files, requests, prompts and log lines that result. A test arranges the program
 * folder, the applications the service reports and the files the web host serves, then calls Run,
 * then reads the outcome from disk and from the recorders. Prompter, progress window, log folder
 * and simulator outlive a Run, so a test that runs more than once sees the traces of earlier runs
 * unless it clears them first.
 */
#include "updaters/pvupdate4/PVUpdate4App.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "platform/ProcessRunner.h"
#include "testing/pefixture/PeFixture.h"
#include "updaters/shared/UpdaterSettings.h"
#include "tests/updaters/UpdaterFixture.h"

namespace {

using pv::testing::MakePeWithFileVersion;

class PVUpdate4 : public UpdaterFixture {
 protected:
  void SetUp() override {
    // The base SetUp comes first: it creates the folders and starts the simulator whose ports go
    // into the central settings file. The two variables set here steer where the framework's
    // RegAsm is looked for and where the fake programs write down how they were started.
    UpdaterFixture::SetUp();
    setenv("PV_WINDOWS_DIR", Root("windows").c_str(), 1);
    setenv("PV_FAKE_RECORD", Root("fake-record.txt").c_str(), 1);
  }

  // One run in-process with the recording progress window and no install pauses.
  void Run(const std::vector<std::string>& args = {}) {
    // The app object lives for one run only, while the progress window and the prompter are passed
    // in from the fixture, so a test can script the answers beforehand and read the calls
    // afterwards. A test that sets m_runner replaces the real process runner.
    CPVUpdate4App app(m_progress, m_prompter, m_runner ? *m_runner : m_realRunner);
    app.SetProgramFolder(Root("prog"));
    app.sleep = [](int) {};
    if (m_isRunning) app.isRunning = m_isRunning;
    app.InitInstance(args);
  }
  void AddApplication(const std::string& process, const std::string& buildRef,
                      const std::string& checkVersion) {
    ASSERT_TRUE(Sim().AddApplication(
        {{"BuildRef", buildRef}, {"ProcessName", process}, {"CheckVersion", checkVersion}}));
  }
  // Serves the file and publishes its digest.
  void Offer(const std::string& name, const std::string& content) {
    Serve(name, content);
    Publish(name, content);
  }
  std::vector<std::string> Gets() {
    std::vector<std::string> paths;
    // The start page and the digest list are left out, so what remains are the update files asked
    // for, in request order and with repeats kept. Tests rely on the repeats to count how often a
    // file was fetched.
    for (const auto& r : Sim().Requests())
      if (r.verb == "GET" && r.path != "/" && r.path != "/digests.txt") paths.push_back(r.path);
    return paths;
  }
  int Posts(const std::string& method) {
    int count = 0;
    for (const auto& r : Sim().Requests()) count += r.verb == "POST" && r.method == method;
    return count;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& call : m_prompter.Calls()) texts.push_back(call.text);
    return texts;
  }
  // The workstation number 3 is the WSID in the fixture's local settings. The closing line end
  // makes the text match right up to the end of its line, so a longer message that merely begins
  // with it does not count.
  bool Logged(const std::string& text) const { return LogHas(" WSID: 3\tPVUP4\t" + text + "\r\n"); }
  std::vector<std::string> Records() const {
    std::vector<std::string> lines;
    std::istringstream in(Read(Root("fake-record.txt")));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }
  static void InstallFake(const std::string& fake, const std::string& path) {
    // The target may lie in a folder that does not exist yet, as with the framework folder below
    // the fake Windows folder, and copy_file does not create parents.
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file(std::string(PV_FAKES_DIR) + "/" + fake, path,
                  fs::copy_options::overwrite_existing);
  }

  CRecordingProgress m_progress;
  pv::CScriptedPrompter m_prompter;
  pv::CProcessRunner m_realRunner;
  pv::IProcessRunner* m_runner = nullptr;
  // Answers whether a target file is in use. The default says no, so replacing files does not
  // depend on what else the machine is running.
  std::function<bool(const std::string&)> m_isRunning = [](const std::string&) { return false; };
};

// What the updaters make of the shared settings files: the central file of the school the
// local file names (a workstation without a school reads "PVCentralSettings.INI"), the
// proxy the system's unless the file says otherwise, and the secure pair for the service,
// which is always reached over the secure link.
TEST_F(PVUpdate4, SettingsAsTheUpdatersReadThem) {
  const std::string data = Root("data");
  Write(data + "/Parvisto/PVCentralSettings.INI", "[SETTINGS]\r\nWebHost=noschool.example\r\n");
  // A decoy: with SchID=0 the expected host is noschool.example, so reading a file numbered 0
  // would show up as school0.example.
  Write(data + "/Parvisto/PVCentralSettings0.INI", "[SETTINGS]\r\nWebHost=school0.example\r\n");
  struct Case {
    const char* name;
    std::string local, central;
    std::string webHost;
    HttpProxyMode service, download;
    std::string serviceProxy, downloadProxy;
  };
  const std::string school42 = "SchID=42\r\nDataFilePath=" + data + "\r\n";
  const Case cases[] = {
      {"no school", "SchID=0\r\nDataFilePath=" + data + "\r\n", "", "noschool.example",
       HttpProxyMode::System, HttpProxyMode::System, "", ""},
      {"no proxy type", school42, "WebHost=w.example\r\n", "w.example", HttpProxyMode::System,
       HttpProxyMode::System, "", ""},
      {"direct", school42, "ProxyType=0\r\n", "www.parvisto.net", HttpProxyMode::Direct,
       HttpProxyMode::System, "", ""},
      {"named proxies", school42,
       "ProxyType=2\r\nProxyAddress=plain.proxy\r\nProxyPort=8080\r\n"
       "ProxyAddress_sec=secure.proxy\r\nProxyPort_sec=8443\r\n",
       "www.parvisto.net", HttpProxyMode::Named, HttpProxyMode::Named, "secure.proxy:8443",
       "plain.proxy:8080"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteLocal(c.local);
    Write(data + "/Parvisto/PVCentralSettings42.INI", "[SETTINGS]\r\n" + c.central);
    const UpdaterSettings s = updatersettings::ReadPVUpdate4Settings(Root("prog"));
    EXPECT_EQ(c.webHost, s.WebHost);
    const HttpSettings service = updatersettings::ServiceAccess(s);
    const HttpSettings download = updatersettings::DownloadAccess(s);
    EXPECT_EQ(c.service, service.proxyMode);
    EXPECT_EQ(c.download, download.proxyMode);
    // A proxy address is compared only in Named mode; in the other modes the access does not
    // depend on it.
    if (c.service == HttpProxyMode::Named) {
      EXPECT_EQ(c.serviceProxy, service.proxy);
    }
    if (c.download == HttpProxyMode::Named) {
      EXPECT_EQ(c.downloadProxy, download.proxy);
    }
  }
}

TEST_F(PVUpdate4, NewerVerifiedFileIsInstalledAndTheRunIsLogged) {
  Write(Prog("Tool.exe"), MakePeWithFileVersion("1.0"));
  const std::string newer = MakePeWithFileVersion("1.1");
  Offer("Tool.exe", newer);
  AddApplication("Tool.exe", "1.1", "1");
  Run();
  EXPECT_EQ(Read(Prog("Tool.exe")), newer);
  // The download passes through the Update folder, so a finished installation must leave nothing
  // there.
  EXPECT_FALSE(Exists(UpdateFile("Tool.exe")));
  EXPECT_EQ(Gets(), std::vector<std::string>{"/Tool.exe"});
  EXPECT_TRUE(Messages().empty());
  for (const char* line :
       {"*** PVUpdate4 StartUp ***",
        "Launchflag= ", "Processname: Tool Installed: 1.0 Latest on server: 1.1",
        "Downloading update for : Tool", "File verified: Tool.exe", "*** PVUpdate4 CloseDown ***"})
    EXPECT_TRUE(Logged(line)) << line << "\n" << Log();
  EXPECT_EQ(m_progress.status, "Updating");
  EXPECT_EQ(m_progress.pos, 10);
}

TEST_F(PVUpdate4, BadCopiesLeaveTheInstalledFile) {
  const std::string old = MakePeWithFileVersion("1.0");
  const std::string newer = MakePeWithFileVersion("1.1");
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::string> messages;
  };
  // The closing message is the same for every bad copy, including those where the web host did
  // deliver a file: a failed check also ends as error code 404.
  const std::string noUpdate =
      "Auto update has not been able to download the update to Tool\nError code: 404";
  // The first three rows deliver a complete file that the digest list does not vouch for, and give
  // only the closing message. The last two fail on the length, which adds a message with both
  // sizes: a cut transfer reports half the bytes, and one without a stated length leaves the
  // actual size blank.
  const std::vector<Case> cases = {
      {"tampered",
       [&] {
         Serve("Tool.exe", newer + "x");
         Publish("Tool.exe", newer);
       },
       {noUpdate}},
      {"not listed",
       [&] {
         Serve("Tool.exe", newer);
         Publish("Other.exe", newer);
       },
       {noUpdate}},
      {"no digest list", [&] { Serve("Tool.exe", newer); }, {noUpdate}},
      {"cut short",
       [&] {
         Offer("Tool.exe", newer);
         ASSERT_TRUE(Sim().SetFailure("cut", 0, 0, "Tool.exe"));
       },
       {"Failed to download file- Actual size: " + std::to_string(newer.size()) +
            " Downloaded: " + std::to_string(newer.size() / 2),
        noUpdate}},
      {"no length",
       [&] {
         Offer("Tool.exe", newer);
         ASSERT_TRUE(Sim().SetFailure("nolength", 0, 0, "Tool.exe"));
       },
       {"Failed to download file- Actual size:  Downloaded: " + std::to_string(newer.size()),
        noUpdate}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptying the web folder also removes digests.txt. The text collected in m_digests has to go
    // as well, because Publish appends to it and writes the whole of it out again, which would
    // bring back the digest of an earlier case.
    fs::remove_all(Root("www"));
    fs::create_directories(Root("www"));
    m_digests.clear();
    ASSERT_TRUE(Sim().ClearFailure());
    m_prompter = pv::CScriptedPrompter();
    ASSERT_TRUE(Sim().Reset());
    Write(Prog("Tool.exe"), old);
    AddApplication("Tool.exe", "1.1", "1");
    c.arrange();
    Run();
    EXPECT_EQ(Read(Prog("Tool.exe")), old);
    EXPECT_FALSE(Exists(UpdateFile("Tool.exe")));
    // No partly fetched file may stay behind either, under its final name or with .part added.
    EXPECT_FALSE(Exists(UpdateFile("Tool.exe.part")));
    EXPECT_EQ(Messages(), c.messages);
  }
}

TEST_F(PVUpdate4, ServiceRefusingTheLogInIsAskedFourTimes) {
  ASSERT_TRUE(Sim().SetFailure("status", 401, 0, "GetAllAppVersions"));
  Run();
  EXPECT_EQ(Posts("GetAllAppVersions"), 4);
  // A failed attempt that is followed by another logs the full service path. The last one logs a
  // different form, with the method alone and a line break before "request", so four posts give
  // three of these lines and one of the other.
  const std::string repeat =
      "Http error : 401 in: /TestService1Setup/Service1.asmx/GetAllAppVersions, request: ";
  size_t repeats = 0;
  const std::string log = Log();
  // The search resumes one character after the last hit, which is enough to move past it and count
  // each line once.
  for (size_t at = log.find(repeat); at != std::string::npos; at = log.find(repeat, at + 1))
    ++repeats;
  EXPECT_EQ(repeats, 3u);
  EXPECT_TRUE(Logged("Http error : 401 in: /GetAllAppVersions, \nrequest: ")) << log;
  EXPECT_TRUE(Logged("XML - Failed to get latest version. Status="));
  ASSERT_EQ(m_prompter.Calls().size(), 1u);
  const auto& dialog = m_prompter.Calls()[0];
  EXPECT_EQ(dialog.kind, "RunDialog");
  EXPECT_EQ(dialog.name, "UpdateErrorDlg");
  EXPECT_EQ(dialog.fields.at("title"), "Unable to connect to Parvisto");
  // The link joins https with the WebHost setting, which in the fixture is the simulator's plain
  // port; that is why PlainHostPort stands behind a secure scheme here.
  EXPECT_EQ(dialog.fields.at("link"),
            "https://" + Sim().PlainHostPort() +
                "/2006/help/logged_in/knowledge_base/direct_search.cfm?text_to_search=336");
}

TEST_F(PVUpdate4, BridgeFilesAreSkippedByExactNameWhenTheSettingIsOff) {
  // The names differ in case on purpose. parvistoSIMS.exe and pv_simsdotnet.dll are held back
  // because the local settings do not turn SIMSDOTNETDLL on, whereas ParvistoSIMS.exe is another
  // name to the exact comparison and is installed like an ordinary file.
  for (const char* name : {"parvistoSIMS.exe", "pv_simsdotnet.dll", "ParvistoSIMS.exe"}) {
    Offer(name, std::string("new ") + name);
    AddApplication(name, "2.0", "0");
  }
  Offer("ParvistoSIMS.zip", "zip");  // not reached: the .exe is found
  Run();
  EXPECT_EQ(Gets(), std::vector<std::string>{"/ParvistoSIMS.exe"});
  EXPECT_EQ(Read(Prog("ParvistoSIMS.exe")), "new ParvistoSIMS.exe");
}

TEST_F(PVUpdate4, WhetherAFileIsUpdated) {
  struct Case {
    const char* checkVersion;
    const char* installed;  // nullptr: no file; "plain": a file without version
    const char* buildRef;
    bool updated;
  };
  // With CheckVersion 0 a file is fetched only when it is missing, so 1.0 stays even against 9.9.
  // With 1 the versions are compared part by part as numbers: 4.10 is newer than 4.9 because 10 is
  // greater than 9, though as text it would sort lower. An installed file without a version is
  // left alone, and a missing one is fetched unless the BuildRef is empty.
  const std::vector<Case> cases = {
      {"0", "1.0", "9.9", false},         {"0", nullptr, "1.0", true},
      {"1", "9.0.0.0", "10.0.0.0", true}, {"1", "4.9", "4.10", true},
      {"1", "1.2", "1.2", false},         {"1", "1.3", "1.2", false},
      {"1", "plain", "5.0", false},       {"1", nullptr, "1.0", true},
      {"1", nullptr, "", false},          {"yes", nullptr, "1.0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.checkVersion) + " " + (c.installed ? c.installed : "-") + " " +
                 c.buildRef);
    // Gets is expected to hold one request or none for each row, so the requests of the row before
    // must be gone.
    ASSERT_TRUE(Sim().Reset());
    fs::remove(Prog("App.dll"));
    const std::string old = !c.installed ? ""
                            : std::string(c.installed) == "plain"
                                ? "plain file"
                                : MakePeWithFileVersion(c.installed);
    if (c.installed) Write(Prog("App.dll"), old);
    // The added "b" keeps the offered bytes different from the installed ones even where the
    // versions are equal, as with 1.2 against 1.2; otherwise an unwanted replacement would go
    // unnoticed.
    const std::string newer = MakePeWithFileVersion(std::string(c.buildRef) + "b");
    m_digests.clear();
    Offer("App.dll", newer);
    AddApplication("App.dll", c.buildRef, c.checkVersion);
    Run();
    EXPECT_EQ(Gets().size(), c.updated ? 1u : 0u);
    if (c.updated) {
      EXPECT_EQ(Read(Prog("App.dll")), newer);
    } else if (c.installed) {
      EXPECT_EQ(Read(Prog("App.dll")), old);
    }
  }
}

TEST_F(PVUpdate4, LaunchFlagsStartTheirProgramAfterTheRun) {
  InstallFake("PVUpdate5", Prog("ParvistoP"));
  InstallFake("PVUpdate5", Prog("Tavrel"));
  struct Case {
    std::vector<std::string> args;
    const char* started;  // nullptr: nothing
    const char* line;
  };
  const std::vector<Case> cases = {
      {{}, nullptr, nullptr},
      {{"3"}, nullptr, nullptr},
      {{"1"}, "ParvistoP", "Launching "},
      {{"2"}, "Tavrel", "Launching "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "none" : c.args[0]);
    // Without this the record of the previous case would end the wait below at once and be taken
    // for this case's program.
    fs::remove(Root("fake-record.txt"));
    Run(c.args);
    // The started program records itself once it runs; a busy machine may take a while.
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (c.started && Records().empty() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!c.started) {
      EXPECT_TRUE(Records().empty());
      continue;
    }
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_NE(Records()[0].find("\t" + Prog(c.started)), std::string::npos) << Records()[0];
    // The log names the program with .exe, while the file that is started, as its own record
    // shows, has no extension.
    EXPECT_TRUE(Logged(std::string(c.line) + Root("prog") + "/" + c.started + ".exe")) << Log();
  }
  EXPECT_TRUE(Logged("Launchflag= 2"));
}

TEST_F(PVUpdate4, TheBridgeLibraryIsRegisteredAgainAfterItsUpdate) {
  // WriteLocal replaces the whole file, so the school, workstation and folders have to be given
  // again beside the switch that lets the bridge library through.
  WriteLocal("SchID=42\r\nWSID=3\r\nSIMSDOTNETDLL=1\r\nDataFilePath=" + Root("data") +
             "\r\nLogFilePath=" + Root("logs") + "\r\n");
  Offer("pv_simsdotnet.dll", "bridge");
  AddApplication("pv_simsdotnet.dll", "3.0", "0");
  // Without the framework: the message, and the library stays unregistered.
  Run();
  EXPECT_EQ(Read(Prog("pv_simsdotnet.dll")), "bridge");
  // The message comes twice, matching the two RegAsm calls seen further down: one to unregister
  // the old library and one to register the new one. The download itself is installed all the
  // same.
  EXPECT_EQ(Messages(),
            std::vector<std::string>(
                2,
                "Unable to find a valid .net framework installation on this machine\n\nPlease "
                "ensure SIMS is installed and working and try again"));

  // CheckVersion is 0, so the library is fetched a second time only if it is missing.
  fs::remove(Prog("pv_simsdotnet.dll"));
  InstallFake("RegAsm.exe", Root("windows/Microsoft.NET/Framework/v2.0.50727/RegAsm.exe"));
  m_prompter = pv::CScriptedPrompter();
  Run();
  const std::vector<std::string> runs = Records();
  ASSERT_EQ(runs.size(), 2u);
  const std::string component = Root("prog") + "/PV_SIMSDOTNET.dll";
  EXPECT_NE(runs[0].find("RegAsm.exe\t" + component + "\t/unregister"), std::string::npos)
      << runs[0];
  // The second record must end with the library's path: this is the registering call, which
  // carries no /unregister behind it.
  EXPECT_EQ(runs[1].substr(runs[1].size() - component.size() - 1), "\t" + component);
  EXPECT_TRUE(Logged(" \"" + component + "\" /unregister"));
}

TEST_F(PVUpdate4, CancelAnsweredNoFetchesTheSameFileAgain) {
  Offer("Tool.exe", std::string(300000, 'x'));
  AddApplication("Tool.exe", "1.0", "1");
  m_progress.cancelAtPump = 1;
  m_prompter.Push(IDNO);
  Run();
  // Answering No to the cancel question does not resume the broken transfer; the file is requested
  // again from the start and arrives with all 300000 bytes.
  EXPECT_EQ(Gets(), (std::vector<std::string>{"/Tool.exe", "/Tool.exe"}));
  EXPECT_EQ(Read(Prog("Tool.exe")).size(), 300000u);
  ASSERT_EQ(m_prompter.Calls().size(), 1u);
  EXPECT_EQ(m_prompter.Calls()[0].caption, "Auto Update");
  EXPECT_NE(std::find(m_progress.statuses.begin(), m_progress.statuses.end(), "Downloading update"),
            m_progress.statuses.end());

  // Answered Yes: the run stops, still closing its log.
  ASSERT_TRUE(Sim().ClearRequests());
  fs::remove(Prog("Tool.exe"));
  AddApplication("Other.exe", "1.0", "1");
  m_progress = CRecordingProgress();
  m_progress.cancelAtPump = 1;
  m_prompter = pv::CScriptedPrompter();
  m_prompter.Push(IDYES);
  Run();
  EXPECT_EQ(Gets(), std::vector<std::string>{"/Tool.exe"});
  EXPECT_FALSE(Exists(Prog("Tool.exe")));
  EXPECT_TRUE(Logged("Cancelling update"));
}

TEST_F(PVUpdate4, ARunningTargetIsAFailedCopyAndItsDownloadWaits) {
  Write(Prog("Tool.exe"), "old");
  Offer("Tool.exe", "new");
  AddApplication("Tool.exe", "1.0", "0");
  fs::remove(Prog("Tool.exe"));
  Write(Prog("Tool.exe"), MakePeWithFileVersion("0.9"));
  AddApplication("Tool.exe", "1.0", "1");
  // The installed 0.9 is older than 1.0, so the file is downloaded and checked as usual; only the
  // copy over the running program fails. The new file then stays in the Update folder and the old
  // program stays in place.
  m_isRunning = [](const std::string&) { return true; };
  m_prompter.Push(IDOK);
  Run();
  EXPECT_EQ(Read(UpdateFile("Tool.exe")), "new");
  EXPECT_EQ(Read(Prog("Tool.exe")), MakePeWithFileVersion("0.9"));
  ASSERT_FALSE(m_prompter.Calls().empty());
  EXPECT_EQ(m_prompter.Calls()[0].caption, "Error");
  EXPECT_EQ(m_prompter.Calls()[0].text,
            "UpgradeExe failed with error 26: Text file busy\n\nPlease make note of this error and "
            "report to Parvisto support - Thank you");
}

TEST_F(PVUpdate4, RepliesWithoutUsableApplicationsChangeNothing) {
  Write(Prog("Tool.exe"), "old");
  // The last reply is well-formed, but its names carry a path. They are refused before any
  // request, since such a name could lead a download out of the program folder or into a
  // subfolder. The loop clears nothing between replies because no request or message is expected
  // from any of them.
  const std::vector<std::string> replies = {
      "",  // 200 with an empty answer: "OK!"
      "not xml at all",
      "<?xml version=\"1.0\"?><xml><Application/><Application>text</Application></xml>",
      "<xml><Application><BuildRef>9</BuildRef><ProcessName>..\\Tool.exe</ProcessName></"
      "Application>"
      "<Application><BuildRef>9</BuildRef><ProcessName>sub/Tool.exe</ProcessName></Application></"
      "xml>",
  };
  for (const std::string& reply : replies) {
    SCOPED_TRACE(reply);
    ASSERT_TRUE(Sim().SetReply("GetAllAppVersions", reply));
    Run();
    EXPECT_TRUE(Gets().empty());
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Read(Prog("Tool.exe")), "old");
  }
  EXPECT_TRUE(Logged("ProcessName is not a plain file name: ..\\Tool.exe"));
}

TEST_F(PVUpdate4, ANameWithoutADotIsFetchedThreeTimesAtMost) {
  AddApplication("README", "1", "0");
  m_prompter.Push(IDOK);
  Run();
  // Nothing is offered under this name, so every request fails. The nine requests are the whole
  // traffic for the entry, and the user sees one message at the end.
  EXPECT_EQ(Gets(), std::vector<std::string>(9, "/README"));
  // The message shows the part of the name before the dot, "Tool" for Tool.exe. Without a dot that
  // part is empty, so the text breaks off after "to ".
  EXPECT_EQ(Messages(),
            std::vector<std::string>{
                "Auto update has not been able to download the update to \nError code: 404"});
}

}  // namespace

/*
 * Runs the updater inside the test process against the simulated host and checks what it fetched,
 * what it installed and what it told the user. A test offers files on the host, calls Run with the
 * command-line arguments, and then reads the request list, the program folder and the recorded
 * prompts. Waiting and the check for a running program are replaced by functions, so retries cost
 * no time and a test decides when the program ends.
 */
#include "updaters/pvupdate3/PVUpdate3App.h"

#include "tests/updaters/UpdaterFixture.h"

namespace {

// Progress and prompts belong to the fixture and not to the app, so they outlive each Run and
// their records add up when a test runs the updater twice.
class PVUpdate3 : public UpdaterFixture {
 protected:
  void SetUp() override {
    UpdaterFixture::SetUp();
    Write(Prog("ParvistoP"), "old program");
  }
  void Run(const std::vector<std::string>& args) {
    // Each Run builds a new app, and m_isRunning is handed over at this point, so a test has to
    // set it beforehand. The limit on the wait lets a program that never ends lead to a message
    // instead of an endless loop.
    CPVUpdate3App app(m_progress, m_prompter);
    app.SetProgramFolder(Root("prog"));
    app.sleep = [](int) {};
    app.isRunning = m_isRunning;
    app.runningWaitMs = 2000;
    app.InitInstance(args);
  }
  // Serves a file and publishes the digest of the same content, so the download passes its
  // integrity check. A test that wants a mismatch makes the two calls itself with different
  // content.
  void Offer(const std::string& name, const std::string& content) {
    Serve(name, content);
    Publish(name, content);
  }
  std::vector<std::string> Gets() {
    std::vector<std::string> paths;
    // Leaves out the root page and the digest list, so that only attempts to fetch a program file
    // remain.
    for (const auto& r : Sim().Requests())
      if (r.verb == "GET" && r.path != "/" && r.path != "/digests.txt") paths.push_back(r.path);
    return paths;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& call : m_prompter.Calls()) texts.push_back(call.text);
    return texts;
  }

  CRecordingProgress m_progress;
  pv::CScriptedPrompter m_prompter;
  std::function<bool(const std::string&)> m_isRunning = [](const std::string&) { return false; };
};

TEST_F(PVUpdate3, MainProgramIsFetchedUnderEachExtensionAndInstalledAsItsProgramFile) {
  Offer("parvistop.exe", "new program");
  Run({"ParvistoP"});
  // Each extension is tried three times before the next. Here .doc fails three times and .exe
  // succeeds at once, so .zip is never requested.
  EXPECT_EQ(Gets(), (std::vector<std::string>{"/parvistop.doc", "/parvistop.doc", "/parvistop.doc",
                                              "/parvistop.exe"}));
  EXPECT_EQ(Read(Prog("ParvistoP")), "new program");
  EXPECT_FALSE(Exists(UpdateFile("parvistop.exe")));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Update successful"});
  EXPECT_EQ(m_progress.picture, 129);
  ASSERT_FALSE(m_progress.statuses.empty());
  EXPECT_EQ(m_progress.statuses[0], "Downloading update");
  EXPECT_EQ(m_progress.status, "Updating");
}

// A main program larger than any reply the program takes by default is still a program.
TEST_F(PVUpdate3, ALargeMainProgramIsInstalled) {
  // This is 41943040 bytes. The replaced part has the same 11 characters as "new program", so the
  // size stays the same.
  std::string program(40u << 20, 'p');
  program.replace(0, 11, "new program");
  Offer("parvistop.doc", program);
  Run({"ParvistoP"});
  EXPECT_EQ(Messages(), std::vector<std::string>{"Update successful"});
  // Compared inside EXPECT_TRUE so that a failure does not print both 40 MB strings.
  EXPECT_TRUE(Read(Prog("ParvistoP")) == program);
}

// Without an argument the updater goes for the main program. All nine attempts fail, and one
// message reports the status of the last.
TEST_F(PVUpdate3, NothingOnTheHostEndsWithTheLastStatus) {
  Run({});
  std::vector<std::string> expected;
  for (const char* ext : {".doc", ".exe", ".zip"})
    for (int i = 0; i < 3; ++i) expected.push_back(std::string("/parvistop") + ext);
  EXPECT_EQ(Gets(), expected);
  EXPECT_EQ(
      Messages(),
      std::vector<std::string>{
          "Auto update has not been able to download the update to parvistop\nError code: 404"});
  EXPECT_EQ(Read(Prog("ParvistoP")), "old program");
}

TEST_F(PVUpdate3, TavrelInAnyCaseReadsItsOwnSettingsFile) {
  // The main program's files point elsewhere; Settings.INI names the simulator.
  WriteCentral("WebHost=127.0.0.1:1\r\n");
  Write(Prog("Settings.INI"), "[SETTINGS]\r\nProxyType=0\r\nWebHost=" + Sim().PlainHostPort() +
                                  "\r\nDigestHost=" + Sim().HostPort() + "\r\n");
  Write(Prog("Tavrel"), "old tavrel");
  Offer("tavrel.doc", "new tavrel");
  // Whatever the case of the argument, the request uses lower case and the file is installed under
  // the name "Tavrel".
  Run({"TaVrEl"});
  EXPECT_EQ(Gets(), std::vector<std::string>{"/tavrel.doc"});
  EXPECT_EQ(Read(Prog("Tavrel")), "new tavrel");
  EXPECT_EQ(m_progress.picture, 133);
}

TEST_F(PVUpdate3, ZipIsLeftForTheUserAndBadDownloadsAreNotInstalled) {
  Offer("parvistop.zip", "zip");
  // The digest belongs to other content than the file served, so the .exe is refused and deleted.
  // The updater then goes on to .zip, which explains the order of the two messages.
  Serve("parvistop.exe", "tampered");
  Publish("parvistop.exe", "published");
  Run({"ParvistoP"});
  EXPECT_EQ(Read(Prog("ParvistoP")), "old program");
  EXPECT_EQ(Read(UpdateFile("parvistop.zip")), "zip");
  EXPECT_FALSE(Exists(UpdateFile("parvistop.exe")));
  // Fatal, because the lines below index both messages.
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[0].rfind("The update parvistop.exe failed its integrity check", 0), 0u);
  EXPECT_EQ(Messages()[1],
            "You have received an automatic update from Parvisto as a zip file\n\nPlease extract "
            "this into the x:\\Program Files\\Parvisto folder\nThank you");
}

TEST_F(PVUpdate3, TheProgramIsReplacedOnlyOnceItHasEnded) {
  Offer("parvistop.doc", "new program");
  int asked = 0;
  m_isRunning = [&](const std::string& path) {
    EXPECT_EQ(path, Prog("ParvistoP"));
    // Answers true twice and then false, so the program counts as ended at the third question and
    // the update is installed only then.
    return ++asked < 3;
  };
  Run({"ParvistoP"});
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(Read(Prog("ParvistoP")), "new program");

  // The first run's "Update successful" would otherwise still be in the list that is compared
  // below.
  m_prompter = pv::CScriptedPrompter();
  m_isRunning = [](const std::string&) { return true; };
  Offer("parvistop.doc", "newer program");
  Run({"ParvistoP"});
  // The content from the first run is still there, so the newer download was not installed over a
  // running program.
  EXPECT_EQ(Read(Prog("ParvistoP")), "new program");
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "The program is still running, so the update could not be installed."});
}

TEST_F(PVUpdate3, ATargetThatIsNoFileNameFetchesNothing) {
  // The argument holds a folder step, so it is turned down before any download, with a single
  // message to the user.
  Run({"../ParvistoP"});
  EXPECT_TRUE(Gets().empty());
  EXPECT_EQ(Messages().size(), 1u);
}

}  // namespace

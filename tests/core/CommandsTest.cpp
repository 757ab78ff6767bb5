/*
 * Runs the document's menu commands and checks what reaches the browser, the user and the day log.
 * Most tests give the document an opener that just records its targets; those about failing to
 * open use the real opener on a recording process runner, so no browser starts. A scripted
 * prompter answers the dialogs and keeps their texts. The failure tests open the log before the
 * command, then read it back from the program folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/Opener.h"
#include "platform/ProcessRunner.h"
#include "tests/core/DocFixture.h"

namespace {

TEST(CoreCommands, NumberTracePage) {
  // The interface type selects the system number at the end of the address, and the two often
  // differ: type 1 gives 6 and type 12 gives 15. In the last case demo mode 3 replaces the
  // school's id and session key with a fixed school id and the demo password.
  struct Case {
    int interfaceType, demo;
    std::string expected;
  } cases[] = {
      {1, 0,
       "https://reports.parvisto.net/redesign2/reports/"
       "number_trace.cfm?HIDSID=42&HID=tok%2Fen&product=1&system=6"},
      {5, 0,
       "https://reports.parvisto.net/redesign2/reports/"
       "number_trace.cfm?HIDSID=42&HID=tok%2Fen&product=1&system=5"},
      {12, 0,
       "https://reports.parvisto.net/redesign2/reports/"
       "number_trace.cfm?HIDSID=42&HID=tok%2Fen&product=1&system=15"},
      {16, 0,
       "https://reports.parvisto.net/redesign2/reports/"
       "number_trace.cfm?HIDSID=42&HID=tok%2Fen&product=1&system=16"},
      {20, 0,
       "https://reports.parvisto.net/redesign2/reports/"
       "number_trace.cfm?HIDSID=42&HID=tok%2Fen&product=1&system=20"},
      {8, 3,
       "https://reports.parvisto.net/redesign2/reports/"
       "number_trace.cfm?schoolid=9999&password=demo&product=1&system=11"},
  };
  for (const Case& c : cases) {
    // A new document and recorder for each case, so exactly one target is expected every time.
    DocFixture f;
    pv::CRecordingOpener opener;
    f.Doc().SetOpener(&opener);
    f.Doc().m_strSchID = "42";
    // The slash shows that the key is escaped: it must appear as %2F in the address.
    f.Doc().m_strSessionHash = "tok/en";
    f.Doc().InterfaceType = c.interfaceType;
    f.Doc().Demo = c.demo;
    f.Doc().DemoPW = "demo";
    f.Doc().OnSearchPhoneNumber();
    ASSERT_EQ(opener.Targets().size(), 1u);
    EXPECT_EQ(opener.Targets()[0], c.expected);
  }
}

TEST(CoreCommands, HelpPagesOpenThroughTheOpener) {
  DocFixture f;
  pv::CRecordingOpener opener;
  f.Doc().SetOpener(&opener);
  f.Doc().OnOnlineKnowledgebase();
  f.Doc().LogFilePath = f.Prog("");
  // Answers the first file dialog with a path. The second is cancelled and must open nothing,
  // which is why two targets are expected from three commands.
  f.Prompter().PushPath(f.Prog("17-12-2026.txt"));
  f.Doc().OnViewLogFile();
  f.Prompter().Push(IDCANCEL);
  f.Doc().OnViewLogFile();
  ASSERT_EQ(opener.Targets().size(), 2u);
  EXPECT_EQ(opener.Targets()[0],
            "https://support.parvisto.net/support/index.php?Default&product=7");
  EXPECT_EQ(opener.Targets()[1], f.Prog("17-12-2026.txt"));
}

// The log viewer starts in the day log's folder as this computer reaches it.
TEST(CoreCommands, LogViewerStartsInTheMappedLogsFolder) {
  DocFixture f;
  pv::CRecordingOpener opener;
  f.Doc().SetOpener(&opener);
  f.Doc().LogFilePath = "S:\\Data\\Parvisto\\Logs";
  // Cancelling is enough here, since the prompter records the folder it was given before any file
  // is chosen.
  f.Prompter().Push(IDCANCEL);
  f.Doc().OnViewLogFile();
  ASSERT_EQ(f.Prompter().Calls().size(), 1u);
  // S: is mapped to the folder drives/s under the test's drive root, backslashes become slashes
  // and a closing slash is added.
  EXPECT_EQ(f.Prompter().Calls()[0].path, f.DriveS("Data/Parvisto/Logs") + "/");
}

// With nothing to open a page, the user is told and the log says so, without the
// session key of the page's address.
TEST(CoreCommands, NothingToOpenAPageIsTold) {
  DocFixture f;
  pv::CRecordingOpener opener;
  // Makes the opener report failure, which is the path that has to tell the user.
  opener.SetResult(false);
  f.Doc().SetOpener(&opener);
  f.Doc().LogFilePath = f.Prog("");
  f.Doc().OpenLog();
  f.Doc().m_strSchID = "42";
  f.Doc().m_strSessionHash = "secret-session-key";
  // The answer to the message box must be queued before the command that shows it.
  f.Prompter().Push(IDOK);
  f.Doc().OnSearchPhoneNumber();
  ASSERT_EQ(f.Prompter().Calls().size(), 1u);
  EXPECT_NE(f.Prompter().Calls()[0].text.find("Parvisto could not open:"), std::string::npos);
  EXPECT_EQ(f.Prompter().Calls()[0].text.find("secret-session-key"), std::string::npos);
  std::string log;
  // The log shares the program folder with other entries, so only .txt files are read.
  for (const auto& e : std::filesystem::directory_iterator(f.Prog("")))
    if (e.path().extension() == ".txt") log += DocFixture::Read(e.path().string());
  EXPECT_NE(log.find("Unable to open https://reports.parvisto.net/"), std::string::npos) << log;
  EXPECT_EQ(log.find("secret-session-key"), std::string::npos);
}

// Online Help when the opener finds no browser, or starts one that refuses to run (a
// browser started for the system administrator): said in words, and in the day log.
TEST(CoreCommands, AHelpPageThatDoesNotOpenIsSaidInWords) {
  // Code 3 has a sentence of its own; the others share one that quotes the code.
  struct Case {
    int exitCode;  // of the desktop's opener, which ends at once
    const char* said;
  } const cases[] = {
      {3, "No program on this computer could open it"},
      {4, "stopped at once without opening it (code 4)"},
      {1, "stopped at once without opening it (code 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exitCode);
    DocFixture f;
    pv::CRecordingProcessRunner runner;
    // Lets the opener find xdg-open whether or not this computer has it, so the outcome queued
    // next is what decides the result.
    runner.SetSearchResult("xdg-open", "/usr/bin/xdg-open");
    runner.PushOutcome(pv::kRunFinished, c.exitCode);
    pv::COpener opener(&runner);
    f.Doc().SetOpener(&opener);
    f.Doc().LogFilePath = f.Prog("");
    f.Doc().OpenLog();
    f.Prompter().Push(IDOK);
    f.Doc().OnHelpTopics();
    ASSERT_EQ(1u, runner.Calls().size());
    // A limit above zero means the opener waits for a while, and so can learn that the program
    // ended at once with a failure code.
    EXPECT_GT(runner.Calls()[0].timeoutMs, 0) << "the opener is watched";
    ASSERT_EQ(f.Prompter().Calls().size(), 1u);
    const std::string text = f.Prompter().Calls()[0].text;
    EXPECT_NE(text.find("Parvisto could not open:\n" + f.Doc().m_strUserGuideURL), std::string::npos)
        << text;
    EXPECT_NE(text.find(c.said), std::string::npos) << text;
    std::string log;
    for (const auto& e : std::filesystem::directory_iterator(f.Prog("")))
      if (e.path().extension() == ".txt") log += DocFixture::Read(e.path().string());
    EXPECT_NE(log.find("Unable to open " + f.Doc().m_strUserGuideURL), std::string::npos) << log;
  }
}

// A page that carries the session key goes to the browser in a page file of a folder only
// this user has; when no such folder can be had, the page is not opened silently: the
// office is told why, and so is the log.
TEST(CoreCommands, APageWithNoPrivateFolderToGoThroughIsTold) {
  DocFixture f;
  pv::CRecordingProcessRunner runner;
  runner.SetSearchResult("xdg-open", "/usr/bin/xdg-open");
  pv::COpener opener(&runner);
  f.Doc().SetOpener(&opener);
  f.Doc().LogFilePath = f.Prog("");
  f.Doc().OpenLog();
  f.Doc().m_strSchID = "42";
  f.Doc().m_strSessionHash = "secret-session-key";
  const char* const names[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME", "TMPDIR"};
  // Holds copies of the values, because the pointers getenv() gives may not outlive the changes
  // below. A variable that was not set gets no entry and so stays unset afterwards.
  std::map<std::string, std::string> saved;
  for (const char* name : names)
    if (const char* value = std::getenv(name)) saved[name] = value;
  for (const char* name : names) unsetenv(name);
  f.WriteProg("not-a-folder", "x");
  // TMPDIR names an ordinary file, so no folder can be made under it, and the other three places
  // are unset.
  setenv("TMPDIR", f.Prog("not-a-folder").c_str(), 1);
  f.Prompter().Push(IDOK);
  f.Doc().OnSearchPhoneNumber();
  // The environment is put back before the checks, so that an ASSERT that leaves the test early
  // cannot pass the changed variables on to later tests. Unsetting first removes the TMPDIR set
  // above if there was none before.
  for (const char* name : names) unsetenv(name);
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
  // The page must be given up before any process starts, although xdg-open was found.
  EXPECT_TRUE(runner.Calls().empty());
  ASSERT_EQ(f.Prompter().Calls().size(), 1u);
  const std::string said = f.Prompter().Calls()[0].text;
  EXPECT_NE(said.find("could not be handed to the web browser"), std::string::npos) << said;
  EXPECT_NE(said.find("no private folder"), std::string::npos) << said;
  EXPECT_EQ(said.find("secret-session-key"), std::string::npos);
  std::string log;
  for (const auto& e : std::filesystem::directory_iterator(f.Prog("")))
    if (e.path().extension() == ".txt") log += DocFixture::Read(e.path().string());
  EXPECT_NE(log.find("Unable to open https://reports.parvisto.net/"), std::string::npos) << log;
  EXPECT_NE(log.find("no private folder"), std::string::npos) << log;
}

}  // namespace

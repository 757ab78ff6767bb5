/*
 * Checks the step that swaps a waiting main program from the Update folder into the program
 * folder. Each test places a waiting file and, where wanted, its published digest, then Run
 * carries out one swap and the test looks at both files, the prompts and the log. The order that
 * matters is: wait for the old program to end, check the digest, copy, and only then delete the
 * waiting file.
 */
#include "updaters/pvupdate5/PVUpdate5Dlg.h"

#include <regex>

#include "tests/updaters/UpdaterFixture.h"

namespace {

class PVUpdate5 : public UpdaterFixture {
 protected:
  void SetUp() override {
    UpdaterFixture::SetUp();
    // The log folder is taken from this file and not from the local settings, which name the same
    // folder: once the file is removed, the log stays empty.
    Write(Prog("PVSettings.INI"), "[SETTINGS]\r\nLogFilePath=" + Root("logs") + "\r\n");
    Write(Prog("ParvistoP"), "old program");
  }
  // One swap-in without pauses; `running` answers whether the program file still runs.
  void Run(std::function<bool(const std::string&)> running = nullptr) {
    CPVUpdate5Dlg dlg(m_progress, m_prompter);
    dlg.SetProgramFolder(Prog(""));
    // Pauses are added up instead of slept, so a test can check their total length without taking
    // that long.
    dlg.sleep = [this](int ms) { m_slept += ms; };
    dlg.isRunning = running ? running : [](const std::string&) { return false; };
    dlg.runningWaitMs = 2000;
    dlg.SwapInUpdate();
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& call : m_prompter.Calls()) texts.push_back(call.text);
    return texts;
  }

  CRecordingProgress m_progress;
  pv::CScriptedPrompter m_prompter;
  int m_slept = 0;
};

TEST_F(PVUpdate5, DocWinsOverExeAndTheOutcomeIsLoggedInItsOwnLineForm) {
  Write(UpdateFile("ParvistoP.DOC"), "doc build");
  Write(UpdateFile("ParvistoP.EXE"), "exe build");
  Publish("ParvistoP.DOC", "doc build");
  Publish("ParvistoP.EXE", "exe build");
  m_prompter.Push(IDOK);
  Run();
  EXPECT_EQ(Read(Prog("ParvistoP")), "doc build");
  EXPECT_FALSE(Exists(UpdateFile("ParvistoP.DOC")));
  EXPECT_EQ(Read(UpdateFile("ParvistoP.EXE")), "exe build");
  ASSERT_EQ(m_prompter.Calls().size(), 1u);
  EXPECT_EQ(m_prompter.Calls()[0].text, "Successful update");
  EXPECT_EQ(m_prompter.Calls()[0].caption, "Parvisto AutoUpdate");
  EXPECT_EQ(m_prompter.Calls()[0].style, unsigned(MB_OK | MB_ICONINFORMATION));
  // The pause of eleven steps comes first, then the lines without workstation or tag.
  EXPECT_EQ(m_slept, 5500);
  EXPECT_EQ(m_progress.pos, 10);
  EXPECT_EQ(m_progress.status, "Updating");
  const std::regex line(
      "\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d\\t(Updateing|Update ok - DOC)\\r\\n");
  const std::string log = Log();
  // In this expression the dot does not match a line end, so .* can only cover the time stamp of
  // the next line. The two entries must therefore follow each other directly and in this order.
  EXPECT_TRUE(std::regex_search(log, std::regex("\\tUpdateing\\r\\n.*\\tUpdate ok - DOC\\r\\n")))
      << log;
  EXPECT_EQ(
      std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator()), 2)
      << log;
}

TEST_F(PVUpdate5, ExeIsSwappedInWithoutLogWhenTheLegacyFileIsGone) {
  fs::remove(Prog("PVSettings.INI"));
  fs::permissions(Prog("ParvistoP"), fs::perms(0755));
  // The waiting file is in lower case and the digest is listed as ParvistoP.exe; both must be
  // found without regard to case. A newly written file has no execute permission, so the 0755
  // checked at the end has to come from the program being replaced.
  Write(UpdateFile("parvistop.exe"), "exe build");
  Publish("ParvistoP.exe", "exe build");
  m_prompter.Push(IDOK);
  Run();
  EXPECT_EQ(Read(Prog("ParvistoP")), "exe build");
  EXPECT_FALSE(Exists(UpdateFile("parvistop.exe")));
  EXPECT_EQ(Log(), "");
  // The new program can still be run.
  EXPECT_EQ(fs::status(Prog("ParvistoP")).permissions(), fs::perms(0755));
}

TEST_F(PVUpdate5, BadOrUncheckedWaitingFilesAreNotCopied) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool waitingFileStays;
    const char* message;
  };
  // A digest that differs or is not listed condemns the waiting file, and it is deleted. A missing
  // list says nothing about the file, so it stays for a later attempt. The old program is kept in
  // all three cases.
  const std::vector<Case> cases = {
      {"tampered", [&] { Publish("ParvistoP.EXE", "published build"); }, false,
       "The Parvisto update failed its integrity check and was deleted."},
      {"not listed", [&] { Publish("Other.EXE", "exe build"); }, false,
       "The Parvisto update failed its integrity check and was deleted."},
      {"no digest list", [] {}, true,
       "The Parvisto update could not be checked, so it was not installed.\nIt will be tried "
       "again the next time Parvisto closes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Root("www/digests.txt"));
    m_digests.clear();
    m_prompter = pv::CScriptedPrompter();
    Write(UpdateFile("ParvistoP.EXE"), "exe build");
    c.arrange();
    m_prompter.Push(IDOK);
    Run();
    EXPECT_EQ(Read(Prog("ParvistoP")), "old program");
    EXPECT_EQ(Exists(UpdateFile("ParvistoP.EXE")), c.waitingFileStays);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_TRUE(LogHas("Update failed verification: "));
  }
}

TEST_F(PVUpdate5, NothingWaitingEndsSilently) {
  Run();
  EXPECT_TRUE(m_prompter.Calls().empty());
  EXPECT_EQ(Read(Prog("ParvistoP")), "old program");
  // The start is logged even when there turns out to be nothing to install.
  EXPECT_TRUE(LogHas("\tUpdateing\r\n"));
}

TEST_F(PVUpdate5, ARunningProgramIsReplacedOnlyAfterItEnds) {
  Write(UpdateFile("ParvistoP.EXE"), "exe build");
  Publish("ParvistoP.EXE", "exe build");
  m_prompter.Push(IDOK);
  int asked = 0;
  Run([&](const std::string& path) {
    EXPECT_EQ(path, Prog("ParvistoP"));
    EXPECT_EQ(Read(Prog("ParvistoP")), "old program");
    // Answers "still running" twice and "ended" on the third question. The check above it runs at
    // every question, so it also shows that the old program is untouched for as long as the wait
    // lasts.
    return ++asked < 3;
  });
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(Read(Prog("ParvistoP")), "exe build");

  // One that never ends within the limit keeps both files.
  Write(UpdateFile("ParvistoP.EXE"), "exe build");
  m_prompter = pv::CScriptedPrompter();
  m_prompter.Push(IDOK);
  Write(Prog("ParvistoP"), "old program");
  Run([](const std::string&) { return true; });
  EXPECT_EQ(Read(Prog("ParvistoP")), "old program");
  EXPECT_TRUE(Exists(UpdateFile("ParvistoP.EXE")));
  EXPECT_TRUE(LogHas("Parvisto is still running - update not installed"));
}

TEST_F(PVUpdate5, AFailedCopyIsReportedAndKeepsBothFiles) {
  Write(UpdateFile("ParvistoP.EXE"), "exe build");
  Publish("ParvistoP.EXE", "exe build");
  // A folder in the program file's place cannot be replaced by a file.
  fs::remove(Prog("ParvistoP"));
  fs::create_directories(Prog("ParvistoP/inside"));
  m_prompter.Push(IDOK);
  Run();
  EXPECT_TRUE(fs::is_directory(Prog("ParvistoP/inside")));
  EXPECT_TRUE(Exists(UpdateFile("ParvistoP.EXE")));
  ASSERT_EQ(m_prompter.Calls().size(), 1u);
  // Only the start of the text is compared, since the error number and its wording come from the
  // system.
  EXPECT_EQ(m_prompter.Calls()[0].text.rfind("Copy file failed with error ", 0), 0u)
      << m_prompter.Calls()[0].text;
  EXPECT_TRUE(LogHas("\tCopy file failed with error "));
}

}  // namespace

#include "platform/AppPaths.h"
#include "platform/Opener.h"
#include "platform/ProcessRunner.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace pv;

namespace {

// The limit of a run that must finish: long enough for a busy machine to start it.
constexpr int kEnoughMs = 5 * 60 * 1000;

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return parts;
    start = tab + 1;
  }
}

class ProcessRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_record = m_dir.File("record.txt");
    setenv("PV_FAKE_RECORD", m_record.c_str(), 1);
    unsetenv("PV_FAKE_EXIT");
    unsetenv("PV_FAKE_SLEEP_MS");
  }
  void TearDown() override {
    unsetenv("PV_FAKE_RECORD");
    unsetenv("PV_FAKE_EXIT");
    unsetenv("PV_FAKE_SLEEP_MS");
    SetProgramFolder("");
  }
  std::vector<std::string> RecordedLines() const {
    std::vector<std::string> lines;
    std::string text = TempFolder::Read(m_record);
    size_t start = 0;
    size_t nl;
    while ((nl = text.find('\n', start)) != std::string::npos) {
      lines.push_back(text.substr(start, nl - start));
      start = nl + 1;
    }
    return lines;
  }

  TempFolder m_dir;
  std::string m_record;
  CProcessRunner m_runner;
};

TEST_F(ProcessRunnerTest, ReportsTheExitCode) {
  for (int code : {0, 3, 255}) {
    setenv("PV_FAKE_EXIT", std::to_string(code).c_str(), 1);
    int exitCode = -99;
    EXPECT_EQ(kRunFinished, m_runner.RunAndWait(PV_FAKEPROG, {}, "", kEnoughMs, &exitCode));
    EXPECT_EQ(code, exitCode);
  }
  int exitCode = -99;
  EXPECT_EQ(kRunFinished, m_runner.RunAndWait(PV_FAKEPROG, {}, "", -1, &exitCode));
  EXPECT_EQ(255, exitCode);
}

TEST_F(ProcessRunnerTest, PassesEveryArgumentUnsplitAndRunsInTheFolder) {
  const std::vector<std::string> args = {"/S:12 /W:3",      "",  "it's \"quoted\"",
                                         "$HOME; rm -rf x", "*", "C:\\Program Files\\x.exe"};
  std::filesystem::create_directories(m_dir.File("work dir"));
  int exitCode = -1;
  ASSERT_EQ(kRunFinished,
            m_runner.RunAndWait(PV_FAKEPROG, args, m_dir.File("work dir"), kEnoughMs, &exitCode));
  const auto lines = RecordedLines();
  ASSERT_EQ(1u, lines.size());
  const auto parts = SplitTabs(lines[0]);
  ASSERT_EQ(args.size() + 2, parts.size());
  EXPECT_EQ(std::filesystem::canonical(m_dir.File("work dir")).string(), parts[0]);
  EXPECT_EQ(PV_FAKEPROG, parts[1]);
  for (size_t i = 0; i < args.size(); ++i) EXPECT_EQ(args[i], parts[i + 2]);
}

TEST_F(ProcessRunnerTest, KillsAProgramThatOutlivesItsTimeLimit) {
  setenv("PV_FAKE_SLEEP_MS", "120000", 1);
  const auto start = std::chrono::steady_clock::now();
  int exitCode = 0;
  EXPECT_EQ(kRunTimedOut, m_runner.RunAndWait(PV_FAKEPROG, {}, "", 200, &exitCode));
  // Far below the program's sleep: it was stopped, not waited for.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(128 + 9, exitCode);
}

TEST_F(ProcessRunnerTest, ReportsWhatCannotStart) {
  int exitCode = 0;
  EXPECT_EQ(kRunNotStarted, m_runner.RunAndWait(m_dir.File("nothere"), {}, "", 1000, &exitCode));
  EXPECT_EQ(kRunNotStarted,
            m_runner.RunAndWait(PV_FAKEPROG, {}, m_dir.File("nofolder"), 1000, &exitCode));
  const std::string notExecutable = m_dir.Write("data.txt", "x");
  EXPECT_EQ(kRunNotStarted, m_runner.RunAndWait(notExecutable, {}, "", 1000, &exitCode));
  EXPECT_FALSE(m_runner.Start(m_dir.File("nothere"), {}, ""));
  EXPECT_TRUE(RecordedLines().empty());
}

bool HasZombieChild() {
  DIR* proc = opendir("/proc");
  bool found = false;
  while (dirent* entry = proc ? readdir(proc) : nullptr) {
    std::string stat = TempFolder::Read(std::string("/proc/") + entry->d_name + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size()) continue;
    char state = stat[close + 2];
    long ppid = std::atol(stat.c_str() + close + 4);
    if (ppid == getpid() && state == 'Z') found = true;
  }
  if (proc) closedir(proc);
  return found;
}

TEST_F(ProcessRunnerTest, StartedProgramsRunOnAndLeaveNoZombie) {
  ASSERT_TRUE(m_runner.Start(PV_FAKEPROG, {"a b"}, m_dir.Path()));
  bool zombie = true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while ((RecordedLines().empty() || zombie) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    zombie = HasZombieChild();
  }
  ASSERT_EQ(1u, RecordedLines().size());
  EXPECT_FALSE(zombie);
}

TEST_F(ProcessRunnerTest, SearchesLikeSearchPath) {
  std::filesystem::create_directories(m_dir.File("prog"));
  std::filesystem::copy_file(PV_FAKEPROG, m_dir.File("prog/PVUpdate4"));
  SetProgramFolder(m_dir.File("prog"));
  struct Case {
    const char* name;
    std::string found;
  };
  const Case cases[] = {
      {"PVUpdate4", m_dir.File("prog/PVUpdate4")},
      {"pvupdate4.EXE", m_dir.File("prog/PVUpdate4")},
      {"PVUpdate4.exe.txt", ""},
      {"nosuchprogram", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, m_runner.SearchPathFor(c.name)) << c.name;
  EXPECT_FALSE(m_runner.SearchPathFor("sh").empty()) << "found on PATH";

  int exitCode = -1;
  setenv("PV_FAKE_EXIT", "4", 1);
  EXPECT_EQ(kRunFinished, m_runner.RunAndWait("PVUpdate4.exe", {"x"}, "", kEnoughMs, &exitCode));
  EXPECT_EQ(4, exitCode);
}

TEST(RecordingProcessRunner, RecordsAndAnswersFromTheScript) {
  CRecordingProcessRunner runner;
  runner.PushOutcome(kRunFinished, 2);
  runner.PushOutcome(kRunTimedOut, 137);
  std::vector<std::string> seen;
  runner.onCall = [&](const CRecordingProcessRunner::Call& call) { seen.push_back(call.exe); };
  int exitCode = -1;
  EXPECT_EQ(kRunFinished, runner.RunAndWait("a", {"1"}, "w", 100, &exitCode));
  EXPECT_EQ(2, exitCode);
  EXPECT_EQ(kRunTimedOut, runner.RunAndWait("b", {}, "", -1, &exitCode));
  EXPECT_EQ(137, exitCode);
  EXPECT_EQ(kRunFinished, runner.RunAndWait("c", {}, "", -1, &exitCode));
  EXPECT_EQ(0, exitCode);
  EXPECT_TRUE(runner.Start("d", {}, ""));
  ASSERT_EQ(4u, runner.Calls().size());
  EXPECT_EQ("w", runner.Calls()[0].workDir);
  EXPECT_EQ("Start", runner.Calls()[3].kind);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d"}), seen);
}

TEST(Opener, OpensOnlyPagesMailAndExistingLocalFiles) {
  TempFolder dir;
  const std::string file = dir.Write("report.pdf", "x");
  CRecordingProcessRunner runner;
  runner.SetSearchResult("xdg-open", "/usr/bin/xdg-open");
  COpener opener(&runner);
  struct Case {
    std::string target;
    std::string opened;  // empty: refused
  };
  const Case cases[] = {
      {"http://www.example.org/a?b=c", "http://www.example.org/a?b=c"},
      {"HTTPS://example.org", "HTTPS://example.org"},
      {"mailto:office@example.org", "mailto:office@example.org"},
      {file, file},
      {dir.Path(), dir.Path()},
      {dir.File("missing.pdf"), ""},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"http://", ""},
      {"https://x\n--help", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const size_t before = runner.Calls().size();
    EXPECT_EQ(!c.opened.empty(), opener.Open(c.target)) << c.target;
    if (c.opened.empty()) {
      EXPECT_EQ(before, runner.Calls().size()) << c.target;
      continue;
    }
    ASSERT_EQ(before + 1, runner.Calls().size());
    const auto& call = runner.Calls().back();
    EXPECT_EQ("Start", call.kind);
    EXPECT_EQ("/usr/bin/xdg-open", call.exe);
    EXPECT_EQ(std::vector<std::string>{c.opened}, call.args);
  }

  // The session key (or a password) never goes on the browser's command line, where every
  // user can read it: the browser gets a page of this user's only that sends it on.
  setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  for (const std::string address :
       {"https://reports.example/r.cfm?HIDSID=42&HID=s3cr%2Bt&product=1",
        "https://reports.example/n.cfm?schoolid=9&password=demo\"pw<&product=1"}) {
    SCOPED_TRACE(address);
    ASSERT_TRUE(opener.Open(address));
    const auto& call = runner.Calls().back();
    ASSERT_EQ(1u, call.args.size());
    const std::string page = call.args[0];
    EXPECT_EQ(std::string::npos, page.find("s3cr")) << page;
    EXPECT_EQ(std::string::npos, page.find("demo")) << page;
    EXPECT_EQ(dir.Path() + "/parvisto-pages-" + std::to_string(getuid()),
              page.substr(0, page.rfind('/')));
    struct stat st {};
    ASSERT_EQ(0, stat(page.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    ASSERT_EQ(0, stat(page.substr(0, page.rfind('/')).c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
    std::string href;
    for (char c : address)
      href += c == '&'   ? std::string("&amp;")
              : c == '"' ? std::string("&quot;")
              : c == '<' ? std::string("&lt;")
                         : std::string(1, c);
    EXPECT_NE(std::string::npos, TempFolder::Read(page).find("url=" + href + "\""))
        << TempFolder::Read(page);
  }
  unsetenv("XDG_RUNTIME_DIR");

  // Without the session's runtime folder the page goes to the user's cache folder;
  // without that either, to a fresh folder of the temporary folder, never to one of a
  // fixed name there that another user could have made first (here a file stands in its
  // place). With no folder to be had at all, the opener says why.
  const std::string saved[] = {std::getenv("HOME") ? std::getenv("HOME") : "",
                               std::getenv("TMPDIR") ? std::getenv("TMPDIR") : ""};
  const std::string own = "/parvisto-pages-" + std::to_string(getuid());
  std::filesystem::create_directories(dir.File("tmp"));
  dir.Write("tmp" + own, "made first by another user");
  const std::string notAFolder = dir.Write("not-a-folder", "x");
  // A folder of the pages' name made first by another user (only the superuser can make
  // one here; for anyone else that row is the fresh folder's again), and a link of that
  // name to a folder of this user's, which whoever made the link could point elsewhere.
  std::filesystem::create_directories(dir.File("theirs") + own);
  chmod((dir.File("theirs") + own).c_str(), 0700);
  const bool theirs = chown((dir.File("theirs") + own).c_str(), getuid() + 4242, getgid()) == 0;
  std::filesystem::create_directories(dir.File("linked"));
  std::filesystem::create_directories(dir.File("elsewhere"));
  chmod(dir.File("elsewhere").c_str(), 0700);
  std::filesystem::create_directory_symlink(dir.File("elsewhere"), dir.File("linked") + own);
  struct Place {
    const char* name;
    std::string cache, home, tmp;
    std::string folder;  // the page's folder, or its start for a fresh one; "" refused
  } places[] = {
      {"cache folder", dir.File("cache"), "", dir.File("tmp"), dir.File("cache") + own},
      {"home's cache folder", "", dir.File("home"), dir.File("tmp"),
       dir.File("home/.cache") + own},
      {"a fresh folder of the temporary folder", "", "", dir.File("tmp"),
       dir.File("tmp") + own + "-"},
      {"another user's folder in the cache folder", theirs ? dir.File("theirs") : "", "",
       dir.File("tmp"), dir.File("tmp") + own + "-"},
      {"a link in the cache folder", dir.File("linked"), "", dir.File("tmp"),
       dir.File("tmp") + own + "-"},
      {"no folder at all", "", "", notAFolder, ""},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    auto set = [](const char* name, const std::string& value) {
      if (value.empty())
        unsetenv(name);
      else
        setenv(name, value.c_str(), 1);
    };
    set("XDG_CACHE_HOME", p.cache);
    set("HOME", p.home);
    set("TMPDIR", p.tmp);
    const size_t before = runner.Calls().size();
    const bool opened = opener.Open("https://reports.example/r.cfm?HIDSID=42&HID=key");
    EXPECT_EQ(!p.folder.empty(), opened) << opener.Problem();
    if (p.folder.empty()) {
      EXPECT_EQ(before, runner.Calls().size());
      EXPECT_NE(std::string::npos, opener.Problem().find("no private folder")) << opener.Problem();
      continue;
    }
    ASSERT_EQ(before + 1, runner.Calls().size());
    const std::string page = runner.Calls().back().args.at(0);
    const std::string folder = page.substr(0, page.rfind('/'));
    EXPECT_EQ(0u, folder.find(p.folder)) << folder;
    struct stat st {};
    ASSERT_EQ(0, lstat(folder.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(getuid(), st.st_uid);
    EXPECT_EQ(0700u, st.st_mode & 0777);
  }
  unsetenv("XDG_CACHE_HOME");
  setenv("HOME", saved[0].c_str(), 1);
  if (saved[1].empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", saved[1].c_str(), 1);

  CRecordingOpener recorder;
  recorder.SetResult(false);
  EXPECT_FALSE(recorder.Open("http://x"));
  EXPECT_EQ(std::vector<std::string>{"http://x"}, recorder.Targets());
}

// The desktop's opener is watched for a moment: one that ends at once with a failure
// (a browser that refuses to run, no browser at all) fails the open and says why; one
// that ends well, or still runs (a browser that stays open), has opened the page.
TEST(Opener, AnOpenerThatFailsAtOnceFailsTheOpen) {
  TempFolder dir;
  CProcessRunner real;
  struct Case {
    const char* script;
    bool opened;
    const char* problem;  // part of Problem(); "" for none
  } const cases[] = {
      {"exit 0", true, ""},
      {"sleep 30", true, ""},
      {"echo 'Running as root without --no-sandbox is not supported' >&2; exit 1", false,
       "stopped at once without opening it (code 1)"},
      {"exit 4", false, "(code 4)"},
      {"exit 3", false, ""},
  };
  const std::string opener = dir.File("xdg-open");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    dir.Write("xdg-open", std::string("#!/bin/sh\n") + c.script + "\n");
    ASSERT_EQ(0, chmod(opener.c_str(), 0755));
    // Finds the script, then runs it for real.
    struct Runner : CRecordingProcessRunner {
      CProcessRunner* real = nullptr;
      int StartAndWatch(const std::string& exe, const std::vector<std::string>& args,
                        const std::string& workDir, int watchMs, int* exitCode) override {
        return real->StartAndWatch(exe, args, workDir, watchMs, exitCode);
      }
    } runner;
    runner.real = &real;
    runner.SetSearchResult("xdg-open", opener);
    COpener open(&runner);
    EXPECT_EQ(c.opened, open.Open("https://help.example/page"));
    if (*c.problem == 0) {
      EXPECT_EQ("", open.Problem());
    } else {
      EXPECT_NE(std::string::npos, open.Problem().find(c.problem)) << open.Problem();
      // Started by the system administrator, the browser's refusal is explained.
      EXPECT_EQ(geteuid() == 0, open.Problem().find("ordinary user") != std::string::npos);
    }
  }
}

}  // namespace

#include "core/DayLog.h"
#include "platform/PlainFile.h"
#include "platform/Clock.h"
#include "platform/ProfileStore.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// 07-03-2024 08:05:09 in Europe/London (ctest pins TZ).
constexpr std::time_t kMarch7 = 1709798709;
constexpr std::time_t kJuly1Noon = 1719831600;  // 01-07-2024 12:00:00, summer time

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0, end;
  while ((end = text.find("\r\n", start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

// Splits a line of the form "dd-mm-yyyy HH:MM:SS WSID: n<tab>text" into its parts.
bool ParseLogLine(const std::string& line, std::string& stamp, std::string& wsid,
                  std::string& text) {
  const std::string shape = "00-00-0000 00:00:00";
  if (line.size() < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i)
    if (shape[i] == '0' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i])
      return false;
  stamp = line.substr(0, shape.size());
  const std::string marker = " WSID: ";
  if (line.compare(shape.size(), marker.size(), marker) != 0) return false;
  const size_t tab = line.find('\t', shape.size() + marker.size());
  if (tab == std::string::npos) return false;
  wsid = line.substr(shape.size() + marker.size(), tab - shape.size() - marker.size());
  if (wsid.empty() || wsid.find_first_not_of("0123456789") != std::string::npos) return false;
  text = line.substr(tab + 1);
  return text.find_first_of("\r\n") == std::string::npos;
}

class DayLogTest : public ::testing::Test {
 protected:
  void SetUp() override { pv::SetClock(&clock); }
  void TearDown() override {
    pv::SetClock(nullptr);
    if (!ownProfile_) return;
    if (hadProfile_)
      setenv("PV_PROFILE_FILE", keptProfile_.c_str(), 1);
    else
      unsetenv("PV_PROFILE_FILE");
  }

  // The profile in the test's folder until the test ends.
  void UseOwnProfile() {
    const char* old = std::getenv("PV_PROFILE_FILE");
    hadProfile_ = old != nullptr;
    keptProfile_ = old ? old : "";
    ownProfile_ = true;
    setenv("PV_PROFILE_FILE", dir.Sub("profile.ini").c_str(), 1);
  }

  // The next run of a log kept in the profile, with room again: it writes one line.
  void NextRun(std::string& folder, int& wsid) {
    CDayLog log;
    log.Attach(&folder, &wsid);
    log.KeepLostLinesInProfile(true);
    log.Open(folder);
    EXPECT_EQ(1, log.Write("next run"));
  }

  pv::CFixedClock clock{kMarch7};
  TestFolder dir;

 private:
  bool ownProfile_ = false, hadProfile_ = false;
  std::string keptProfile_;
};

TEST_F(DayLogTest, LinesHaveTheFixedForm) {
  struct Case {
    std::time_t when;
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {kMarch7, "Program started", "07-03-2024 08:05:09 WSID: 7\tProgram started\r\n"},
      {kMarch7, "100% done %d %s", "07-03-2024 08:05:09 WSID: 7\t100% done %d %s\r\n"},
      {kMarch7, "", "07-03-2024 08:05:09 WSID: 7\t\r\n"},
      {kMarch7 + 3600 * 14, "afternoon", "07-03-2024 22:05:09 WSID: 7\tafternoon\r\n"},
      {kJuly1Noon, "summer time", "01-07-2024 12:00:00 WSID: 7\tsummer time\r\n"},
  };
  std::string folder = dir.Path();
  int wsid = 7;
  std::string expectedFile;
  for (const Case& c : cases) {
    CDayLog log;
    log.Attach(&folder, &wsid);
    clock.Set(c.when);
    EXPECT_EQ(log.Write(c.text), 1) << c.text;
    EXPECT_EQ(CDayLog::FormatLine(c.when, wsid, c.text), c.expected);
  }
  const std::string march = ReadWholeFile(dir.Sub("07-03-2024.txt"));
  EXPECT_EQ(march, cases[0].expected + cases[1].expected + cases[2].expected + cases[3].expected);
  EXPECT_EQ(ReadWholeFile(dir.Sub("01-07-2024.txt")), cases[4].expected);

  for (const std::string& line : SplitCrLf(march)) {
    std::string stamp, wsidText, text;
    EXPECT_TRUE(ParseLogLine(line, stamp, wsidText, text)) << line;
    EXPECT_EQ(wsidText, "7");
  }
}

// A log file that cannot grow (its disk full): the lines are not written, and the first
// line written once there is room again is preceded by one that says how many were lost
// and since when.
TEST_F(DayLogTest, LinesLostToAFullDiskAreCountedWhenThereIsRoomAgain) {
  std::string folder = dir.Path();
  int wsid = 2;
  CDayLog log;
  log.Attach(&folder, &wsid);
  ASSERT_EQ(1, log.Write("before"));
  const std::string path = dir.Sub("07-03-2024.txt");
  const auto size = std::filesystem::file_size(path);
  // The file may grow no further, as on a full disk; the signal that would end the
  // process is turned into the write's failure.
  rlimit old{};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  rlimit full = old;
  full.rlim_cur = static_cast<rlim_t>(size);
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &full));
  clock.Advance(60);
  const int first = log.Write("lost one");
  clock.Advance(60);
  const int second = log.Write("lost two");
  const int lost = log.LostLines();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(0, first);
  EXPECT_EQ(0, second);
  EXPECT_EQ(2, lost);
  clock.Advance(60);
  EXPECT_EQ(1, log.Write("after"));
  EXPECT_EQ(0, log.LostLines());
  EXPECT_EQ(1, log.Write("later"));
  EXPECT_EQ(
      "07-03-2024 08:05:09 WSID: 2\tbefore\r\n"
      "07-03-2024 08:08:09 WSID: 2\t2 line(s) of this log could not be written from "
      "07-03-2024 08:06:09 on: its disk was full or could not be written to\r\n"
      "07-03-2024 08:08:09 WSID: 2\tafter\r\n"
      "07-03-2024 08:08:09 WSID: 2\tlater\r\n",
      ReadWholeFile(path));
}

// A log kept in the profile on a long full-disk spell: the first lost line is kept there
// at once, with its moment, the lines after it only counted until the log closes, when
// the count is written once; the next run's log says how many were lost and from when.
TEST_F(DayLogTest, LostLinesAreKeptInTheProfileOnceAndTheirCountAsTheLogCloses) {
  UseOwnProfile();
  std::string folder = dir.Path();
  int wsid = 4;
  const std::string path = dir.Sub("07-03-2024.txt");
  rlimit old{};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  int keptDuring = -1, keptAfterClose = -1;
  {
    CDayLog log;
    log.Attach(&folder, &wsid);
    log.KeepLostLinesInProfile(true);
    // A first line long enough that the profile, on a disk with room, stays below the
    // file size at which the log can grow no further.
    ASSERT_EQ(1, log.Write("before " + std::string(200, '.')));
    rlimit full = old;
    full.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(path));
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &full));
    clock.Advance(60);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(0, log.Write("lost " + std::to_string(i)));
    keptDuring = pv::GetProfileInt("DayLog", "LostLines", 0);
    log.Close();
    keptAfterClose = pv::GetProfileInt("DayLog", "LostLines", 0);
    setrlimit(RLIMIT_FSIZE, &old);
  }
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(1, keptDuring);
  EXPECT_EQ(50, keptAfterClose);
  // The next run, with room again.
  clock.Advance(60);
  NextRun(folder, wsid);
  EXPECT_EQ(0, pv::GetProfileInt("DayLog", "LostLines", -1));
  EXPECT_EQ("07-03-2024 08:05:09 WSID: 4\tbefore " + std::string(200, '.') + "\r\n" +
                "07-03-2024 08:07:09 WSID: 4\t50 line(s) of this log could not be written from "
                "07-03-2024 08:06:09 on: its disk was full or could not be written to\r\n"
                "07-03-2024 08:07:09 WSID: 4\tnext run\r\n",
            ReadWholeFile(path));
}

// A run killed (kill -9) during a full-disk spell had kept only its first lost line in
// the profile: the next run's log says that that many or more were lost, not how many.
TEST_F(DayLogTest, ARunKilledDuringAFullDiskSpellSaysSomeLinesWereLost) {
  UseOwnProfile();
  std::string folder = dir.Path();
  int wsid = 4;
  const std::string path = dir.Sub("07-03-2024.txt");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    CDayLog log;
    log.Attach(&folder, &wsid);
    log.KeepLostLinesInProfile(true);
    if (log.Write("before " + std::string(200, '.')) != 1) _exit(2);
    rlimit full{};
    getrlimit(RLIMIT_FSIZE, &full);
    full.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(path));
    setrlimit(RLIMIT_FSIZE, &full);
    clock.Advance(60);
    for (int i = 0; i < 50; ++i) log.Write("lost " + std::to_string(i));
    kill(getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  clock.Advance(120);
  NextRun(folder, wsid);
  EXPECT_EQ("07-03-2024 08:05:09 WSID: 4\tbefore " + std::string(200, '.') + "\r\n" +
                "07-03-2024 08:07:09 WSID: 4\t1 or more line(s) of this log could not be "
                "written from 07-03-2024 08:06:09 on: its disk was full or could not be written "
                "to (Parvisto was stopped before it could count them)\r\n"
                "07-03-2024 08:07:09 WSID: 4\tnext run\r\n",
            ReadWholeFile(path));
}

// A line that quotes a damaged file keeps the log UTF-8: its stray bytes are written as
// the Windows-1252 characters they would be; text that is UTF-8 already is kept.
TEST_F(DayLogTest, StrayBytesAreWrittenAsText) {
  const struct {
    std::string text, written;
  } cases[] = {
      {"UnknownKey=\x01\x7F\xFE", "UnknownKey=\x01\x7F\xC3\xBE"},
      {std::string("line 1 \"\0\xFF\xFE[SETTINGS]\"", 22),
       std::string("line 1 \"\0\xC3\xBF\xC3\xBE[SETTINGS]\"", 24)},
      {"Zo\xC3\xAB and Zo\xEB", "Zo\xC3\xAB and Zo\xC3\xAB"},
      {"\xE2\x82\xAC"
       "5",
       "\xE2\x82\xAC"
       "5"},
  };
  std::string folder = dir.Path();
  int wsid = 7;
  CDayLog log;
  log.Attach(&folder, &wsid);
  std::string expected;
  for (const auto& c : cases) {
    EXPECT_EQ(1, log.Write(c.text));
    expected += CDayLog::FormatLine(kMarch7, wsid, c.written);
  }
  log.Close();
  EXPECT_EQ(expected, ReadWholeFile(dir.Sub("07-03-2024.txt")));
}

TEST_F(DayLogTest, FileNameKeepsTheDayOfOpening) {
  std::string folder = dir.Path();
  int wsid = 3;
  CDayLog log;
  log.Attach(&folder, &wsid);
  clock.Set(kMarch7 - 8 * 3600 - 5 * 60 - 39);  // 06-03-2024 23:59:30
  log.Open(folder);
  clock.Advance(60);
  EXPECT_EQ(log.Write("after midnight"), 1);
  EXPECT_EQ(ReadWholeFile(dir.Sub("06-03-2024.txt")),
            "07-03-2024 00:00:30 WSID: 3\tafter midnight\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Sub("07-03-2024.txt")));

  log.Open(folder);  // a new open takes the new day
  EXPECT_EQ(log.Write("next"), 1);
  EXPECT_TRUE(std::filesystem::exists(dir.Sub("07-03-2024.txt")));
}

TEST_F(DayLogTest, MissingFolderIsCreatedOneLevelOnly) {
  int wsid = 1;
  std::string oneLevel = dir.Sub("Logs");
  CDayLog log;
  log.Attach(&oneLevel, &wsid);
  EXPECT_EQ(log.Write("first"), 1);
  EXPECT_EQ(ReadWholeFile(dir.Sub("Logs/07-03-2024.txt")),
            "07-03-2024 08:05:09 WSID: 1\tfirst\r\n");

  std::string twoLevels = dir.Sub("Missing/Logs");
  CDayLog orphan;
  orphan.Attach(&twoLevels, &wsid);
  EXPECT_EQ(orphan.Write("lost"), 2);
  EXPECT_FALSE(orphan.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(dir.Sub("Missing")));

  // Every later line tries again, so the log starts once the parent is there.
  std::filesystem::create_directory(dir.Sub("Missing"));
  EXPECT_EQ(orphan.Write("found"), 1);
  EXPECT_EQ(ReadWholeFile(dir.Sub("Missing/Logs/07-03-2024.txt")),
            "07-03-2024 08:05:09 WSID: 1\tfound\r\n");
}

TEST_F(DayLogTest, EmptyFolderSettingTakesTheDefaultFolder) {
  setenv("PV_DRIVE_ROOT", dir.Path().c_str(), 1);
  std::filesystem::create_directories(dir.Sub("c/Parvisto"));
  std::string folder;
  int wsid = 2;
  CDayLog log;
  log.Attach(&folder, &wsid);
  EXPECT_EQ(log.Write("default"), 1);
  unsetenv("PV_DRIVE_ROOT");
  EXPECT_EQ(folder, "C:\\Parvisto\\Logs\\");
  EXPECT_EQ(ReadWholeFile(dir.Sub("c/Parvisto/Logs/07-03-2024.txt")),
            "07-03-2024 08:05:09 WSID: 2\tdefault\r\n");
}

TEST_F(DayLogTest, TwoProcessesAppendingLoseNoLine) {
  const int kLines = 500;
  const std::string padding(120, 'x');
  std::string folder = dir.Path();
  auto writeLines = [&](const std::string& who, int wsid) {
    CDayLog log;
    log.Attach(&folder, &wsid);
    int failures = 0;
    for (int i = 0; i < kLines; ++i)
      failures += log.Write(who + " " + std::to_string(i) + " " + padding) != 1;
    return failures;
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(writeLines("child", 2) == 0 ? 0 : 1);
  EXPECT_EQ(writeLines("parent", 1), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::vector<std::string> lines = SplitCrLf(ReadWholeFile(dir.Sub("07-03-2024.txt")));
  ASSERT_EQ(lines.size(), static_cast<size_t>(2 * kLines));
  std::set<std::string> seen;
  for (const std::string& line : lines) {
    std::string stamp, wsid, text;
    ASSERT_TRUE(ParseLogLine(line, stamp, wsid, text)) << line;
    EXPECT_EQ(stamp, "07-03-2024 08:05:09");
    const std::string who = wsid == "1" ? "parent " : "child ";
    ASSERT_EQ(text.compare(0, who.size(), who), 0) << line;
    ASSERT_GE(text.size(), padding.size());
    EXPECT_EQ(text.substr(text.size() - padding.size() - 1), " " + padding) << line;
    EXPECT_TRUE(seen.insert(text).second) << "twice: " << line;
  }
}

TEST_F(DayLogTest, OldFilesAreDeletedByCreationAge) {
  const std::string old = dir.Sub("old");
  std::filesystem::create_directories(old + "/sub.txt");
  std::filesystem::create_directories(old + "/other");
  const std::vector<std::string> matching = {old + "/a.txt", old + "/NoParents.txt", old + "/b.TXT",
                                             old + "/sub.txt/c.txt"};
  const std::vector<std::string> others = {old + "/note.wav", old + "/other/d.txt",
                                           old + "/a.txt.bak"};
  for (const auto& p : matching) WriteWholeFile(p, "x");
  for (const auto& p : others) WriteWholeFile(p, "x");
  std::int64_t first = INT64_MAX, last = 0;
  for (const auto& p : matching) {
    std::int64_t created = 0;
    ASSERT_TRUE(GetFileCreationTime(p, created));
    first = std::min(first, created);
    last = std::max(last, created);
  }

  std::string logFolder = dir.Sub("logs");
  int wsid = 4;
  CDayLog log;
  log.Attach(&logFolder, &wsid);
  auto present = [](const std::vector<std::string>& paths) {
    return std::all_of(paths.begin(), paths.end(),
                       [](const std::string& p) { return std::filesystem::exists(p); });
  };

  struct Case {
    std::time_t now;
    int ageDays;
    bool deleted;
  };
  const std::vector<Case> cases = {
      {static_cast<std::time_t>(last) + 100 * 86400, 0, false},  // 0 keeps everything
      {static_cast<std::time_t>(last) + 100 * 86400, -3, false},
      {static_cast<std::time_t>(first) + 86400, 1, false},  // exactly a day old stays
      {static_cast<std::time_t>(first) + 2 * 86400, 2, false},
      {static_cast<std::time_t>(last) + 86401, 1, true},  // a second more goes
  };
  for (const Case& c : cases) {
    clock.Set(c.now);
    log.DeleteOldFiles(old, ".txt", c.ageDays);
    for (const auto& p : matching)
      EXPECT_EQ(std::filesystem::exists(p), !c.deleted) << p << " age " << c.ageDays;
    EXPECT_TRUE(present(others));
  }
  EXPECT_TRUE(std::filesystem::is_directory(old + "/sub.txt"));

  const std::string logText = ReadWholeFile(log.FilePath());
  EXPECT_NE(logText.find("\t" + old + "\\a.txt deleted\r\n"), std::string::npos) << logText;
  EXPECT_NE(logText.find("\t" + old + "\\sub.txt\\c.txt deleted\r\n"), std::string::npos)
      << logText;

  clock.Set(static_cast<std::time_t>(last) + 100 * 86400);
  log.DeleteOldFiles(old, ".wav", 1);
  EXPECT_FALSE(std::filesystem::exists(old + "/note.wav"));
  EXPECT_TRUE(std::filesystem::exists(old + "/other/d.txt"));
  log.DeleteOldFiles("", ".txt", 1);  // no folder set: nothing happens
}

TEST_F(DayLogTest, LinksInTheLogFolderAreNeverFollowed) {
  // Files elsewhere, reached from the log folder by a link to a file and a link to a
  // folder whose names match: the clean-up may remove the links, never what they name.
  const std::string elsewhere = dir.Sub("elsewhere");
  std::filesystem::create_directories(elsewhere + "/data.txt");
  WriteWholeFile(elsewhere + "/pupils.txt", "x");
  WriteWholeFile(elsewhere + "/data.txt/inside.txt", "x");
  const std::string old = dir.Sub("links");
  std::filesystem::create_directories(old);
  std::filesystem::create_symlink(elsewhere + "/pupils.txt", old + "/file.txt");
  std::filesystem::create_directory_symlink(elsewhere + "/data.txt", old + "/folder.txt");

  std::string logFolder = dir.Sub("logs");
  int wsid = 4;
  CDayLog log;
  log.Attach(&logFolder, &wsid);
  clock.Set(std::time(nullptr) + 100 * 86400);
  log.DeleteOldFiles(old, ".txt", 1);
  EXPECT_TRUE(std::filesystem::exists(elsewhere + "/pupils.txt"));
  EXPECT_TRUE(std::filesystem::exists(elsewhere + "/data.txt/inside.txt"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(old + "/file.txt")));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(old + "/folder.txt")));
}

}  // namespace

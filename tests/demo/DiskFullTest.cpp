// The shared database on a small disk that fills part way through a command, the
// workstation the real program: the day stays exactly as it was before the command (every
// table and mark), the office reads that the disk is full and that the command can be
// pressed again, and pressing it again once there is room lists every pupil.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "testing/demo/SharedFolderDay.h"

namespace {

using shareddemo::DayOptions;
using shareddemo::SharedFolderDay;

constexpr int kGetLate = 32784;

// Every table of the day's database, row by row.
std::string WholeDay(SharedFolderDay& day) {
  std::string out;
  std::istringstream tables(
      day.Db("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
             "ORDER BY name"));
  for (std::string table; std::getline(tables, table);)
    out += "[" + table + "]\n" + day.Db("SELECT * FROM [" + table + "] ORDER BY rowid");
  return out;
}

std::set<std::string> Rows(SharedFolderDay& day, const std::string& sessions) {
  std::set<std::string> rows;
  std::istringstream in(
      day.Db("SELECT RecID || ' ' || Session FROM CurrentDay WHERE Session " + sessions));
  for (std::string line; std::getline(in, line);) rows.insert(line);
  return rows;
}

int Marked(SharedFolderDay& day) {
  return std::atoi(day.Db("SELECT COUNT(*) FROM Temp2 WHERE Selected <> 0").c_str());
}

// Leaves `room` bytes free on the disk of `folder`, taking the rest with one file.
bool Fill(const std::string& folder, long long room) {
  struct statvfs disk {};
  if (statvfs(folder.c_str(), &disk) != 0) return false;
  long long take =
      static_cast<long long>(disk.f_bavail) * static_cast<long long>(disk.f_frsize) - room;
  std::ofstream filler(folder + "/filler", std::ios::binary);
  const std::string block(4096, '\0');
  for (; take >= 4096; take -= 4096) filler.write(block.data(), block.size());
  return static_cast<bool>(filler);
}

void Unfill(const std::string& folder) { std::filesystem::remove(folder + "/filler"); }

bool SaysDiskFull(const std::vector<std::string>& shown, const std::string& again) {
  for (const std::string& text : shown)
    if (text.find("is full") != std::string::npos && text.find(again) != std::string::npos &&
        text.find("no transaction") == std::string::npos)
      return true;
  return false;
}

std::string Joined(const std::vector<std::string>& shown) {
  std::string out;
  for (const std::string& text : shown) out += "<" + text + "> ";
  return out;
}

class DiskFullDay : public ::testing::Test {
 protected:
  void SetUp() override {
    // The small disk is mounted in a mount namespace of this test's own, which the
    // program's processes share.
    if (unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no mount namespace: " << strerror(errno);
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "mounts cannot be kept private: " << strerror(errno);
    options.program = PV_PROGRAM_FILE;
    options.demoSchoolExe = PV_DEMO_SCHOOL_EXE;
    options.schemaFile = PV_SCHEMA_FILE;
    options.pupils = 400;
    options.absent = 54;
    options.late = 6;
    options.programTimeoutSec = 120;
    options.dayFile = "disk/day.db";
    day = std::make_unique<SharedFolderDay>(options);
    disk = day->File("disk");
    std::filesystem::create_directories(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=32m") != 0)
      GTEST_SKIP() << "no small disk can be mounted here: " << strerror(errno);
    mounted = true;
    std::string error;
    ASSERT_TRUE(day->Prepare(&error)) << error;
  }
  void TearDown() override {
    day.reset();
    if (mounted) umount2(disk.c_str(), MNT_DETACH);
  }

  DayOptions options;
  std::unique_ptr<SharedFolderDay> day;
  std::string disk;
  bool mounted = false;
};

TEST_F(DiskFullDay, ACommandThatFillsTheDiskLeavesTheDayAsItWas) {
  const char* const kAnswers = "IDYES\nIDOK\nIDOK\nIDOK\n";
  struct Case {
    const char* name;
    int command;
    const char* sessions;  // the command's rows
  } const cases[] = {
      {"Get Absent Students", shareddemo::kGetAbsent, "NOT LIKE 'LATE%'"},
      {"Get Late Students", kGetLate, "LIKE 'LATE%'"},
  };
  // Room left on the disk: none to speak of, and some rows' worth.
  const long long rooms[] = {4096, 24576, 65536, 131072};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What a press lists with room to spare.
    day->NewDay(1);
    ASSERT_TRUE(day->PressOnce(1, 0, "").clean);
    ASSERT_TRUE(day->PressOnce(1, c.command, kAnswers).clean);
    const std::set<std::string> expected = Rows(*day, c.sessions);
    ASSERT_FALSE(expected.empty());
    int filled = 0;
    for (long long room : rooms) {
      SCOPED_TRACE("room " + std::to_string(room));
      day->NewDay(1);
      ASSERT_TRUE(day->PressOnce(1, 0, "").clean);
      const std::string before = WholeDay(*day);
      const int markedBefore = Marked(*day);
      ASSERT_TRUE(Fill(disk, room));
      const SharedFolderDay::Press press = day->PressOnce(1, c.command, kAnswers);
      Unfill(disk);
      EXPECT_TRUE(press.clean) << Joined(press.shown);
      const bool full = SaysDiskFull(press.shown, std::string("press ") + c.name + " again");
      const std::string after = WholeDay(*day);
      const int markedAfter = Marked(*day);
      const size_t rowsAfter = Rows(*day, c.sessions).size();
      if (full) {
        ++filled;
        EXPECT_EQ(before, after);
        EXPECT_EQ(1u, press.shown.size()) << Joined(press.shown);
      } else {
        // The command fitted: it listed everyone and said nothing of a problem.
        EXPECT_EQ(expected, Rows(*day, c.sessions)) << Joined(press.shown);
      }
      const SharedFolderDay::Press next = day->PressOnce(1, c.command, kAnswers);
      EXPECT_TRUE(next.clean) << Joined(next.shown);
      EXPECT_EQ(expected, Rows(*day, c.sessions));
      std::printf(
          "%s, room %lld bytes: disk full said %s; pupils marked %d -> %d; rows %zu; "
          "next press lists %zu of %zu; shown: %s\n",
          c.name, room, full ? "yes" : "no", markedBefore, markedAfter, rowsAfter,
          Rows(*day, c.sessions).size(), expected.size(), Joined(press.shown).c_str());
    }
    EXPECT_GT(filled, 0) << "no room was small enough to fill the disk";
  }
}

// The day's first start on a full disk: yesterday's day stays as it was, the office
// reads why, and the next start with room sets up the day and lists every pupil.
TEST_F(DiskFullDay, ARolloverThatFillsTheDiskKeepsYesterday) {
  const long long rooms[] = {0, 8192, 65536};
  day->NewDay(1);
  ASSERT_TRUE(day->PressOnce(1, 0, "").clean);
  ASSERT_TRUE(day->PressOnce(1, shareddemo::kGetAbsent, "IDOK\n").clean);
  const std::set<std::string> expected = Rows(*day, "NOT LIKE 'LATE%'");
  int filled = 0;
  for (long long room : rooms) {
    SCOPED_TRACE("room " + std::to_string(room));
    day->NewDay(1);
    const std::string before = WholeDay(*day);
    ASSERT_TRUE(Fill(disk, room));
    const SharedFolderDay::Press start = day->PressOnce(1, 0, "IDOK\nIDOK\nIDOK\n");
    Unfill(disk);
    bool full = false;
    for (const std::string& text : start.shown)
      full = full || text.find(
                         "could not set up the new day: the disk that holds its "
                         "database is full") != std::string::npos;
    if (full) {
      ++filled;
      EXPECT_EQ(before, WholeDay(*day));
    }
    ASSERT_TRUE(day->PressOnce(1, 0, "").clean);
    ASSERT_TRUE(day->PressOnce(1, shareddemo::kGetAbsent, "IDOK\n").clean);
    EXPECT_EQ(expected, Rows(*day, "NOT LIKE 'LATE%'"));
    std::printf("Rollover, room %lld bytes: disk full said %s; shown: %s\n", room,
                full ? "yes" : "no", Joined(start.shown).c_str());
  }
  EXPECT_GT(filled, 0) << "no room was small enough to fill the disk";
}

}  // namespace

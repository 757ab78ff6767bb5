// The shared database on a disk that fills part way through a command, the workstation the
// real program: the day stays exactly as it was before the command (every table and mark),
// the office reads that the disk is full and that the command can be pressed again, and
// pressing it again once there is room lists every pupil; results fetched from the service
// that could not be stored are asked for again. The disk is a small tmpfs in a mount
// namespace of the test's own where one can be mounted, and the database's own page limit
// (set as each connection of the program opens, through the data source's extension
// entry) everywhere: SQLite then refuses to grow the file as a full disk does.
#include <gtest/gtest.h>

#include <odbcinst.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "core/MainFrameModel.h"
#include "testing/demo/PrivateMounts.h"
#include "testing/demo/SharedFolderDay.h"

namespace {

using shareddemo::Joined;
using shareddemo::MountSmallDisk;

using shareddemo::DayOptions;
using shareddemo::SharedFolderDay;

// Every table of the day's database, row by row; `leaveOut` names tables not compared.
std::string WholeDay(SharedFolderDay& day, const std::string& leaveOut = "''") {
  std::string out;
  std::istringstream tables(
      day.Db("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
             "AND name NOT IN (" +
             leaveOut + ") ORDER BY name"));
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

// What the call list holds of each call's outcome.
std::set<std::string> Outcomes(SharedFolderDay& day) {
  std::set<std::string> rows;
  std::istringstream in(day.Db(
      "SELECT RecID || ' ' || Session || ' ' || CallID || ' ' || Status || ' ' || "
      "COALESCE(Response1, '') FROM CurrentDay"));
  for (std::string line; std::getline(in, line);) rows.insert(line);
  return rows;
}

// The lines of one day's dump missing from the other, both ways: what a command changed.
std::string Changed(const std::string& before, const std::string& after) {
  const auto lines = [](const std::string& text) {
    std::multiset<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.insert(line);
    return out;
  };
  const std::multiset<std::string> a = lines(before), b = lines(after);
  std::string gone, come;
  for (const std::string& line : a)
    if (b.count(line) < a.count(line)) gone += "- " + line + "\n";
  for (const std::string& line : b)
    if (a.count(line) < b.count(line)) come += "+ " + line + "\n";
  return gone.substr(0, 2000) + come.substr(0, 2000);
}

int Marked(SharedFolderDay& day) {
  return std::atoi(day.Db("SELECT COUNT(*) FROM Temp2 WHERE Selected <> 0").c_str());
}

// Takes all but `room` bytes of the disk of `folder` with one file.
bool FillFolder(const std::string& folder, long long room) {
  struct statvfs disk {};
  if (statvfs(folder.c_str(), &disk) != 0) return false;
  long long take =
      static_cast<long long>(disk.f_bavail) * static_cast<long long>(disk.f_frsize) - room;
  std::ofstream filler(folder + "/filler", std::ios::binary);
  const std::string block(4096, '\0');
  for (; take >= 4096; take -= 4096) filler.write(block.data(), block.size());
  return static_cast<bool>(filler);
}

bool SaysDiskFull(const std::vector<std::string>& shown, const std::string& again) {
  for (const std::string& text : shown)
    if (text.find("is full") != std::string::npos && text.find(again) != std::string::npos &&
        text.find("no transaction") == std::string::npos)
      return true;
  return false;
}

// The day logs of workstation 1, all of them.
std::string DayLog(SharedFolderDay& day) {
  std::string all;
  const std::string folder = day.File("shared/drives/s/Data/Parvisto/Logs1");
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".txt") all += shareddemo::ReadAll(entry.path().string());
  return all;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

enum class DiskKind { kSmallDisk, kPageLimit };

class DiskFullDay : public ::testing::Test {
 protected:
  void MakeDay() {
    // Another build of the program may be named, to measure it on the same days.
    const char* program = std::getenv("PV_DISKFULL_PROGRAM");
    options.program = program != nullptr && *program != '\0' ? program : PV_PROGRAM_FILE;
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
  }
  void TearDown() override {
    unsetenv("PV_TEST_DB_ROOM");
    day.reset();
    for (const std::string& folder : mounted) umount2(folder.c_str(), MNT_DETACH);
  }

  DayOptions options;
  std::unique_ptr<SharedFolderDay> day;
  std::string disk;
  std::vector<std::string> mounted;
};

// The day's database on a disk of either kind.
class FullDatabaseDisk : public DiskFullDay, public ::testing::WithParamInterface<DiskKind> {
 protected:
  void SetUp() override {
    MakeDay();
    if (GetParam() == DiskKind::kSmallDisk) {
      std::string why;
      if (!MountSmallDisk(disk, "32m", &why)) GTEST_SKIP() << why;
      mounted.push_back(disk);
    }
    std::string error;
    ASSERT_TRUE(day->Prepare(&error)) << error;
    if (GetParam() == DiskKind::kPageLimit) {
      ASSERT_TRUE(SQLWritePrivateProfileString("PV_DATA_P", "LoadExt", PV_PAGE_LIMIT_FILE,
                                               "odbc.ini"));
    }
  }

  // Leaves `room` bytes for the database to grow by, until Unfill.
  void Fill(long long room) {
    if (GetParam() == DiskKind::kSmallDisk) {
      ASSERT_TRUE(FillFolder(disk, room));
    } else {
      // The file packed first, as a disk's room counts every byte: the pages it has free,
      // and the room left in its pages, would otherwise take rows past the limit.
      day->Db("VACUUM");
      setenv("PV_TEST_DB_ROOM", std::to_string(room).c_str(), 1);
    }
  }
  void Unfill() {
    std::filesystem::remove(disk + "/filler");
    unsetenv("PV_TEST_DB_ROOM");
  }
  const char* Kind() const {
    return GetParam() == DiskKind::kSmallDisk ? "small disk" : "page limit";
  }

  // The room left: none to speak of, and some rows' worth.
  const std::vector<long long> rooms = {0, 4096, 24576, 65536, 131072};
};

TEST_P(FullDatabaseDisk, ACommandThatFillsTheDiskLeavesTheDayAsItWas) {
  const char* const kAnswers = "IDYES\nIDOK\nIDOK\nIDOK\n";
  // Select Students takes the first year group's pupils in the picker's own window, as the
  // office does: Show, Add All, OK.
  const std::string kPick = "WINDOW 1153;1195;OK\n";
  struct Case {
    const char* name;
    int command;
    std::string answers;
    const char* sessions;  // the command's rows
  } const cases[] = {
      {"Get Absent Students", ID_GET_ABSENT, kAnswers, "NOT LIKE 'LATE%'"},
      {"Get Late Students", ID_GET_LATE, kAnswers, "LIKE 'LATE%'"},
      {"Select Students", ID_SELECT_STUDENTS, kPick + kAnswers, "= 'AM'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What a press lists with room to spare.
    day->NewDay(1);
    ASSERT_TRUE(day->PressOnce(1, 0, "").clean);
    ASSERT_TRUE(day->PressOnce(1, c.command, c.answers).clean);
    const std::set<std::string> expected = Rows(*day, c.sessions);
    ASSERT_FALSE(expected.empty());
    int filled = 0;
    for (long long room : rooms) {
      SCOPED_TRACE("room " + std::to_string(room));
      day->NewDay(1);
      ASSERT_TRUE(day->PressOnce(1, 0, "").clean);
      const std::string before = WholeDay(*day);
      const int markedBefore = Marked(*day);
      Fill(room);
      const SharedFolderDay::Press press = day->PressOnce(1, c.command, c.answers);
      Unfill();
      EXPECT_TRUE(press.clean) << Joined(press.shown);
      const bool full = SaysDiskFull(press.shown, std::string("press ") + c.name + " again");
      const std::string after = WholeDay(*day);
      const int markedAfter = Marked(*day);
      const size_t rowsAfter = Rows(*day, c.sessions).size();
      if (full) {
        ++filled;
        EXPECT_EQ(before, after) << Changed(before, after);
        EXPECT_EQ(1u, press.shown.size()) << Joined(press.shown);
      } else {
        // The command fitted: it listed everyone and said nothing of a problem.
        EXPECT_EQ(expected, Rows(*day, c.sessions)) << Joined(press.shown);
      }
      const SharedFolderDay::Press next = day->PressOnce(1, c.command, c.answers);
      EXPECT_TRUE(next.clean) << Joined(next.shown);
      EXPECT_EQ(expected, Rows(*day, c.sessions));
      std::printf(
          "%s, %s, room %lld bytes: disk full said %s; pupils marked %d -> %d; rows %zu; "
          "next press lists %zu of %zu; shown: %s\n",
          Kind(), c.name, room, full ? "yes" : "no", markedBefore, markedAfter, rowsAfter,
          Rows(*day, c.sessions).size(), expected.size(), Joined(press.shown).c_str());
    }
    // Under the page limit a few rows fit in the room left in the table's last page, so
    // only the commands that write many rows fill it.
    if (GetParam() == DiskKind::kSmallDisk || c.command != ID_GET_LATE) {
      EXPECT_GT(filled, 0) << "no room was small enough to fill the disk";
    }
  }
}

// Send/Receive fetches the calls' outcomes and the disk fills while they are stored: none
// is kept half, the calls stay as they were, the log says they will be asked for again,
// and the next Send/Receive with room stores every one.
TEST_P(FullDatabaseDisk, ResultsThatFillTheDiskAreAskedForAgain) {
  const char* const kAnswers = "IDYES\nIDOK\nIDOK\nIDOK\nIDOK\n";
  // The calls go up while the service has no outcomes yet; then it has them.
  const auto callsSent = [&] {
    day->NewDay(1);
    day->Sim().Set("result_delay", "");
    ASSERT_TRUE(day->PressOnce(1, 0, "").clean);
    ASSERT_TRUE(day->PressOnce(1, ID_GET_ABSENT, kAnswers).clean);
    ASSERT_TRUE(day->PressOnce(1, ID_SEND_RECEIVE, kAnswers).clean);
    ASSERT_EQ("0\n", day->Db("SELECT COUNT(*) FROM CurrentDay WHERE CallID = 0"));
    day->Sim().Set("result_delay", "0");
  };
  callsSent();
  const std::set<std::string> noOutcomes = Outcomes(*day);
  ASSERT_TRUE(day->PressOnce(1, ID_SEND_RECEIVE, kAnswers).clean);
  const std::set<std::string> expected = Outcomes(*day);
  ASSERT_NE(noOutcomes, expected) << "the service gave no outcomes";
  int filled = 0, askedAgain = 0;
  for (long long room : rooms) {
    SCOPED_TRACE("room " + std::to_string(room));
    callsSent();
    // A start tidies the rows the results wrote (its validation pass): the day before the
    // press is the day a start leaves.
    ASSERT_TRUE(day->PressOnce(1, 0, "").clean);
    // The upload lock's row and heartbeat are Send/Receive's own to change.
    const std::string before = WholeDay(*day, "'DbBusy'");
    const size_t logBefore = DayLog(*day).size();
    Fill(room);
    const SharedFolderDay::Press press = day->PressOnce(1, ID_SEND_RECEIVE, kAnswers);
    Unfill();
    EXPECT_TRUE(press.clean) << Joined(press.shown);
    const bool full = SaysDiskFull(press.shown, "press Send/Receive again");
    const std::string log = DayLog(*day).substr(logBefore);
    const bool lost = log.find("could not be stored") != std::string::npos ||
                      log.find("could not be committed") != std::string::npos;
    const bool again = log.find("they will be asked for again at the next Send/Receive") !=
                       std::string::npos;
    const std::set<std::string> outcomesAfter = Outcomes(*day);
    const std::string after = WholeDay(*day, "'DbBusy'");
    const bool unchanged = before == after;
    if (full) {
      ++filled;
      askedAgain += again;
      EXPECT_TRUE(unchanged) << Changed(before, after) << log;
      EXPECT_EQ(1u, press.shown.size()) << Joined(press.shown);
      EXPECT_EQ(lost, again) << log;
    } else {
      EXPECT_EQ(expected, outcomesAfter) << Joined(press.shown);
    }
    const SharedFolderDay::Press next = day->PressOnce(1, ID_SEND_RECEIVE, kAnswers);
    EXPECT_TRUE(next.clean) << Joined(next.shown);
    EXPECT_TRUE(next.shown.empty()) << Joined(next.shown);
    EXPECT_EQ(expected, Outcomes(*day));
    const auto kept = [&](const std::set<std::string>& rows) {
      size_t n = 0;
      for (const std::string& row : rows) n += expected.count(row) != 0 && noOutcomes.count(row) == 0;
      return n;
    };
    std::printf(
        "%s, Send/Receive results, room %lld bytes: disk full said %s; results lost and "
        "asked for again said %s; outcomes stored %zu, rows changed %s; next press stores %zu "
        "of %zu; shown: %s\n",
        Kind(), room, full ? "yes" : "no", again ? "yes" : "no", kept(outcomesAfter),
        unchanged ? "none" : "some", kept(Outcomes(*day)),
        kept(expected), Joined(press.shown).c_str());
  }
  EXPECT_GT(filled, 0) << "no room was small enough to fill the disk";
  EXPECT_GT(askedAgain, 0) << "no room filled the disk while the results were stored";
}

// The day's first start on a full disk: the office reads why; a new day that could not be
// set up leaves yesterday's as it was, and the next start with room sets up the day and
// lists every pupil.
TEST_P(FullDatabaseDisk, TheDaysFirstStartOnAFullDisk) {
  const long long rollRooms[] = {0, 8192, 65536};
  day->NewDay(1);
  ASSERT_TRUE(day->PressOnce(1, 0, "").clean);
  ASSERT_TRUE(day->PressOnce(1, ID_GET_ABSENT, "IDOK\n").clean);
  const std::set<std::string> expected = Rows(*day, "NOT LIKE 'LATE%'");
  int filled = 0;
  for (long long room : rollRooms) {
    SCOPED_TRACE("room " + std::to_string(room));
    day->NewDay(1);
    const std::string before = WholeDay(*day);
    Fill(room);
    const SharedFolderDay::Press start = day->PressOnce(1, 0, "IDOK\nIDOK\nIDOK\n");
    Unfill();
    bool full = false, listFull = false;
    for (const std::string& text : start.shown) {
      full = full || text.find(
                         "could not set up the new day: the disk that holds its "
                         "database is full") != std::string::npos;
      // The new day set up, the pupil list from the MIS did not fit (under the page limit
      // the old day's rows make room as they go): the next start loads the list again.
      listFull = listFull ||
                 (text.find("could not store the list of pupils from your MIS: the disk that "
                            "holds its database is full") != std::string::npos &&
                  text.find("start Parvisto again") != std::string::npos);
    }
    if (full) {
      const std::string after = WholeDay(*day);
      EXPECT_EQ(before, after) << Changed(before, after);
    }
    if (full || listFull) {
      ++filled;
      EXPECT_EQ(1u, start.shown.size()) << Joined(start.shown);
    }
    ASSERT_TRUE(day->PressOnce(1, 0, "").clean);
    ASSERT_TRUE(day->PressOnce(1, ID_GET_ABSENT, "IDOK\n").clean);
    EXPECT_EQ(expected, Rows(*day, "NOT LIKE 'LATE%'"));
    std::printf("%s, rollover, room %lld bytes: disk full said %s; shown: %s\n", Kind(), room,
                full ? "yes" : listFull ? "yes, of the pupil list" : "no",
                Joined(start.shown).c_str());
  }
  EXPECT_GT(filled, 0) << "no room was small enough to fill the disk";
}

INSTANTIATE_TEST_SUITE_P(, FullDatabaseDisk,
                         ::testing::Values(DiskKind::kSmallDisk, DiskKind::kPageLimit),
                         [](const ::testing::TestParamInfo<DiskKind>& kind) {
                           return std::string(kind.param == DiskKind::kSmallDisk
                                                  ? "OnASmallDisk"
                                                  : "WithAPageLimit");
                         });

// The day log's folder on a full disk: the commands work as ever, the office is told
// once that the log misses lines, and once there is room the log says how many it lost.
TEST_F(DiskFullDay, AFullLogFolderIsSaidOnceAndItsLostLinesCounted) {
  MakeDay();
  std::string error;
  ASSERT_TRUE(day->Prepare(&error)) << error;
  const std::string commands = std::to_string(ID_GET_ABSENT) + "," + std::to_string(ID_GET_LATE);
  const char* const kAnswers = "IDOK\nIDOK\nIDOK\nIDOK\n";
  // What the two commands list with room to spare.
  day->NewDay(1);
  ASSERT_TRUE(day->PressOnce(1, 0, "").clean);
  ASSERT_TRUE(day->PressEach(1, commands, kAnswers).clean);
  const std::set<std::string> expected = Rows(*day, "LIKE '%'");
  ASSERT_FALSE(expected.empty());

  day->NewDay(1);
  ASSERT_TRUE(day->PressOnce(1, 0, "").clean);
  const std::string logs = day->File("shared/drives/s/Data/Parvisto/Logs1");
  std::string why;
  if (!MountSmallDisk(logs, "256k", &why)) GTEST_SKIP() << why;
  mounted.push_back(logs);
  ASSERT_TRUE(FillFolder(logs, 0));
  // The office is away from the screen between the two commands until there is room.
  const std::string between = day->File("room-again");
  shareddemo::StartExtras extras;
  extras.between = between;
  SharedFolderDay::Press press;
  // The log's message comes before the log-in, and takes the log-in's answer: a second
  // one follows.
  std::thread office([&] {
    press = day->PressEach(
        1, commands,
        "IDOK SchoolID=" + std::to_string(shareddemo::kSchool) + ";Password=Secret1\n" + kAnswers,
        extras);
  });
  // Room again once the program has said that the log is full (its messages go to its
  // error stream), or at the latest after a minute.
  const auto told = [&] {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(day->File("shared/ws1"), ec))
      if (entry.path().filename().string().rfind("stderr-", 0) == 0 &&
          shareddemo::ReadAll(entry.path().string()).find("could not write to its day log") !=
              std::string::npos)
        return true;
    return false;
  };
  for (int i = 0; i < 3000 && !told(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::filesystem::remove(logs + "/filler");
  std::ofstream(between) << "room";
  office.join();
  EXPECT_TRUE(press.clean) << Joined(press.shown);
  ASSERT_EQ(1u, press.shown.size()) << Joined(press.shown);
  EXPECT_NE(std::string::npos, press.shown[0].find("could not write to its day log"))
      << press.shown[0];
  EXPECT_EQ(expected, Rows(*day, "LIKE '%'"));
  const std::string log = DayLog(*day);
  const size_t notice = log.find("line(s) of this log could not be written from");
  EXPECT_EQ(1u, Count(log, "line(s) of this log could not be written from")) << log;
  EXPECT_NE(std::string::npos, log.find("Get late students btn pressed", notice)) << log;
  std::printf("Full log folder: rows %zu of %zu; shown: %s; the log then says: %s\n",
              Rows(*day, "LIKE '%'").size(), expected.size(), Joined(press.shown).c_str(),
              notice == std::string::npos ? "nothing"
                                           : log.substr(log.rfind('\n', notice) + 1, 150).c_str());
}

}  // namespace

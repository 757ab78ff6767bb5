// The shared database under hard stops: a workstation killed at any point of the
// rollover or of the compaction. Each workstation is a child process of the test, so
// that a kill is a real kill -9 in the middle of the driver's work.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "core/BackupDlg.h"
#include "tests/core_db/DbFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Rows of yesterday in the tables that the rollover empties.
constexpr int kRowsPerTable = 100000;  // three tables: 300,000 rows
constexpr int kKills = 20;

class CrashTest : public DbTest {
 protected:
  // Yesterday's day with its rows, built once in one transaction straight on the file,
  // and kept as a copy that every run starts from.
  void BuildYesterday() {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(dbFile.c_str(), &db));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db,
                                      "BEGIN; DELETE FROM [Date]; INSERT INTO [Date] VALUES "
                                      "('2026-12-16');",
                                      nullptr, nullptr, nullptr));
    // Tables that no table object of the document reads whole, so that a workstation's
    // time goes to the rollover rather than to opening its rowsets.
    for (const char* sql : {"INSERT INTO Temp2 (RecID, Surname, Forename) VALUES (?, ?, 'P')",
                            "INSERT INTO SEEMISParent (RecID, Par1LastName) VALUES (?, ?)",
                            "INSERT INTO Address (StudentID, Addr1, SchoolID) VALUES (?, ?, 5)"}) {
      sqlite3_stmt* st = nullptr;
      ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql, -1, &st, nullptr)) << sql;
      for (int i = 0; i < kRowsPerTable; ++i) {
        const std::string id = std::to_string(i);
        sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, ("Surname" + id).c_str(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(SQLITE_DONE, sqlite3_step(st));
        sqlite3_reset(st);
      }
      sqlite3_finalize(st);
    }
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    sqlite3_close(db);
    std::filesystem::copy_file(dbFile, env.File("yesterday.db"));
  }
  void StartFromYesterday() {
    for (const char* leftover : {"PV_DATA_P.mdb-journal", "PV_DATA_P.bak"})
      std::filesystem::remove(env.File(leftover));
    std::filesystem::copy_file(env.File("yesterday.db"), dbFile,
                               std::filesystem::copy_options::overwrite_existing);
  }

  // Runs `work` in a child process on its own connections; kills it `killAfter` into
  // the work unless that is zero. Returns how long the work ran.
  template <typename Work>
  Clock::duration RunWorkstation(Work work, Clock::duration killAfter) {
    Doc().CloseDatabase();
    int started[2];
    EXPECT_EQ(0, pipe(started));
    const pid_t pid = fork();
    if (pid == 0) {
      const bool opened = Doc().OpenCurrentDay("PV_DATA_P") == 1 &&
                          Doc().OpenDateTable("PV_DATA_P") == 1 &&
                          Doc().OpenADOConnection("PV_DATA_P") == 1;
      (void)write(started[1], "s", 1);
      _exit(opened ? work() : 99);
    }
    EXPECT_GT(pid, 0);
    close(started[1]);
    char byte = 0;
    (void)read(started[0], &byte, 1);
    close(started[0]);
    const Clock::time_point start = Clock::now();
    if (killAfter != Clock::duration::zero()) {
      std::this_thread::sleep_for(killAfter);
      kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (killAfter == Clock::duration::zero()) {
      EXPECT_TRUE(WIFEXITED(status));
    }
    return Clock::now() - start;
  }

  std::string Counts(const std::string& file) {
    return env.Dump(file,
                    "SELECT (SELECT COUNT(*) FROM Temp2), (SELECT COUNT(*) FROM SEEMISParent), "
                    "(SELECT COUNT(*) FROM Address), (SELECT group_concat([Date]) FROM [Date])");
  }
  // The database is whole and holds one whole day: yesterday's or the new one.
  void ExpectOneWholeDay(const std::string& file, const std::string& when) {
    EXPECT_EQ("ok\n", env.Dump(file, "PRAGMA integrity_check")) << when;
    const std::string rows = std::to_string(kRowsPerTable);
    const std::string counts = Counts(file);
    EXPECT_TRUE(counts == rows + "|" + rows + "|" + rows + "|2026-12-16\n" ||
                counts == "0|0|0|2026-12-17\n")
        << when << ": " << counts;
  }

  static std::string Millis(Clock::duration d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + " ms";
  }

  // Kill points spread over the whole length of an undisturbed run.
  std::vector<Clock::duration> KillPoints(Clock::duration run) {
    std::mt19937 random(std::random_device{}());
    std::uniform_real_distribution<double> jitter(0.0, 1.0);
    std::vector<Clock::duration> points;
    for (int i = 0; i < kKills; ++i)
      points.push_back(
          std::chrono::duration_cast<Clock::duration>(run * ((i + jitter(random)) / kKills)));
    return points;
  }
};

TEST_F(CrashTest, KilledRolloverLeavesOneWholeDay) {
  BuildYesterday();
  const auto rollover = [this] { return Doc().NewDay() == 1 ? 0 : 1; };
  StartFromYesterday();
  const Clock::duration run = RunWorkstation(rollover, Clock::duration::zero());
  EXPECT_EQ("0|0|0|2026-12-17\n", Counts("PV_DATA_P.mdb"));
  int rolledOver = 0;
  bool retried = false;
  for (Clock::duration point : KillPoints(run)) {
    StartFromYesterday();
    RunWorkstation(rollover, point);
    const std::string when = "killed after " + Millis(point);
    ExpectOneWholeDay("PV_DATA_P.mdb", when);
    if (Counts("PV_DATA_P.mdb").rfind("0|", 0) == 0) {
      ++rolledOver;
    } else if (!retried) {
      // The next start rolls over what the killed one left undone.
      retried = true;
      RunWorkstation(rollover, Clock::duration::zero());
      EXPECT_EQ("0|0|0|2026-12-17\n", Counts("PV_DATA_P.mdb")) << when;
    }
  }
  std::cout << "rollover of " << 3 * kRowsPerTable
            << " rows: " << std::chrono::duration_cast<std::chrono::milliseconds>(run).count()
            << " ms; " << rolledOver << " of " << kKills << " kills came after the commit\n";
}

TEST_F(CrashTest, KilledCompactionLeavesTheDatabaseAndBackupWhole) {
  BuildYesterday();
  // Free pages for the compaction to give back, and a day that stays yesterday's.
  ASSERT_TRUE(
      Exec("CREATE TABLE Spare (x); INSERT INTO Spare SELECT RecID FROM Temp2; "
           "DROP TABLE Spare;"));
  std::filesystem::remove(env.File("yesterday.db"));
  std::filesystem::copy_file(dbFile, env.File("yesterday.db"));
  const auto compact = [this] { return CBackupDlg().CompactDatabase(&Doc()); };
  StartFromYesterday();
  const Clock::duration run = RunWorkstation(compact, Clock::duration::zero());
  ExpectOneWholeDay("PV_DATA_P.bak", "undisturbed");
  for (Clock::duration point : KillPoints(run)) {
    StartFromYesterday();
    // A backup of an earlier run lies there already and must survive a kill whole.
    std::filesystem::copy_file(env.File("yesterday.db"), env.File("PV_DATA_P.bak"));
    RunWorkstation(compact, point);
    const std::string when = "killed after " + Millis(point);
    ExpectOneWholeDay("PV_DATA_P.mdb", when);
    EXPECT_TRUE(Counts("PV_DATA_P.mdb").find("2026-12-16") != std::string::npos) << when;
    ExpectOneWholeDay("PV_DATA_P.bak", when + " (backup)");
  }
  std::cout << "backup and compaction of " << 3 * kRowsPerTable
            << " rows: " << std::chrono::duration_cast<std::chrono::milliseconds>(run).count()
            << " ms\n";
}

}  // namespace

#include "core/BackupDlg.h"
#include "platform/ProfileStore.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "tests/core_db/DbFixture.h"

namespace {

class BackupTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Rows in several tables, and free pages for the compaction to give back.
    std::string sql = "BEGIN;";
    for (int i = 0; i < 400; ++i)
      sql += "INSERT INTO CurrentDay (RecID, Surname, TextMessage) VALUES ('" + std::to_string(i) +
             "', 'Name" + std::to_string(i) + "', '" + std::string(200, 'x') + "');";
    sql +=
        "INSERT INTO PreviousDay (RecID) VALUES ('p');INSERT INTO ReportWizard (RecID) VALUES "
        "('r');COMMIT;";
    ASSERT_TRUE(Exec(sql));
    ASSERT_TRUE(Exec("DELETE FROM CurrentDay WHERE CAST(RecID AS INTEGER) >= 100;"));
    OpenAll();
  }
  std::string Rows(const std::string& file) {
    return env.Dump(file,
                    "SELECT (SELECT group_concat(RecID || Surname) FROM CurrentDay), "
                    "(SELECT COUNT(*) FROM PreviousDay), (SELECT COUNT(*) FROM ReportWizard)");
  }
};

TEST_F(BackupTest, CompactionKeepsEveryRowAndReopensTheTables) {
  const std::string before = Rows("PV_DATA_P.mdb");
  const auto sizeBefore = std::filesystem::file_size(dbFile);
  CBackupDlg dlg(&Doc());
  EXPECT_EQ(CBackupDlg::kCompacted, dlg.CompactDatabase(&Doc()));
  EXPECT_TRUE(Logged("db path =" + dbFile));
  EXPECT_TRUE(Logged("Backup successful to " + env.File("PV_DATA_P.bak")));
  EXPECT_TRUE(Logged("Compact db ok"));
  EXPECT_EQ(before, Rows("PV_DATA_P.mdb"));
  EXPECT_EQ(before, Rows("PV_DATA_P.bak"));
  EXPECT_LT(std::filesystem::file_size(dbFile), sizeBefore);
  // Pupils' data: the school's group shares the database and its backup, nobody else.
  namespace fs = std::filesystem;
  const fs::perms others = fs::perms::others_all;
  EXPECT_EQ(fs::perms::none, fs::status(dbFile).permissions() & others);
  EXPECT_EQ(fs::perms::none, fs::status(env.File("PV_DATA_P.bak")).permissions() & others);
  EXPECT_NE(fs::perms::none, fs::status(dbFile).permissions() & fs::perms::group_write);
  for (const auto& entry : fs::directory_iterator(env.File("logs")))
    EXPECT_EQ(fs::perms::none, entry.status().permissions() & others) << entry.path();
  for (const auto& entry : std::filesystem::directory_iterator(env.Dir()))
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".new"))
        << entry.path();  // no half-made backup left behind
  // The document works on the new file at once.
  EXPECT_EQ(100, Doc().GetCurrentDayTable().CountRows());
  EXPECT_EQ(1, Doc().SetDbBusy(1));
  EXPECT_EQ("3\n", Dump("SELECT Busy FROM DbBusy"));

  // A second compaction replaces the first backup.
  ASSERT_TRUE(Exec("INSERT INTO CurrentDay (RecID, Surname) VALUES ('new', 'Row');"));
  EXPECT_EQ(CBackupDlg::kCompacted, dlg.CompactDatabase(nullptr));
  EXPECT_EQ(Rows("PV_DATA_P.mdb"), Rows("PV_DATA_P.bak"));
  EXPECT_NE(before, Rows("PV_DATA_P.bak"));

  // The Compact button reports success only for a real compaction.
  dlg.OnCompact();
  EXPECT_EQ("Database successfully compacted\nYou may continue as normal",
            docs.Prompter().Calls().back().text);
  Doc().DisableCompact = 1;
  const size_t shown = docs.Prompter().Calls().size();
  dlg.OnCompact();
  EXPECT_TRUE(Logged("CompactDb disabled"));
  ASSERT_EQ(shown + 1, docs.Prompter().Calls().size());
  EXPECT_EQ(std::string::npos, docs.Prompter().Calls().back().text.find("successfully"));
  EXPECT_NE(nullptr, Doc().GetLocalSession());  // nothing was closed
}

TEST_F(BackupTest, FailuresLeaveTheDatabaseAsItWas) {
  const std::string before = Rows("PV_DATA_P.mdb");
  struct Case {
    const char* name;
    const char* blocker;  // a folder where the step would write a file
    const char* logged;
  };
  const Case cases[] = {
      {"backup", "PV_DATA_P.bak", "Backup failed to "},
  };
  for (const Case& c : cases) {
    std::filesystem::create_directories(env.File(c.blocker) + "/inside");
    CBackupDlg dlg;
    EXPECT_EQ(CBackupDlg::kFailed, dlg.CompactDatabase(&Doc())) << c.name;
    EXPECT_TRUE(Logged(c.logged)) << c.name;
    EXPECT_EQ(before, Rows("PV_DATA_P.mdb")) << c.name;
    EXPECT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P")) << c.name;  // reopened and readable
    std::filesystem::remove_all(env.File(c.blocker));
  }

  // A data source that names no file.
  Doc().DSNNAME = "NO_SUCH_SOURCE";
  CBackupDlg dlg;
  EXPECT_EQ(CBackupDlg::kFailed, dlg.CompactDatabase(&Doc()));
  EXPECT_EQ("Compact database failed - unable to find Parvisto database",
            docs.Prompter().Calls().back().text);
  EXPECT_EQ(before, Rows("PV_DATA_P.mdb"));
}

TEST_F(BackupTest, CompactionBesideAnotherWorkstation) {
  // The other workstation stores and reads rows the whole time, on its own connection
  // with the usual wait for locks.
  std::atomic<bool> stop{false};
  std::atomic<int> stored{0};
  std::string otherErrors;
  std::thread other([&] {
    sqlite3* db = nullptr;
    if (sqlite3_open(dbFile.c_str(), &db) != SQLITE_OK) {
      otherErrors = "cannot open";
      return;
    }
    sqlite3_busy_timeout(db, 5000);
    for (int i = 0; !stop.load() || i < 20; ++i) {
      const std::string sql = "INSERT INTO ReportWizard (RecID) VALUES ('w" + std::to_string(i) +
                              "'); SELECT COUNT(*) FROM CurrentDay;";
      char* err = nullptr;
      if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        otherErrors += std::string(err ? err : "?") + "\n";
        sqlite3_free(err);
      } else {
        ++stored;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    sqlite3_close(db);
  });
  // Each compaction either runs or, when it cannot get in, is skipped and says so.
  int compacted = 0;
  for (int i = 0; i < 3; ++i) {
    if (CBackupDlg().CompactDatabase(&Doc()) == CBackupDlg::kCompacted)
      ++compacted;
    else
      EXPECT_TRUE(Logged("Compact db skipped: the database is in use on another workstation"));
  }
  EXPECT_GT(compacted, 0);
  stop.store(true);
  other.join();
  EXPECT_EQ("", otherErrors);
  EXPECT_EQ(std::to_string(stored.load() + 1) + "\n", Dump("SELECT COUNT(*) FROM ReportWizard"));
  EXPECT_EQ("ok\n", Dump("PRAGMA integrity_check"));

  // A workstation in the middle of a write: the compaction gives up after a moment and
  // says so; the backup is still made and nothing changes.
  sqlite3* writer = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(dbFile.c_str(), &writer));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(writer,
                                    "BEGIN IMMEDIATE; INSERT INTO ReportWizard (RecID) "
                                    "VALUES ('pending');",
                                    nullptr, nullptr, nullptr));
  const std::string before = Rows("PV_DATA_P.mdb");
  EXPECT_EQ(CBackupDlg::kFailed, CBackupDlg().CompactDatabase(&Doc()));
  EXPECT_TRUE(Logged("Compact db skipped: the database is in use on another workstation"));
  EXPECT_EQ(before, Rows("PV_DATA_P.bak"));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr));
  sqlite3_close(writer);
  EXPECT_EQ("1\n", Dump("SELECT COUNT(*) FROM ReportWizard WHERE RecID = 'pending'"));
  EXPECT_EQ(100, Doc().GetCurrentDayTable().CountRows());  // reopened all the same
}

TEST_F(BackupTest, StartUpRestoresAMissingDatabaseFromTheBackup) {
  CBackupDlg dlg;
  ASSERT_EQ(CBackupDlg::kCompacted, dlg.CompactDatabase(&Doc()));
  const std::string before = Rows("PV_DATA_P.mdb");
  Doc().CloseDatabase();
  std::filesystem::remove(dbFile);
  Doc().DataFilePath = env.Dir();
  EXPECT_EQ(static_cast<int>(dbFile.size()), Doc().RestoreDatabaseFromBackup());
  EXPECT_TRUE(Logged("PV_DATA_P.mdb restored from backup"));
  EXPECT_EQ(before, Rows("PV_DATA_P.mdb"));
  OpenAll();
  EXPECT_EQ(100, Doc().GetCurrentDayTable().CountRows());
}

// The menu command's dialog: Compact compacts with the dialog still open, the Browse
// buttons fill the texts, and OK saves them.
TEST_F(BackupTest, CompactCommandDialogButtons) {
  const std::string before = Rows("PV_DATA_P.mdb");
  const auto sizeBefore = std::filesystem::file_size(dbFile);
  docs.Prompter().Push(CBackupDlg::kCompactButton);
  docs.Prompter().Push(IDOK);  // "Database successfully compacted"
  docs.Prompter().Push(CBackupDlg::kBrowseDatabaseButton);
  docs.Prompter().PushPath(dbFile);
  docs.Prompter().Push(CBackupDlg::kBrowseBackupButton);
  docs.Prompter().PushPath(env.Dir());
  docs.Prompter().Push(IDOK);
  Doc().OnCompactDatabase();
  EXPECT_EQ(0u, docs.Prompter().Pending());
  EXPECT_TRUE(Logged("Compact db btn pressed"));
  EXPECT_TRUE(Logged("Compact db ok"));
  bool told = false;
  for (const auto& call : docs.Prompter().Calls())
    told = told || call.text == "Database successfully compacted\nYou may continue as normal";
  EXPECT_TRUE(told);
  EXPECT_LT(std::filesystem::file_size(dbFile), sizeBefore);
  EXPECT_EQ(before, Rows("PV_DATA_P.mdb"));
  EXPECT_EQ(100, Doc().GetCurrentDayTable().CountRows());  // reopened
  EXPECT_EQ(dbFile, Doc().MdbPath);
  EXPECT_EQ(env.Dir(), Doc().MdbBackupPath);
  EXPECT_EQ(dbFile, pv::GetProfileString("Settings", "MdbPath", ""));
  // The dialog came back after each button with the texts as they were left.
  const auto& calls = docs.Prompter().Calls();
  int runs = 0;
  for (const auto& call : calls) runs += call.kind == "RunDialog" && call.name == "BackupDlg";
  EXPECT_EQ(4, runs);
}

TEST_F(BackupTest, CompactCommandSavesThePathsAndMakesTheFolder) {
  struct Case {
    std::string folder;
    int answer;  // to "Backup folder doesn't exist", 0 when not asked
    std::string saved;
  };
  const std::string missing = env.File("backups");
  const Case cases[] = {
      {env.Dir(), 0, env.Dir()},
      {"", 0, ""},
      {missing, IDNO, ""},
      {missing, IDYES, missing},
  };
  for (const Case& c : cases) {
    docs.Prompter().PushFields({{"DatabasePath", dbFile}, {"BackupFolder", c.folder}});
    if (c.answer) docs.Prompter().Push(c.answer);
    if (c.answer == IDNO) docs.Prompter().Push(IDOK);
    Doc().OnCompactDatabase();
    EXPECT_EQ(0u, docs.Prompter().Pending()) << c.folder;
    EXPECT_EQ(dbFile, Doc().MdbPath);
    EXPECT_EQ(c.saved, Doc().MdbBackupPath) << c.folder;
  }
  EXPECT_TRUE(std::filesystem::is_directory(missing));
}

}  // namespace

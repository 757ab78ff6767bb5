#include <odbcinst.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <string>

#include "core/DayClockRule.h"
#include "core/MainFrameModel.h"
#include "tests/core_db/DbFixture.h"
#include "tests/platform_db/FaultInjection.h"

namespace {

class RolloverTest : public DbTest {
 protected:
  // The database measures an amended report's age against its own clock, the machine's,
  // not the program's: its dates are set from that clock, "dd/mm/yyyy" as stored.
  static std::string RealDaysAgo(int days) {
    const std::time_t at = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
    std::tm tm{};
    localtime_r(&at, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%d/%m/%Y", &tm);
    return text;
  }
  // A database left by yesterday's work: every table that the rollover looks at holds rows.
  void FillYesterday() {
    ASSERT_TRUE(
        Exec("DELETE FROM [Date]; INSERT INTO [Date] VALUES ('2026-12-16');"
             "INSERT INTO CurrentDay (RecID, SchoolID) VALUES ('c1', 5), ('c2', 6);"
             "INSERT INTO Temp2 (RecID) VALUES ('t1');"
             "INSERT INTO PreviousDay (RecID) VALUES ('p1');"
             "INSERT INTO ReportWizard (RecID) VALUES ('r1');"
             "INSERT INTO SEEMISParent (RecID) VALUES ('s1');"
             "INSERT INTO Agents DEFAULT VALUES; INSERT INTO Emails DEFAULT VALUES;"
             "INSERT INTO Teachers DEFAULT VALUES; INSERT INTO Telephones DEFAULT VALUES;"
             "INSERT INTO Address (StudentID, SchoolID) VALUES ('a5', 5), ('a6', 6);"
             "INSERT INTO UpdateCall (CallID, DateExpected) VALUES (1, '" +
             RealDaysAgo(7) + "'), (2, '" + RealDaysAgo(27) +
             "'), (3, 'no date provided');"
             "INSERT INTO CMISRelations VALUES ('M', 'Mother', 1);"
             "INSERT INTO Languages VALUES (1, 5, 'Welsh', 'CYM');"
             "INSERT INTO Filter (ID, FilterData, WSID) VALUES (0, '7A', 3);"
             // The lock of workstation 7, which crashed during yesterday's upload.
             "UPDATE DbBusy SET Busy = 7;"));
  }
  void Record(const char* name, int result = 1) {
    calls += std::string(name) + " ";
    (void)result;
  }
  void SetHooks() {
    CDayServices& h = Doc().m_DayServices;
    h.UpdateWait = [this](const std::string& first, const std::string&) {
      calls += "[" + first + "] ";
    };
    h.GetStudentData = [this] {
      Record("GetStudentData");
      return studentData;
    };
    h.GetLastUsedReport = [this] {
      Record("GetLastUsedReport");
      return 1;
    };
    h.GetBlockList = [this] {
      Record("GetBlockList");
      return 1;
    };
    h.ReadLDetailRewriteINI = [this] {
      Record("ReadLDetailRewriteINI");
      return 1;
    };
    h.LogFilters = [this] { Record("LogFilters"); };
  }
  // A second data source on the same file whose driver gives up waiting for another
  // workstation's lock after a moment rather than after the usual seconds.
  void OpenWithShortLockWait() {
    std::string error;
    ASSERT_TRUE(OdbcInstaller::WriteDataSource("PV_QUICK", dbFile, &error)) << error;
    ASSERT_TRUE(SQLWritePrivateProfileString("PV_QUICK", "Timeout", "200", "odbc.ini"));
    Doc().DSNNAME = "PV_QUICK";
    ASSERT_EQ(1, Doc().OpenCurrentDay("PV_QUICK"));
  }
  std::string Count(const char* table) {
    return Dump(std::string("SELECT COUNT(*) FROM ") + table);
  }

  std::string calls;
  int studentData = 1;
};

TEST_F(RolloverTest, FirstStartOfTheDayEmptiesTheDayTablesOnce) {
  FillYesterday();
  OpenAll();
  SetHooks();
  EXPECT_EQ("2026-12-16", Doc().GetStoredDate());

  EXPECT_EQ(1, Doc().FirstTimeRunToday());
  EXPECT_EQ(
      "[Setting up new day] LogFilters [Searching for student data] GetStudentData "
      "GetLastUsedReport "
      "GetBlockList ReadLDetailRewriteINI ",
      calls);
  for (const char* emptied : {"CurrentDay", "Temp2", "PreviousDay", "ReportWizard", "SEEMISParent",
                              "Agents", "Emails", "Teachers", "Telephones"})
    EXPECT_EQ("0\n", Count(emptied)) << emptied;
  EXPECT_EQ("a6\n", Dump("SELECT StudentID FROM Address"));
  EXPECT_EQ("1\n", Dump("SELECT CallID FROM UpdateCall"));  // within 14 days
  for (const char* kept : {"CMISRelations", "Languages", "Filter"})
    EXPECT_EQ("1\n", Count(kept)) << kept;
  EXPECT_EQ("2026-12-17\n", Dump("SELECT [Date] FROM [Date]"));
  EXPECT_EQ("0\n", Dump("SELECT Busy FROM DbBusy"));
  EXPECT_TRUE(std::filesystem::exists(env.File("PV_DATA_P.bak")));  // compacted on the way
  EXPECT_TRUE(Logged("New Day detected"));
  EXPECT_TRUE(Logged("CurrentDay table deleted for schoolid: 5"));
  EXPECT_TRUE(Logged("Truncating UpdateCall Table"));
  EXPECT_TRUE(Logged("New Day succeeded"));
  EXPECT_EQ(kModeCurrentDay, Doc().m_nDisplayMode);

  // A later start the same day keeps the day's rows and loads pupils only when Temp2 is empty.
  ASSERT_TRUE(Exec(
      "INSERT INTO CurrentDay (RecID) VALUES ('today'); INSERT INTO Temp2 (RecID) VALUES ('t');"));
  clock.Advance(3600);
  calls.clear();
  EXPECT_EQ(1, Doc().FirstTimeRunToday());
  EXPECT_EQ("ReadLDetailRewriteINI ", calls);
  EXPECT_TRUE(Logged("PV has already been started today"));
  EXPECT_EQ("today\n", Dump("SELECT RecID FROM CurrentDay"));
  ASSERT_TRUE(Exec("DELETE FROM Temp2;"));
  calls.clear();
  studentData = 0;
  EXPECT_EQ(0, Doc().FirstTimeRunToday());
  EXPECT_EQ("GetStudentData ", calls);
}

TEST_F(RolloverTest, EmptyDateTableAndKeptReportsCount) {
  FillYesterday();
  ASSERT_TRUE(Exec("DELETE FROM [Date];"));
  Doc().CDocSettings::UpdateReports = 1;
  Doc().DisableCompact = 1;
  OpenAll();
  SetHooks();
  EXPECT_EQ("", Doc().GetStoredDate());
  EXPECT_EQ(1, Doc().FirstTimeRunToday());
  EXPECT_EQ("2026-12-17\n", Dump("SELECT [Date] FROM [Date]"));
  EXPECT_EQ("3\n", Count("UpdateCall"));  // UpdateReports keeps them all
  EXPECT_FALSE(Logged("Truncating UpdateCall Table"));
  EXPECT_TRUE(Logged("CompactDb disabled"));
  EXPECT_FALSE(std::filesystem::exists(env.File("PV_DATA_P.bak")));
}

// A rollover that does not go through stops the day's work: nothing is loaded or written
// under yesterday's date (the next start's rollover would delete it), yesterday's rows
// stay whole, and the next start, once the cause is gone, rolls over.
TEST_F(RolloverTest, FailedRolloverStopsTheDayAndTheNextStartRetries) {
  struct Case {
    const char* name;
    const char* blocker;  // a trigger that refuses a delete, or none: a held read lock
    const char* logged;
    const char* failed;  // the day log's line of the failure
    const char* said;    // part of the office's message
  };
  const char* const kReadOnly = "New Day failed: An error has occurred setting up the database";
  const Case cases[] = {
      {"Temp2 refused",
       "CREATE TRIGGER keep BEFORE DELETE ON Temp2 BEGIN SELECT RAISE(ABORT, 'locked'); END;",
       "Failed to DeleteTempTable()", kReadOnly, "'Read-only' attribute"},
      // Temp2 is emptied first: the failure after it must bring its rows back.
      {"PreviousDay refused",
       "CREATE TRIGGER keep BEFORE DELETE ON PreviousDay BEGIN SELECT RAISE(ABORT, 'locked'); "
       "END;",
       "Failed to DeletePreviousDayTable()", kReadOnly, "'Read-only' attribute"},
      // Another workstation reads the shared file: the deletes cannot be committed.
      {"read lock held", nullptr, "the changes could not be committed", kReadOnly,
       "'Read-only' attribute"},
      // The driver's own words for a file that can only be read, a full disk and a disk
      // that failed the write: each is told as what it is.
      {"read-only file",
       "CREATE TRIGGER keep BEFORE DELETE ON Temp2 BEGIN SELECT RAISE(ABORT, 'attempt to "
       "write a readonly database'); END;",
       "Failed to DeleteTempTable()", kReadOnly, "'Read-only' attribute"},
      {"disk full",
       "CREATE TRIGGER keep BEFORE DELETE ON PreviousDay BEGIN SELECT RAISE(ABORT, 'database "
       "or disk is full'); END;",
       "Failed to DeletePreviousDayTable()",
       "New Day failed: the disk that holds its database is full.",
       "could not set up the new day: the disk that holds its database is full"},
      {"disk I/O error",
       "CREATE TRIGGER keep BEFORE DELETE ON Temp2 BEGIN SELECT RAISE(ABORT, 'disk I/O "
       "error'); END;",
       "Failed to DeleteTempTable()",
       "New Day failed: the disk (or the network share) that holds its database could not be "
       "written to.",
       "could not set up the new day: the disk (or the network share) that holds its database "
       "could not be written to"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillYesterday();
    if (c.blocker) {
      ASSERT_TRUE(Exec(c.blocker));
    }
    const std::string yesterday = Dump("SELECT * FROM CurrentDay ORDER BY RecID") +
                                  Dump("SELECT * FROM Temp2") + Dump("SELECT * FROM PreviousDay") +
                                  Dump("SELECT * FROM ReportWizard");
    Doc().DisableCompact = 1;
    OpenWithShortLockWait();
    SetHooks();
    calls.clear();
    auto reader = std::make_unique<HeldReadLock>(dbFile, "Temp2");
    if (c.blocker) reader->Release();
    EXPECT_EQ(0, Doc().FirstTimeRunToday());
    reader.reset();
    EXPECT_EQ(std::string::npos, calls.find("GetStudentData")) << calls;
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_TRUE(Logged(c.failed));
    ASSERT_FALSE(docs.Prompter().Calls().empty());
    EXPECT_NE(std::string::npos, docs.Prompter().Calls().back().text.find(c.said))
        << docs.Prompter().Calls().back().text;
    EXPECT_EQ(yesterday, Dump("SELECT * FROM CurrentDay ORDER BY RecID") +
                             Dump("SELECT * FROM Temp2") + Dump("SELECT * FROM PreviousDay") +
                             Dump("SELECT * FROM ReportWizard"));
    // Yesterday stays stored with yesterday's rows, so the next start tries again.
    EXPECT_EQ("2026-12-16\n", Dump("SELECT [Date] FROM [Date]"));

    if (c.blocker) {
      ASSERT_TRUE(Exec("DROP TRIGGER keep;"));
    }
    calls.clear();
    EXPECT_EQ(1, Doc().FirstTimeRunToday());
    EXPECT_NE(std::string::npos, calls.find("GetStudentData")) << calls;
    EXPECT_EQ("2026-12-17\n", Dump("SELECT [Date] FROM [Date]"));
    EXPECT_EQ("0\n", Count("CurrentDay"));
    Doc().CloseDatabase();
    ASSERT_TRUE(
        Exec("DELETE FROM CurrentDay; DELETE FROM Temp2; DELETE FROM PreviousDay;"
             "DELETE FROM ReportWizard; DELETE FROM Address; DELETE FROM UpdateCall;"
             "DELETE FROM CMISRelations; DELETE FROM Languages; DELETE FROM Filter;"));
  }
}

TEST_F(RolloverTest, DatabaseLockedByAnotherWorkstationFailsTheRollover) {
  FillYesterday();
  Doc().DisableCompact = 1;
  OpenWithShortLockWait();
  sqlite3* other = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(dbFile.c_str(), &other));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
  EXPECT_EQ(0, Doc().NewDay());  // after the driver's wait for the lock
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_TRUE(Logged("Failed to lock the database for the new day"));
  EXPECT_TRUE(Logged("locked"));
  EXPECT_TRUE(Logged("New Day failed: "));
  EXPECT_EQ("2\n", Count("CurrentDay"));
  EXPECT_EQ("1\n", Count("Temp2"));
  EXPECT_EQ("2026-12-16\n", Dump("SELECT [Date] FROM [Date]"));

  // A read lock held past the driver's wait: the deletes are done but cannot be
  // committed, and nothing of them remains.
  HeldReadLock reader(dbFile, "Temp2");
  ASSERT_TRUE(reader.Holding());
  EXPECT_EQ(0, Doc().NewDay());
  reader.Release();
  EXPECT_TRUE(Logged("the changes could not be committed"));
  EXPECT_FALSE(Logged("New Day succeeded"));
  EXPECT_EQ("2\n", Count("CurrentDay"));
  EXPECT_EQ("1\n", Count("[Date]"));
  EXPECT_EQ("2026-12-16\n", Dump("SELECT [Date] FROM [Date]"));

  // Once the other workstation lets go, the next start rolls over.
  EXPECT_EQ(1, Doc().NewDay());
  EXPECT_EQ("0\n", Count("CurrentDay"));
  EXPECT_EQ("2026-12-17\n", Dump("SELECT [Date] FROM [Date]"));
  // And a workstation that finds the day set up leaves the rows of the day alone.
  ASSERT_TRUE(Exec("INSERT INTO CurrentDay (RecID) VALUES ('sent today');"));
  EXPECT_EQ(CParvistoPDoc::kNewDaySetUpElsewhere, Doc().NewDay());
  EXPECT_EQ("1\n", Count("CurrentDay"));
}

TEST_F(RolloverTest, ReadOnlyDatabaseFileFailsTheRollover) {
  if (geteuid() == 0) GTEST_SKIP() << "file modes do not bind the superuser";
  FillYesterday();
  Doc().DisableCompact = 1;
  std::filesystem::permissions(
      dbFile, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  OpenAll();
  EXPECT_EQ(0, Doc().NewDay());
  EXPECT_TRUE(Logged("Failed to DeleteTempTable()"));
  EXPECT_EQ("2\n", Count("CurrentDay"));
  std::filesystem::permissions(dbFile, std::filesystem::perms::owner_all);
}

TEST_F(RolloverTest, CMISSetIdQuestionOnlyInSeptember) {
  struct Case {
    int month;
    const char* newId;
    int answer;
    const char* setId;  // afterwards
    bool asked;
  };
  const Case cases[] = {
      {9, "2027", IDYES, "2027", true},
      {9, "2027", IDNO, "2026", true},
      {9, "2026", IDYES, "2026", false},
      {10, "2027", IDYES, "2026", false},
  };
  for (const Case& c : cases) {
    Doc().InterfaceType = 2;
    Doc().m_nMISKind = 1;
    Doc().SetID = "2026";
    Doc().DisableCompact = 1;
    ASSERT_TRUE(Exec("DELETE FROM [Date];"));
    OpenAll();
    SetHooks();
    int fetched = 0;
    Doc().m_DayServices.ReadRelationCodes = [] { return 0; };
    Doc().m_DayServices.GetCMISRelationCodes = [&] { return ++fetched; };
    Doc().m_DayServices.GetCMISSetID = [&] { return std::string(c.newId); };
    clock.Set(Noon(2026, c.month, 7));
    const size_t asked = docs.Prompter().Calls().size();
    if (c.asked) docs.Prompter().Push(c.answer);
    EXPECT_EQ(1, Doc().FirstTimeRunToday());
    EXPECT_EQ(1, fetched);  // no stored codes: fetched from CMIS
    EXPECT_EQ(c.setId, Doc().SetID) << c.month << c.newId;
    EXPECT_EQ(c.asked, docs.Prompter().Calls().size() > asked) << c.month << c.newId;
    Doc().CloseDatabase();
  }
}

// The main window: Force New Day ends the program by closing it.
class CountingFrame : public IMainFrame {
 public:
  void ToggleSideBar() override {}
  void SetViewModeCombo(int) override {}
  void RefreshQuickLaunch() override {}
  void UpdateListBackground() override {}
  bool PumpMessages() override { return true; }
  void CloseMainWindow() override { ++closes; }
  int closes = 0;
};

TEST_F(RolloverTest, ForceNewDayAsksOnlyWhenCallsWereSent) {
  struct Case {
    int sent;
    int answer;
    bool dbBroken;  // the stored day cannot be deleted
    bool closes;    // the program ends
    const char* logged;
  };
  const Case cases[] = {
      {0, 0, false, true, nullptr},
      {2, IDNO, false, false,
       "Force new day selected, but user cancelled due to calls in progress"},
      {2, IDYES, false, true, "Force new day selected - calls in progress warning given"},
      // The warning, and the program still ends as its message says.
      {0, 0, true, true, "DB error in Force New Day"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Exec("DELETE FROM [Date]; INSERT INTO [Date] VALUES ('2026-12-17');"));
    OpenAll();
    if (c.dbBroken) {
      ASSERT_TRUE(Exec("ALTER TABLE [Date] RENAME TO DateAway"));
    }
    Doc().m_DayServices.CountSentCalls = [&] { return c.sent; };
    if (c.sent) docs.Prompter().Push(c.answer);
    CountingFrame frame;
    Doc().SetMainFrame(&frame);
    Doc().OnForceNewDay();
    Doc().SetMainFrame(nullptr);
    EXPECT_EQ(c.closes ? 1 : 0, frame.closes) << c.sent << c.answer;
    if (c.dbBroken) {
      ASSERT_TRUE(Exec("ALTER TABLE DateAway RENAME TO [Date]"));
    }
    const bool deleted = c.closes && !c.dbBroken;
    EXPECT_EQ(deleted ? "0\n" : "1\n", Count("[Date]")) << c.sent << c.answer;
    if (c.logged) {
      EXPECT_TRUE(Logged(c.logged)) << c.logged;
    }
    if (c.dbBroken) {
      ASSERT_GE(docs.Prompter().Calls().size(), 2u);
      EXPECT_NE(std::string::npos,
                docs.Prompter().Calls()[docs.Prompter().Calls().size() - 2].text.find(
                    "Parvisto was unable to Force New Day"));
    }
    if (c.closes) {
      EXPECT_EQ("Ok - program will now shutdown\nPlease restart the application to continue",
                docs.Prompter().Calls().back().text);
      EXPECT_EQ(nullptr, Doc().GetLocalSession());  // the document was closed
    } else {
      Doc().CloseDatabase();
    }
    EXPECT_EQ(0u, docs.Prompter().Pending());
  }
}

TEST_F(RolloverTest, AStoredDayLaterThanThisComputersDateIsLeftWholeAndSaid) {
  // The clock shows Thursday 17/12/2026 (noon); the school's day is later.
  const struct {
    const char* stored;
    const char* said;
  } cases[] = {
      {"2026-12-18", "the school's day in Parvisto is already Friday 18/12/2026"},
      {"2027-01-04", "the school's day in Parvisto is already Monday 04/01/2027"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    FillYesterday();
    ASSERT_TRUE(
        Exec(std::string("DELETE FROM [Date]; INSERT INTO [Date] VALUES ('") + c.stored + "');"));
    OpenAll();
    SetHooks();
    const size_t shown = docs.Prompter().Calls().size();
    EXPECT_EQ(CParvistoPDoc::kDayClockWrong, Doc().FirstTimeRunToday());
    EXPECT_EQ("", calls);  // no pupils loaded, nothing else run
    EXPECT_EQ(std::string(c.stored) + "\n", Dump("SELECT [Date] FROM [Date]"));
    for (const char* kept : {"CurrentDay", "Temp2", "PreviousDay", "ReportWizard"})
      EXPECT_NE("0\n", Count(kept)) << kept;
    EXPECT_EQ("7\n", Dump("SELECT Busy FROM DbBusy"));  // another's upload may be at work
    ASSERT_EQ(shown + 1, docs.Prompter().Calls().size());
    const std::string text = docs.Prompter().Calls().back().text;
    EXPECT_NE(std::string::npos, text.find("This computer's clock shows Thursday 17/12/2026"))
        << text;
    EXPECT_NE(std::string::npos, text.find(c.said)) << text;
    EXPECT_NE(std::string::npos, text.find("this computer's clock is behind the school's day"))
        << text;
    EXPECT_FALSE(Logged("New Day detected"));
    Doc().CloseDatabase();
    ASSERT_TRUE(
        Exec("DELETE FROM CurrentDay; DELETE FROM Temp2; DELETE FROM PreviousDay;"
             "DELETE FROM ReportWizard; DELETE FROM Address; DELETE FROM UpdateCall;"
             "DELETE FROM CMISRelations; DELETE FROM Languages; DELETE FROM Filter;"
             "DELETE FROM SEEMISParent; DELETE FROM Agents; DELETE FROM Emails;"
             "DELETE FROM Teachers; DELETE FROM Telephones;"));
    calls.clear();
  }
}

TEST_F(RolloverTest, ANewDayOnTheSameDateKeepsTheRowsOfCallsInFlight) {
  // Force New Day on the 17th while a workstation's request carries rows 2 and 3; row 4's
  // mark is from the day before, row 1 was never handed over.
  ASSERT_TRUE(
      Exec("DELETE FROM [Date];"
           "INSERT INTO CurrentDay (DOSRecID, RecID, SchoolID) VALUES (1, 'c1', 5), (2, 'c2', 5),"
           " (3, 'c3', 5), (4, 'c4', 5);"
           "CREATE TABLE IF NOT EXISTS CallsBeingSent (DOSRecID long, SchoolID long, WSID long, "
           "SentAt long, SentDay TEXT(10), AskAfter long);"
           "INSERT INTO CallsBeingSent (DOSRecID, SchoolID, WSID, SentDay) VALUES "
           "(2, 5, 7, '2026-12-17'), (3, 5, 7, '2026-12-17'), (4, 5, 7, '2026-12-16');"
           "UPDATE DbBusy SET Busy = 7;"));
  OpenAll();
  SetHooks();
  EXPECT_EQ(1, Doc().FirstTimeRunToday());
  EXPECT_EQ("c2\nc3\n", Dump("SELECT RecID FROM CurrentDay ORDER BY RecID"));
  EXPECT_EQ("0\n", Dump("SELECT Busy FROM DbBusy"));
  // The cleared holder's marks are held, so that no check settles them before its request
  // can have landed.
  EXPECT_EQ("2\n", Dump("SELECT COUNT(*) FROM CallsBeingSent WHERE AskAfter IS NOT NULL AND "
                        "SentDay = '2026-12-17'"));
}

TEST(DayClockRuleTest, TheSharedDayOnlyMovesForwardAndNotOnAClockFarAhead) {
  std::tm noon{};
  noon.tm_year = 2026 - 1900;
  noon.tm_mon = 11;
  noon.tm_mday = 17;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const std::time_t thursdayNoon = std::mktime(&noon);
  const std::time_t midnight = thursdayNoon - 12 * 3600;  // Thursday 00:00
  const struct {
    const char* name;
    std::time_t computer;
    const char* stored;
    bool folder;
    std::int64_t folderNow;
    DayClockVerdict want;
  } cases[] = {
      {"the same day", thursdayNoon, "2026-12-17", true, thursdayNoon, DayClockVerdict::kSameDay},
      {"the next morning", thursdayNoon, "2026-12-16", true, thursdayNoon,
       DayClockVerdict::kNewDay},
      {"no day stored (Force New Day)", thursdayNoon, "", true, thursdayNoon,
       DayClockVerdict::kNewDay},
      {"15 minutes slow across midnight", midnight - 900, "2026-12-17", true, midnight + 60,
       DayClockVerdict::kBehind},
      {"a year behind, the folder's clock unread", thursdayNoon - 365 * 86400, "2026-12-17", false,
       0, DayClockVerdict::kBehind},
      {"10 minutes fast across midnight", midnight + 300, "2026-12-16", true, midnight - 300,
       DayClockVerdict::kNewDay},
      {"a day ahead of the folder's clock", thursdayNoon + 86400, "2026-12-17", true, thursdayNoon,
       DayClockVerdict::kAhead},
      {"a day ahead after Force New Day: nothing stored holds it", thursdayNoon + 86400, "", true,
       thursdayNoon, DayClockVerdict::kNewDay},
      {"a day ahead of a folder's clock that is behind the stored day", thursdayNoon + 86400,
       "2026-12-17", true, thursdayNoon - 86400, DayClockVerdict::kNewDay},
      {"two hours ahead across midnight", midnight + 3600, "2026-12-16", true, midnight - 3600,
       DayClockVerdict::kAhead},
      {"a day ahead, the folder's clock unread", thursdayNoon + 86400, "2026-12-17", false, 0,
       DayClockVerdict::kNewDay},
  };
  for (const auto& c : cases) {
    DayClockReading reading;
    reading.computerNow = c.computer;
    reading.storedDay = c.stored;
    reading.haveFolderClock = c.folder;
    reading.folderNow = c.folderNow;
    EXPECT_EQ(c.want, JudgeDayClock(reading)) << c.name;
    const std::string words = DayClockWords(c.want, reading);
    const bool wrong = c.want == DayClockVerdict::kBehind || c.want == DayClockVerdict::kAhead;
    EXPECT_EQ(wrong, words.find("Nothing has been changed") != std::string::npos) << c.name;
  }
}

}  // namespace

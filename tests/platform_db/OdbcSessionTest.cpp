#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "core/UploadLimits.h"
#include "platform/OdbcBusyWait.h"
#include "platform/OdbcError.h"
#include "platform/OdbcInstaller.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

class OdbcSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        env.MakeDatabase("PV_TEST", "test.db",
                         "CREATE TABLE People (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "Name TEXT COLLATE NOCASE UNIQUE, Age INTEGER, Joined TEXT);"
                         "INSERT INTO People (Name, Age, Joined) VALUES ('Ann', 30, '17/12/2026');"
                         "INSERT INTO People (Name, Age, Joined) VALUES ('Bob', NULL, NULL);"))
        << env.LastError();
    ASSERT_EQ(S_OK, session.Open("PV_TEST"));
  }

  std::string Names() { return env.Dump("test.db", "SELECT Name FROM People ORDER BY ID"); }

  OdbcTestEnv env;
  OdbcSession session;
};

TEST_F(OdbcSessionTest, QueryReadsRowsAsTextWithNullsFlagged) {
  EXPECT_FALSE(session.IsAccess());
  OdbcQuery q;
  ASSERT_EQ(S_OK, q.Open(session, "SELECT Name, Age, Joined FROM People ORDER BY ID"));
  ASSERT_EQ(3u, q.ColumnCount());
  EXPECT_EQ("Age", q.Columns()[1].name);
  EXPECT_EQ(2, q.ColumnIndex("joined"));
  ASSERT_EQ(S_OK, q.MoveFirst());
  EXPECT_EQ("Ann", q.GetText(0));
  EXPECT_EQ(30, q.GetInt(1));
  EXPECT_FALSE(q.IsNull(1));
  ASSERT_EQ(S_OK, q.MoveNext());
  EXPECT_EQ("Bob", q.GetText(0));
  EXPECT_TRUE(q.IsNull(1));
  EXPECT_EQ(0, q.GetInt(1));
  EXPECT_EQ("", q.GetText(2));
  EXPECT_EQ(DB_S_ENDOFROWSET, q.MoveNext());
  EXPECT_TRUE(q.IsEOF());
  // MoveFirst after the end runs the query again.
  ASSERT_EQ(S_OK, q.MoveFirst());
  EXPECT_EQ("Ann", q.GetText(0));

  // A text longer than the driver's read buffer arrives whole.
  std::string longText(5000, 'x');
  ASSERT_EQ(S_OK, session.ExecuteSQL("UPDATE People SET Joined = ? WHERE Name = 'Ann'",
                                     {OdbcParam::Text(longText)}));
  ASSERT_EQ(S_OK, q.Open(session, "SELECT Joined FROM People WHERE Name = 'Ann'"));
  ASSERT_EQ(S_OK, q.MoveFirst());
  EXPECT_EQ(longText, q.GetText(0));
}

TEST_F(OdbcSessionTest, BoundParametersCarryOutsideValuesAsData) {
  const std::string hostile = "O'Brien'); DROP TABLE People; --";
  ASSERT_EQ(S_OK,
            session.ExecuteSQL("INSERT INTO People (Name, Age, Joined) VALUES (?, ?, ?)",
                               {OdbcParam::Text(hostile), OdbcParam::Int(7), OdbcParam::Null()}));
  OdbcQuery q;
  ASSERT_EQ(S_OK, q.Open(session, "SELECT Age, Joined FROM People WHERE Name = ?",
                         {OdbcParam::Text(hostile)}));
  ASSERT_EQ(S_OK, q.MoveFirst());
  EXPECT_EQ(7, q.GetInt(0));
  EXPECT_TRUE(q.IsNull(1));
  EXPECT_EQ("Ann\nBob\n" + hostile + "\n", Names());

  // Text is UTF-8 both ways.
  const std::string accented = "Zo\xC3\xAB \xE2\x82\xAC";
  ASSERT_EQ(S_OK, session.ExecuteSQL("UPDATE People SET Joined = ? WHERE Name = 'Bob'",
                                     {OdbcParam::Text(accented)}));
  ASSERT_EQ(S_OK, q.Open(session, "SELECT Joined FROM People WHERE Name = 'Bob'"));
  ASSERT_EQ(S_OK, q.MoveFirst());
  EXPECT_EQ(accented, q.GetText(0));
  EXPECT_EQ(accented + "\n", env.Dump("test.db", "SELECT Joined FROM People WHERE Name = 'Bob'"));
}

TEST_F(OdbcSessionTest, DriverErrorsMapToTheResultsCallersTest) {
  struct Case {
    const char* sql;
    HRESULT expected;
  };
  const Case cases[] = {
      {"SELECT * FROM NoSuchTable", DB_E_NOTABLE},
      {"DELETE * FROM NoSuchTable", DB_E_NOTABLE},
      {"SELECT NoSuchColumn FROM People", DB_E_PARAMNOTOPTIONAL},
      {"UPDATE People SET NoSuchColumn = 1", DB_E_PARAMNOTOPTIONAL},
      {"SELEC Name FROM People", DB_E_ERRORSINCOMMAND},
      {"INSERT INTO People (Name) VALUES ('ann')", DB_E_INTEGRITYVIOLATION},  // NOCASE unique
      {"ALTER TABLE People ADD COLUMN Age INTEGER", DB_E_ERRORSINCOMMAND},
      {"SET LANGUAGE british", S_OK},
      {"ALTER TABLE People ALTER COLUMN Name TEXT(255)", S_OK},
      {"UPDATE People SET Age = 1 WHERE 1 = 0", S_OK},  // no row: SQL_NO_DATA is a success
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, session.ExecuteSQL(c.sql)) << c.sql;
    if (FAILED(c.expected)) {
      EXPECT_FALSE(session.LastErrorText().empty()) << c.sql;
    }
  }
  OdbcQuery q;
  EXPECT_EQ(DB_E_NOTABLE, q.Open(session, "SELECT * FROM NoSuchTable"));
  EXPECT_EQ(E_FAIL, q.Open(session, "UPDATE People SET Age = 2"));  // no rowset
}

TEST(OdbcError, StatesAndMessagesMap) {
  struct Case {
    const char* state;
    const char* message;
    HRESULT expected;
  };
  const Case cases[] = {
      {"42S02", "[Microsoft][ODBC Driver] cannot find table", DB_E_NOTABLE},
      {"HY000", "no such table: CurrentDay (1)", DB_E_NOTABLE},
      {"42S22", "unknown field", DB_E_PARAMNOTOPTIONAL},
      {"HY000", "no such column: MinsLate (1)", DB_E_PARAMNOTOPTIONAL},
      {"IM002", "Data source name not found and no default driver specified", E_FAIL},
      {"08001", "client unable to establish connection", E_FAIL},
      {"HY000", "unable to open database file", E_FAIL},
      {"23000", "duplicate key", DB_E_INTEGRITYVIOLATION},
      {"HY000", "UNIQUE constraint failed: People.Name", DB_E_INTEGRITYVIOLATION},
      {"HY000", "near \"SELEC\": syntax error", DB_E_ERRORSINCOMMAND},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, MapOdbcError(c.state, c.message)) << c.message;
}

// The texts with which the drivers refuse a change because of the database file itself:
// it can only be read, or another connection holds it; a failed statement is neither.
TEST(OdbcError, WriteProblemsOfTheFileAreTold) {
  struct Case {
    const char* state;
    const char* message;
    OdbcWriteProblem expected;
  };
  const Case cases[] = {
      {"HY000", "[HY000] attempt to write a readonly database (8)", OdbcWriteProblem::kReadOnly},
      {"HY000", "[HY000] Cannot update. Database or object is read-only.",
       OdbcWriteProblem::kReadOnly},
      {"HY000", "[HY000] Operation must use an updateable query.", OdbcWriteProblem::kReadOnly},
      {"HY000", "[HY000] database is locked (5)", OdbcWriteProblem::kInUse},
      {"HY000", "[HY000] database table is locked (6)", OdbcWriteProblem::kInUse},
      {"HY000", "[HY000] Could not update; currently locked by user 'admin' on machine 'WS2'.",
       OdbcWriteProblem::kInUse},
      {"HYT00", "[HYT00] Timeout expired", OdbcWriteProblem::kInUse},
      {"HY000", "[HY000] no such table: CurrentDay (1)", OdbcWriteProblem::kNone},
      {"23000", "[23000] UNIQUE constraint failed: Temp2.RecID", OdbcWriteProblem::kNone},
      {"HY000", "[HY000] near \"SELEC\": syntax error (1)", OdbcWriteProblem::kNone},
      {"HY000", "[HY000] [SQLite]database or disk is full (13)", OdbcWriteProblem::kFull},
      {"HY000", "[HY000] [SQLite]disk I/O error (10)", OdbcWriteProblem::kWriteFailed},
      {"HY000", "[HY000] [SQLite]cannot commit - no transaction is active (1)",
       OdbcWriteProblem::kWriteFailed},
      // The journal of a change in a folder that takes no new files.
      {"HY000", "[HY000] [SQLite]unable to open database file (14)",
       OdbcWriteProblem::kWriteFailed},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, ClassifyWriteProblem(c.state, c.message)) << c.message;
}

// A session keeps the first such problem of a command's statements until it is asked,
// though each later statement clears the last error.
TEST_F(OdbcSessionTest, AWriteProblemIsKeptUntilAsked) {
  sqlite3* other = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(env.File("test.db").c_str(), &other));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
  ASSERT_TRUE(OdbcInstaller::WriteDataSourceEntries(
      "PV_SHORT", OdbcInstaller::kDriverName,
      {{"Database", env.File("test.db")}, {"Timeout", "100"}}, nullptr));
  OdbcSession second;
  ASSERT_EQ(S_OK, second.Open("PV_SHORT"));
  EXPECT_TRUE(FAILED(second.ExecuteSQL("UPDATE People SET Age = 3")));
  EXPECT_TRUE(FAILED(second.ExecuteSQL("SELEC 1")));
  EXPECT_EQ(S_OK, second.ExecuteSQL("SELECT 1"));
  std::string text;
  EXPECT_EQ(OdbcWriteProblem::kInUse, second.TakeWriteProblem(&text));
  EXPECT_NE(std::string::npos, text.find("locked")) << text;
  EXPECT_EQ(OdbcWriteProblem::kNone, second.TakeWriteProblem());
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(S_OK, second.ExecuteSQL("UPDATE People SET Age = 3"));
  EXPECT_EQ(OdbcWriteProblem::kNone, second.TakeWriteProblem());
}

// Work in the middle of Send/Receive outlasts another workstation's command that holds
// the file for longer than one busy time-out: the patient transaction asks again, and a
// busy ask that is then answered leaves no problem to report. Held for good, it gives up
// at its limit with the problem kept.
TEST_F(OdbcSessionTest, APatientWriteTransactionOutlastsALockHeldLongerThanOneTimeOut) {
  sqlite3* other = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(env.File("test.db").c_str(), &other));
  // The other workstation's program waits for the file as this one does: the end of its
  // hold may meet one of the patient asks.
  sqlite3_busy_timeout(other, kSendReceiveDbPatience * 1000);
  ASSERT_TRUE(OdbcInstaller::WriteDataSourceEntries(
      "PV_SHORT", OdbcInstaller::kDriverName,
      {{"Database", env.File("test.db")}, {"Timeout", "100"}}, nullptr));
  OdbcSession second;
  ASSERT_EQ(S_OK, second.Open("PV_SHORT"));

  ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
  {
    SCOPED_TRACE("one ask while the file is held");
    OdbcTransaction once(second, true);
    EXPECT_TRUE(FAILED(once.Result()));
    EXPECT_EQ(OdbcWriteProblem::kInUse, second.TakeWriteProblem());
  }
  {
    SCOPED_TRACE("patient asks while the hold ends");
    int ended = SQLITE_OK;
    std::thread release([other, &ended] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ended = sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    {
      OdbcTransaction patient(second, kSendReceiveDbPatience);
      EXPECT_EQ(S_OK, patient.Result()) << second.LastErrorText();
      EXPECT_EQ(S_OK, second.ExecuteSQL("UPDATE People SET Age = 4")) << second.LastErrorText();
      EXPECT_EQ(S_OK, patient.Commit()) << second.LastErrorText();
    }
    release.join();
    EXPECT_EQ(SQLITE_OK, ended) << "the other connection's hold did not end: "
                                << sqlite3_errmsg(other);
    EXPECT_EQ(OdbcWriteProblem::kNone, second.TakeWriteProblem());
    EXPECT_EQ("4\n4\n", env.Dump("test.db", "SELECT Age FROM People ORDER BY ID"));
  }
  {
    SCOPED_TRACE("patient asks while the file stays held");
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr))
        << sqlite3_errmsg(other);
    {
      const auto start = std::chrono::steady_clock::now();
      OdbcTransaction patient(second, 1);
      EXPECT_TRUE(FAILED(patient.Result()));
      EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    EXPECT_EQ(OdbcWriteProblem::kInUse, second.TakeWriteProblem());
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

// A disk that fills in the middle of a transaction: SQLite undoes the whole transaction
// itself. Nothing the work writes after that may be kept on its own, outside it; the
// commit fails and says why, and the session is fit for the next piece of work.
TEST_F(OdbcSessionTest, AFullDiskEndsTheTransactionAndNothingLaterIsKept) {
  struct Case {
    const char* name;
    bool forWriting;  // begun by a statement, or by the driver (autocommit off)
    bool commit;      // the work reaches its commit, or is rolled back
  } const cases[] = {
      {"written, committed", true, true},
      {"written, rolled back", true, false},
      {"driver's, committed", false, true},
      {"driver's, rolled back", false, false},
  };
  ASSERT_EQ(S_OK, session.ExecuteSQL("CREATE TABLE Big (Blob TEXT)"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(S_OK, session.ExecuteSQL("DELETE FROM Big"));
    ASSERT_EQ(S_OK, session.ExecuteSQL("UPDATE People SET Age = 1"));
    ASSERT_EQ(S_OK, session.ExecuteSQL("VACUUM"));
    OdbcQuery pages;
    ASSERT_EQ(S_OK, pages.Open(session, "PRAGMA page_count"));
    ASSERT_EQ(S_OK, pages.MoveFirst());
    const int used = pages.GetInt(0);
    pages.Close();
    ASSERT_EQ(S_OK, session.ExecuteSQL("PRAGMA max_page_count = " + std::to_string(used + 2)));
    session.TakeWriteProblem();
    const std::string blob(3000, 'b');
    {
      OdbcTransaction transaction(session, c.forWriting);
      ASSERT_EQ(S_OK, transaction.Result());
      EXPECT_EQ(S_OK, session.ExecuteSQL("UPDATE People SET Age = 2"));
      HRESULT hr = S_OK;
      for (int i = 0; i < 10 && SUCCEEDED(hr); ++i)
        hr = session.ExecuteSQL("INSERT INTO Big VALUES (?)", {OdbcParam::Text(blob)});
      ASSERT_TRUE(FAILED(hr));
      EXPECT_TRUE(session.TransactionLost());
      // The work goes on as a careless caller would: none of it reaches the file.
      EXPECT_TRUE(FAILED(session.ExecuteSQL("UPDATE People SET Age = 3")));
      EXPECT_TRUE(FAILED(session.ExecuteSQL("INSERT INTO Big VALUES ('x')")));
      if (c.commit) {
        EXPECT_TRUE(FAILED(transaction.Commit()));
        EXPECT_EQ(std::string::npos, session.LastErrorText().find("no transaction is active"))
            << session.LastErrorText();
      }
    }
    std::string text;
    EXPECT_EQ(OdbcWriteProblem::kFull, session.TakeWriteProblem(&text));
    EXPECT_NE(std::string::npos, text.find("full")) << text;
    EXPECT_FALSE(session.InTransaction());
    EXPECT_FALSE(session.TransactionLost());
    EXPECT_EQ("1\n1\n", env.Dump("test.db", "SELECT Age FROM People ORDER BY ID"));
    EXPECT_EQ("0\n", env.Dump("test.db", "SELECT COUNT(*) FROM Big"));
    ASSERT_EQ(S_OK, session.ExecuteSQL("PRAGMA max_page_count = 1000000"));
    OdbcTransaction next(session, c.forWriting);
    EXPECT_EQ(S_OK, session.ExecuteSQL("UPDATE People SET Age = 5"));
    EXPECT_EQ(S_OK, next.Commit());
    EXPECT_EQ("5\n5\n", env.Dump("test.db", "SELECT Age FROM People ORDER BY ID"));
  }
}

// A statement that fails for a reason of its own leaves the transaction standing.
TEST_F(OdbcSessionTest, AFailedStatementThatEndsNothingKeepsTheTransaction) {
  OdbcTransaction transaction(session, true);
  EXPECT_EQ(S_OK, session.ExecuteSQL("UPDATE People SET Age = 7"));
  EXPECT_EQ(DB_E_INTEGRITYVIOLATION,
            session.ExecuteSQL("INSERT INTO People (Name) VALUES ('ann')"));
  EXPECT_EQ(DB_E_NOTABLE, session.ExecuteSQL("DELETE FROM NoSuchTable"));
  EXPECT_FALSE(session.TransactionLost());
  EXPECT_EQ(S_OK, transaction.Commit());
  EXPECT_EQ("7\n7\n", env.Dump("test.db", "SELECT Age FROM People ORDER BY ID"));
}

// Looks at the database that must not keep a window waiting while another program holds
// the file (an exclusive transaction stops reads too): a connection opened without a busy
// wait connects and is refused at once, where the data source waits 5 s for each; the
// wait for a free file asks its caller between tries until the file is free, the caller
// stops or the limit passes, and gives up at once on a data source it cannot reach.
TEST_F(OdbcSessionTest, LooksAtAHeldFileThatDoNotWait) {
  using std::chrono::milliseconds;
  sqlite3* other = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(env.File("test.db").c_str(), &other));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
  {
    const auto start = std::chrono::steady_clock::now();
    OdbcSession peek;
    ASSERT_EQ(S_OK, peek.OpenWithBusyWait("PV_TEST", milliseconds(0)));
    OdbcQuery query;
    EXPECT_TRUE(FAILED(query.Open(peek, "SELECT Name FROM People")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  }
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr));

  struct Case {
    const char* name;
    const char* dataSource;
    bool held;
    int releaseAfterTries;  // 0: held throughout
    int stopAfterTries;     // the caller says stop after this many; 0: never
    milliseconds limit;
    BusyWaitResult expected;
  } const cases[] = {
      {"free", "PV_TEST", false, 0, 0, milliseconds(60000), BusyWaitResult::kDone},
      {"released", "PV_TEST", true, 3, 0, milliseconds(60000), BusyWaitResult::kDone},
      {"cancelled", "PV_TEST", true, 0, 2, milliseconds(60000), BusyWaitResult::kCancelled},
      {"waited out", "PV_TEST", true, 0, 0, milliseconds(400), BusyWaitResult::kTimedOut},
      {"unreachable", "NO_SUCH_DSN", false, 0, 0, milliseconds(60000), BusyWaitResult::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.held) {
      ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
    }
    bool open = c.held;
    int asked = 0;
    BusyWait wait;
    wait.limit = c.limit;
    wait.keepWaiting = [&](milliseconds) {
      ++asked;
      if (open && asked == c.releaseAfterTries) {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        open = false;
      }
      return asked != c.stopAfterTries;
    };
    EXPECT_EQ(c.expected, WaitUntilFree(c.dataSource, wait));
    if (c.releaseAfterTries > 0) {
      EXPECT_EQ(c.releaseAfterTries, asked);
    }
    if (!c.held) {
      EXPECT_EQ(0, asked);
    }
    if (open) sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  // A wait to read (a start opening the day) is not held by another connection's change in
  // progress, only by a hold that stops readers too; a wait to write is held by both.
  const struct {
    const char* hold;
    BusyWaitResult toRead, toWrite;
  } holds[] = {
      {"BEGIN IMMEDIATE; UPDATE People SET Age = Age;", BusyWaitResult::kDone,
       BusyWaitResult::kTimedOut},
      {"BEGIN EXCLUSIVE", BusyWaitResult::kTimedOut, BusyWaitResult::kTimedOut},
  };
  for (const auto& h : holds) {
    SCOPED_TRACE(h.hold);
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, h.hold, nullptr, nullptr, nullptr));
    BusyWait wait;
    wait.limit = milliseconds(400);
    EXPECT_EQ(h.toRead, WaitUntilFree("PV_TEST", wait, FileAccess::kRead));
    EXPECT_EQ(h.toWrite, WaitUntilFree("PV_TEST", wait, FileAccess::kWrite));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  sqlite3_close(other);
}

TEST_F(OdbcSessionTest, DataSourcesThatCannotBeOpenedAreEFail) {
  OdbcSession other;
  EXPECT_EQ(E_FAIL, other.Open("NO_SUCH_DSN"));
  EXPECT_FALSE(other.IsOpen());
  EXPECT_FALSE(other.LastErrorText().empty());
  EXPECT_EQ(E_FAIL, other.ExecuteSQL("SELECT 1"));

  // A data source whose file is gone must not quietly become a new empty database.
  ASSERT_TRUE(OdbcInstaller::WriteDataSource("PV_GONE", env.File("missing.db"), nullptr));
  EXPECT_EQ(E_FAIL, other.Open("PV_GONE"));
  EXPECT_FALSE(std::filesystem::exists(env.File("missing.db")));
}

TEST_F(OdbcSessionTest, InstallerWritesAndReadsBackTheDataSource) {
  std::string error;
  ASSERT_TRUE(OdbcInstaller::WriteDataSource("PV_SECOND", env.File("test.db"), &error)) << error;
  EXPECT_EQ(env.File("test.db"), OdbcInstaller::ReadDataSourcePath("PV_SECOND"));
  EXPECT_EQ("", OdbcInstaller::ReadDataSourcePath("NO_SUCH_DSN"));
  EXPECT_FALSE(OdbcInstaller::WriteDataSource("", env.File("test.db"), &error));
  OdbcSession second;
  EXPECT_EQ(S_OK, second.Open("PV_SECOND"));
}

// A fixed text without parameters that the program reads again and again (the upload
// lock) is kept prepared when asked; each run still reads the rows as they are then, a
// long value of one row does not linger into the next, and plain texts are not kept.
TEST_F(OdbcSessionTest, AFixedTextKeptPreparedReadsTheRowsAsTheyAreNow) {
  const std::string fixed = "SELECT Name, Age, Joined FROM People ORDER BY ID";
  const std::string longName(400, 'z');
  const auto read = [&] {
    OdbcQuery query;
    std::string rows;
    EXPECT_EQ(S_OK, query.OpenKept(session, fixed));
    for (HRESULT hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext())
      for (size_t c = 0; c < query.ColumnCount(); ++c)
        rows += (query.IsNull(c) ? "<null>" : query.GetText(c)) + (c + 1 < 3 ? "|" : "\n");
    return rows;
  };
  EXPECT_EQ("Ann|30|17/12/2026\nBob|<null>|<null>\n", read());
  EXPECT_EQ(1u, session.Statements().Size());
  ASSERT_EQ(S_OK, session.ExecuteSQL("UPDATE People SET Name = ?, Joined = ? WHERE Name = ?",
                                     {OdbcParam::Text(longName), OdbcParam::Text(longName),
                                      OdbcParam::Text("Ann")}));
  ASSERT_EQ(S_OK, session.ExecuteSQL("INSERT INTO People (Name, Age) VALUES (?, ?)",
                                     {OdbcParam::Text("Cy"), OdbcParam::Int(7)}));
  EXPECT_EQ(longName + "|30|" + longName + "\nBob|<null>|<null>\nCy|7|<null>\n", read());
  EXPECT_EQ(3u, session.Statements().Size());  // the kept read and the two changes
  // Read again with nothing changed, and the first row read after a longer one.
  EXPECT_EQ(longName + "|30|" + longName + "\nBob|<null>|<null>\nCy|7|<null>\n", read());
  // Read as the upload lock is, its first row only, while another connection changes the
  // row in between: each read sees the other's change, as no read is left open.
  sqlite3* other = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(env.File("test.db").c_str(), &other));
  for (const char* age : {"41", "42"}) {
    OdbcQuery first;
    ASSERT_EQ(S_OK, first.OpenKept(session, fixed));
    ASSERT_EQ(S_OK, first.MoveFirst());
    first.Close();
    const std::string change =
        std::string("UPDATE People SET Age = ") + age + " WHERE Age = 30 OR Age = 41";
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, change.c_str(), nullptr, nullptr, nullptr));
    ASSERT_EQ(S_OK, first.OpenKept(session, fixed));
    ASSERT_EQ(S_OK, first.MoveFirst());
    EXPECT_EQ(age, first.GetText(1));
  }
  sqlite3_close(other);
  OdbcQuery plain;
  ASSERT_EQ(S_OK, plain.Open(session, "SELECT COUNT(*) FROM People"));
  ASSERT_EQ(S_OK, plain.MoveFirst());
  EXPECT_EQ("3", plain.GetText(0));
  EXPECT_EQ(3u, session.Statements().Size());
}

TEST_F(OdbcSessionTest, StatementsArePreparedOnceAndRunWithNewParameters) {
  std::vector<std::string> seen;
  session.SetStatementObserver([&](const std::string& s) { seen.push_back(s); });
  const std::string insert = "INSERT INTO People (Name, Age, Joined) VALUES (?, ?, ?)";
  ASSERT_EQ(S_OK, session.ExecuteSQL(insert, {OdbcParam::Text("Cy"), OdbcParam::Int(4),
                                              OdbcParam::Text("01/02/2003")}));
  ASSERT_EQ(S_OK, session.ExecuteSQL(
                      insert, {OdbcParam::Text("Di"), OdbcParam::Null(), OdbcParam::Text("x")}));
  EXPECT_EQ(1u, session.Statements().Size());
  EXPECT_EQ(2u, seen.size());  // a reused statement is still logged
  EXPECT_EQ("Cy|4|01/02/2003\nDi|<null>|x\n",
            env.Dump("test.db", "SELECT Name, Age, Joined FROM People WHERE ID > 2 ORDER BY ID"));

  // An Access form is rewritten once and its prepared text reused.
  const std::string remove = "DELETE * FROM People WHERE Name = ?";
  ASSERT_EQ(S_OK, session.ExecuteSQL(remove, {OdbcParam::Text("cy")}));
  ASSERT_EQ(S_OK, session.ExecuteSQL(remove, {OdbcParam::Text("Di")}));
  EXPECT_EQ("Ann\nBob\n", Names());

  // The same query open twice at once: each reads its own rows.
  const std::string byName = "SELECT Name, Age FROM People WHERE Name = ?";
  OdbcQuery first, second;
  ASSERT_EQ(S_OK, first.Open(session, byName, {OdbcParam::Text("Ann")}));
  ASSERT_EQ(S_OK, second.Open(session, byName, {OdbcParam::Text("Bob")}));
  ASSERT_EQ(S_OK, first.MoveFirst());
  ASSERT_EQ(S_OK, second.MoveFirst());
  EXPECT_EQ("Ann", first.GetText(0));
  EXPECT_EQ("Bob", second.GetText(0));
  first.Close();
  second.Close();
  for (const char* name : {"Bob", "Ann", "Nobody", "Ann"}) {
    ASSERT_EQ(S_OK, first.Open(session, byName, {OdbcParam::Text(name)}));
    EXPECT_EQ(std::string(name) == "Nobody" ? DB_S_ENDOFROWSET : S_OK, first.MoveFirst());
    EXPECT_EQ(std::string(name) == "Nobody" ? "" : name, first.GetText(0));
    // A second pass over the same rows runs the kept statement again.
    first.MoveNext();
    EXPECT_EQ(std::string(name) == "Nobody" ? DB_S_ENDOFROWSET : S_OK, first.MoveFirst());
  }
  first.Close();

  // Beginning and ending a transaction changes no table: the prepared statements stay,
  // so that a command's loop between its transactions prepares nothing again.
  const size_t kept = session.Statements().Size();
  ASSERT_GT(kept, 0u);
  for (const bool forWriting : {true, false}) {
    for (const bool commit : {true, false}) {
      ASSERT_EQ(S_OK, session.BeginTransaction(forWriting));
      ASSERT_EQ(S_OK, session.ExecuteSQL(remove, {OdbcParam::Text("Nobody")}));
      ASSERT_EQ(S_OK, commit ? session.CommitTransaction() : session.RollbackTransaction());
      EXPECT_EQ(kept, session.Statements().Size()) << forWriting << commit;
    }
  }

  // A change of the tables empties the cache; the query then sees the new column.
  const std::string all = "SELECT * FROM People WHERE Name = ?";
  ASSERT_EQ(S_OK, first.Open(session, all, {OdbcParam::Text("Ann")}));
  EXPECT_EQ(4u, first.ColumnCount());
  first.Close();
  ASSERT_EQ(S_OK, session.ExecuteSQL("ALTER TABLE People ADD COLUMN Extra TEXT"));
  EXPECT_EQ(0u, session.Statements().Size());
  ASSERT_EQ(S_OK, first.Open(session, all, {OdbcParam::Text("Ann")}));
  EXPECT_EQ(5u, first.ColumnCount());
  first.Close();

  // A failed run leaves no broken statement behind, and the cache stays bounded.
  EXPECT_EQ(
      DB_E_INTEGRITYVIOLATION,
      session.ExecuteSQL(insert, {OdbcParam::Text("ann"), OdbcParam::Null(), OdbcParam::Null()}));
  EXPECT_FALSE(session.LastErrorText().empty());
  ASSERT_EQ(S_OK, session.ExecuteSQL(
                      insert, {OdbcParam::Text("Ed"), OdbcParam::Int(9), OdbcParam::Null()}));
  EXPECT_EQ("Ed|9\n", env.Dump("test.db", "SELECT Name, Age FROM People WHERE ID > 4"));
  for (size_t i = 0; i < session.Statements().Capacity() + 5; ++i)
    ASSERT_EQ(S_OK, session.ExecuteSQL("UPDATE People SET Age = ? WHERE ID = " + std::to_string(i),
                                       {OdbcParam::Int(1)}));
  EXPECT_EQ(session.Statements().Capacity(), session.Statements().Size());
  session.Close();
  EXPECT_EQ(0u, session.Statements().Size());
}

// A kept statement's markers stay bound from run to run: each run must still send its
// own values, whatever kind and length the last run's had.
TEST_F(OdbcSessionTest, AKeptStatementSendsEachRunsOwnValues) {
  const std::string longer(300, 'L');
  const std::vector<std::pair<OdbcParam, std::string>> runs = {
      {OdbcParam::Text("abc"), "abc"},   {OdbcParam::Text("a"), "a"},
      {OdbcParam::Text(longer), longer}, {OdbcParam::Text("b"), "b"},
      {OdbcParam::Null(), "<null>"},     {OdbcParam::Text(""), ""},
      {OdbcParam::Int(-42), "-42"},      {OdbcParam::Text("after a number"), "after a number"},
      {OdbcParam::Double(2.5), "2.5"},   {OdbcParam::Null(), "<null>"},
      {OdbcParam::Int(7), "7"},          {OdbcParam::Text(longer + "M"), longer + "M"},
  };
  const std::string insert = "INSERT INTO People (Name, Age, Joined) VALUES (?, ?, ?)";
  std::string expected;
  for (size_t i = 0; i < runs.size(); ++i) {
    const std::string name = "R" + std::to_string(i);
    ASSERT_EQ(S_OK,
              session.ExecuteSQL(insert, {OdbcParam::Text(name),
                                          OdbcParam::Int(static_cast<int64_t>(i)), runs[i].first}))
        << i;
    expected += name + "|" + std::to_string(i) + "|" + runs[i].second + "\n";
  }
  EXPECT_EQ(1u, session.Statements().Size());
  EXPECT_EQ(expected,
            env.Dump("test.db", "SELECT Name, Age, Joined FROM People WHERE ID > 2 ORDER BY ID"));
}

TEST_F(OdbcSessionTest, TextsOfEveryLengthArriveWholeRowAfterRow) {
  // Around the size of the buffers a row is fetched into, and NULL beside empty.
  const size_t lengths[] = {0, 1, 39, 40, 255, 256, 257, 1023, 1024, 3000};
  const std::string insert = "INSERT INTO People (Name, Age, Joined) VALUES (?, ?, ?)";
  for (size_t n : lengths)
    ASSERT_EQ(S_OK, session.ExecuteSQL(insert, {OdbcParam::Text("N" + std::to_string(n)),
                                                OdbcParam::Int(static_cast<int64_t>(n)),
                                                OdbcParam::Text(std::string(n, 'j'))}));
  OdbcQuery q;
  ASSERT_EQ(S_OK, q.Open(session,
                         "SELECT Age, Joined, Name FROM People WHERE ID > 2 OR "
                         "Name = 'Bob' ORDER BY ID"));
  ASSERT_EQ(S_OK, q.MoveFirst());
  EXPECT_TRUE(q.IsNull(0));
  EXPECT_TRUE(q.IsNull(1));
  EXPECT_EQ("Bob", q.GetText(2));
  for (size_t n : lengths) {
    ASSERT_EQ(S_OK, q.MoveNext()) << n;
    EXPECT_EQ(static_cast<int32_t>(n), q.GetInt(0));
    EXPECT_FALSE(q.IsNull(1)) << n;
    EXPECT_EQ(std::string(n, 'j'), q.GetText(1)) << n;
    EXPECT_EQ("N" + std::to_string(n), q.GetText(2));
  }
  EXPECT_EQ(DB_S_ENDOFROWSET, q.MoveNext());
}

TEST_F(OdbcSessionTest, TransactionRollsBackUnlessCommitted) {
  {
    OdbcTransaction t(session);
    ASSERT_EQ(S_OK, t.Result());
    ASSERT_EQ(S_OK, session.ExecuteSQL("DELETE * FROM People"));
    ASSERT_EQ(S_OK, session.ExecuteSQL("INSERT INTO People (Name) VALUES ('Half')"));
    // Leaves scope as a failed import would.
  }
  EXPECT_FALSE(session.InTransaction());
  EXPECT_EQ("Ann\nBob\n", Names());
  {
    OdbcTransaction t(session);
    OdbcTransaction inner(session);  // joins the outer one
    EXPECT_EQ(S_FALSE, inner.Result());
    ASSERT_EQ(S_OK, session.ExecuteSQL("INSERT INTO People (Name) VALUES ('Cy')"));
    EXPECT_EQ(S_OK, inner.Commit());
    EXPECT_TRUE(session.InTransaction());
    EXPECT_EQ(S_OK, t.Commit());
  }
  EXPECT_EQ("Ann\nBob\nCy\n", Names());
}

TEST_F(OdbcSessionTest, AccessStatementsRunOnSqlite) {
  ASSERT_EQ(S_OK, session.ExecuteSQL(
                      "INSERT INTO People (Name, Age, Joined) VALUES ('Cy', 1, '01/01/2000')"));
  OdbcQuery q;
  ASSERT_EQ(S_OK, q.Open(session,
                         "SELECT TOP 2 Name FROM People WHERE LEN(Name) <= 3 AND Left(Name,1) <> "
                         "'B' ORDER BY ID"));
  ASSERT_EQ(S_OK, q.MoveFirst());
  EXPECT_EQ("Ann", q.GetText(0));
  ASSERT_EQ(S_OK, q.MoveNext());
  EXPECT_EQ("Cy", q.GetText(0));
  EXPECT_EQ(DB_S_ENDOFROWSET, q.MoveNext());
  // Stored "dd/mm/yyyy" texts are days in the past, measured by the database: Ann joined
  // today (a day before the database's, should midnight fall in between), Cy long ago.
  char today[16];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(today, sizeof today, "%d/%m/%Y", &local);
  ASSERT_EQ(S_OK, session.ExecuteSQL(std::string("UPDATE People SET Joined = '") + today +
                                     "' WHERE Name = 'Ann'"));
  ASSERT_EQ(S_OK,
            q.Open(session,
                   "SELECT Name FROM People WHERE DateDiff('d', Joined, Now()) > 14 ORDER BY ID"));
  ASSERT_EQ(S_OK, q.MoveFirst());
  EXPECT_EQ("Cy", q.GetText(0));
  EXPECT_EQ(DB_S_ENDOFROWSET, q.MoveNext());
  EXPECT_EQ(S_OK, session.ExecuteSQL("DELETE * FROM People WHERE Name = 'ANN'"));  // case ignored
  EXPECT_EQ("Bob\nCy\n", Names());
}

}  // namespace

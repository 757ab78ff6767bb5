/*
 * Checks how the database file is built from the schema script and how the document brings an
 * older or damaged file up to date. Apart from the splitter test, which works on plain text, the
 * tests start from the fixture's freshly built file and use Exec to drop columns, indexes or
 * tables until it looks like an older one. They then open it through the document, run the
 * upgrade, a table check or the language load, and read the result back with Dump and from the day
 * log. The log only grows during a test, so cases that share a test remember its length and search
 * just what was added.
 */
#include "tests/core_db/DbFixture.h"

namespace {

class SchemaTest : public DbTest {};

// Needs no database, so it is a plain TEST without the fixture. The text holds the awkward places
// for a splitter: a semicolon inside a comment, one inside a quoted value, and a last statement
// with no newline after it.
TEST(SchemaFileTest, SplitsAtSemicolonsThatEndALine) {
  const std::string text =
      "-- heading; with a semicolon only in a comment\n"
      "CREATE TABLE A (\n  x TEXT,   -- width 5\n  y INTEGER\n);\n\n"
      "INSERT INTO A (x) VALUES ('a;b');\n"
      "CREATE INDEX i ON A (x);";
  const std::vector<std::string> s = CSchemaFile::SplitStatements(text);
  // The heading goes with its comment, and the semicolon in 'a;b' does not end its line, so
  // neither of them makes a statement of its own.
  ASSERT_EQ(3u, s.size());
  // Comments are cut and each line is trimmed at both ends, so "  x TEXT,   -- width 5" becomes "x
  // TEXT,". The line breaks inside a statement stay, while its closing semicolon goes.
  EXPECT_EQ("CREATE TABLE A (\nx TEXT,\ny INTEGER\n)", s[0]);
  EXPECT_EQ("INSERT INTO A (x) VALUES ('a;b')", s[1]);
  EXPECT_EQ("CREATE INDEX i ON A (x)", s[2]);
}

TEST_F(SchemaTest, EmptyDatabaseHasEveryTableAndAFreeLock) {
  EXPECT_EQ("0\n", Dump("SELECT Busy FROM DbBusy"));
  const char* tables[] = {"CurrentDay",    "PreviousDay",  "ReportWizard", "Date",         "Temp2",
                          "UpdateCall",    "Filter",       "Restricted",   "UnRestricted", "DbBusy",
                          "CMISRelations", "SEEMISParent", "Address",      "Languages",    "Agents",
                          "Emails",        "Teachers",     "Telephones"};
  // SQLite compares these names with case, so a table must be spelt in the schema exactly as it is
  // here.
  for (const char* t : tables)
    EXPECT_EQ("1\n",
              Dump(std::string("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='") +
                   t + "'"))
        << t;

  // The builder never replaces a database, and a faulty schema leaves no file behind.
  std::string error;
  EXPECT_EQ(E_INVALIDARG, CSchemaFile::CreateDatabase("PV_DATA_P", dbFile, SchemaPath(), &error));
  EXPECT_NE(std::string::npos, error.find("exists already"));
  // Reading the lock row again shows that the refused call left the existing file usable.
  EXPECT_EQ("0\n", Dump("SELECT Busy FROM DbBusy"));
  const std::string bad = env.File("bad.sql");
  // The first statement is valid and the second is not, so the failure comes partway through the
  // script. The error must quote the statement that failed. The unnamed stream closes at the end
  // of this line, so the text is on disk before the builder reads it.
  std::ofstream(bad) << "CREATE TABLE Fine (x INTEGER);\nCREATE TABLE Broken (;\n";
  EXPECT_TRUE(FAILED(CSchemaFile::CreateDatabase("OTHER", env.File("other.mdb"), bad, &error)));
  EXPECT_NE(std::string::npos, error.find("CREATE TABLE Broken")) << error;
  EXPECT_FALSE(std::filesystem::exists(env.File("other.mdb")));
}

TEST_F(SchemaTest, UpgradeAddsTheColumnsOfAnOlderFile) {
  ASSERT_TRUE(Exec(
      "ALTER TABLE CurrentDay DROP COLUMN LastAbsent; ALTER TABLE CurrentDay DROP COLUMN MinsLate;"
      "ALTER TABLE PreviousDay DROP COLUMN Language; ALTER TABLE UpdateCall DROP COLUMN Language;"
      "INSERT INTO CurrentDay (RecID, Surname) VALUES ('9', 'Kept');"));
  // With LastAbsent and MinsLate gone the open reports -2 instead of 1, yet the upgrade can still
  // run straight after it.
  EXPECT_EQ(-2, Doc().OpenCurrentDay("PV_DATA_P"));
  Doc().UpdateDatabaseSchema();
  EXPECT_TRUE(Logged("Executed db updates"));
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  // The row written before the upgrade is the current record after the second open, so the columns
  // were added without losing data.
  EXPECT_STREQ("Kept", Doc().GetCurrentDayTable().Surname);
  EXPECT_EQ("1\n",
            Dump("SELECT COUNT(*) FROM pragma_table_info('UpdateCall') WHERE name = 'Language'"));
  EXPECT_EQ("1\n",
            Dump("SELECT COUNT(*) FROM pragma_table_info('PreviousDay') WHERE name = 'Language'"));
  // Run again on the current file: nothing changes.
  const std::string before = Dump("SELECT sql FROM sqlite_master ORDER BY name");
  // SQLite keeps each table's definition as text in sqlite_master, so a column or index added a
  // second time would show up in this comparison.
  Doc().UpdateDatabaseSchema();
  EXPECT_EQ(before, Dump("SELECT sql FROM sqlite_master ORDER BY name"));
}

TEST_F(SchemaTest, UpgradeAddsTheLookupIndexesOfAnOlderFile) {
  // Gives one line per index: its name, its table, and 1 if it was created as unique or else 0.
  // "idxTemp2RecID Temp2 1" is thus a unique index on Temp2.
  const std::string indexes =
      "SELECT name || ' ' || tbl_name || ' ' || (sql LIKE 'CREATE UNIQUE%') FROM sqlite_master "
      "WHERE type = 'index' AND name LIKE 'idx%' AND name <> 'idxRelCode' ORDER BY name";
  const std::string built = Dump(indexes);
  EXPECT_EQ(
      "idxCurrentDayCallID CurrentDay 0\nidxCurrentDayPupilSession CurrentDay 1\n"
      "idxCurrentDayRecID CurrentDay 0\nidxPreviousDayRecID PreviousDay 0\nidxRecID SEEMISParent "
      "0\nidxRestrictedStudentID Restricted 0\nidxTemp2RecID Temp2 1\nidxUnRestrictedStudentID "
      "UnRestricted 0\n",
      built);
  struct Case {
    const char* rows;  // Temp2 rows of the older file
    bool unique;
  };
  // The key ignores case: 'P1' and 'p2' are two pupils, but 'P1' and 'p1' are the same one twice,
  // so the second list cannot have a unique index.
  const Case cases[] = {{"('P1'), ('p2')", true}, {"('P1'), ('p1'), ('P2')", false}};
  for (const Case& c : cases) {
    // The index goes before the rows, or the duplicate pupil would be refused. DROP INDEX fails on
    // an index that does not exist, so the second case also relies on the first upgrade having
    // restored all seven.
    ASSERT_TRUE(
        Exec("DROP INDEX idxTemp2RecID; DROP INDEX idxRestrictedStudentID;"
             "DROP INDEX idxUnRestrictedStudentID; DROP INDEX idxCurrentDayRecID;"
             "DROP INDEX idxCurrentDayCallID;"
             "DROP INDEX idxPreviousDayRecID; DROP INDEX idxRecID; DELETE FROM Temp2;"
             "INSERT INTO Temp2 (RecID) VALUES " +
             std::string(c.rows)));
    ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
    const size_t from = Log().size();
    Doc().UpdateDatabaseSchema();
    const std::string log = Log().substr(from);
    for (const char* name :
         {"idxRestrictedStudentID", "idxUnRestrictedStudentID", "idxCurrentDayRecID",
          "idxCurrentDayCallID", "idxPreviousDayRecID", "idxRecID"})
      EXPECT_NE(std::string::npos, log.find(std::string("Added index ") + name)) << name;
    // This text also matches the "(not unique)" form of the line, so it holds in both cases; the
    // two checks after it tell them apart.
    EXPECT_NE(std::string::npos, log.find("Added index idxTemp2RecID")) << c.rows;
    // Rows that break the key stay; the lookups still get their index.
    EXPECT_EQ(!c.unique, log.find("Index idxTemp2RecID cannot be unique: the table holds a key "
                                  "twice") != std::string::npos);
    EXPECT_EQ(!c.unique, log.find("Added index idxTemp2RecID (not unique)") != std::string::npos);
    const std::string upgraded = Dump(indexes);
    // Only the unique case can give back the list of a new file, since in the other the Temp2 line
    // ends in 0.
    if (c.unique) {
      EXPECT_EQ(built, upgraded);
    }
    EXPECT_NE(std::string::npos, upgraded.find(c.unique ? "Temp2 1" : "Temp2 0")) << upgraded;
    // The upgrade must not delete a duplicate to make the key fit: all 3 rows of the second case
    // remain.
    EXPECT_EQ(c.unique ? "2\n" : "3\n", Dump("SELECT COUNT(*) FROM Temp2"));

    // A second start finds every index there and adds nothing.
    const size_t again = Log().size();
    Doc().UpdateDatabaseSchema();
    // An index that had to be made without the unique rule is accepted as it stands on the next
    // start, not dropped or built again.
    EXPECT_EQ(upgraded, Dump(indexes));
    EXPECT_EQ(std::string::npos, Log().find("index", again));
    Doc().CloseDatabase();
  }
}

TEST_F(SchemaTest, UpgradeHoldsOnePupilRowPerSessionOrKeepsAListThatBreaksIt) {
  // Both lists have four rows and both contain school 5, pupil 'B', session 'AM'. One row count
  // therefore serves both cases, and the insert at the end of the loop repeats a listed row each
  // time: refused with the index, accepted without it.
  struct Case {
    const char* rows;  // CurrentDay rows of the older file: school, pupil, session
    bool added;
    const char* logged;
  } const cases[] = {
      // The same pupil in two sessions, or at two schools, is no duplicate.
      {"(5, 'A', 'AM'), (5, 'A', 'LATE AM'), (6, 'A', 'AM'), (5, 'B', 'AM')", true,
       "Added index idxCurrentDayPupilSession"},
      // Listed twice already (by two workstations): every row stays, the log names it.
      {"(5, 'A', 'AM'), (5, 'A', 'AM'), (5, 'B', 'AM'), (5, 'B', 'PM')", false,
       "cannot be added yet; the rows are kept as they are: school 5 pupil 'A' AM (2 rows);"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    // The index has to be dropped before the insert, because it would refuse the second case's
    // repeated (5, 'A', 'AM').
    ASSERT_TRUE(Exec(std::string("DROP INDEX IF EXISTS idxCurrentDayPupilSession; DELETE FROM "
                                 "CurrentDay; INSERT INTO CurrentDay (SchoolID, RecID, Session) "
                                 "VALUES ") +
                     c.rows));
    ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
    const size_t from = Log().size();
    Doc().UpdateDatabaseSchema();
    EXPECT_NE(std::string::npos, Log().find(c.logged, from)) << Log().substr(from);
    EXPECT_EQ("4\n", Dump("SELECT COUNT(*) FROM CurrentDay"));
    EXPECT_EQ(c.added ? "1\n" : "0\n",
              Dump("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idxCurrentDayPupilSession'"));
    // With the rule, a second row of a listed pupil and session is refused.
    EXPECT_EQ(!c.added, Exec("INSERT INTO CurrentDay (SchoolID, RecID, Session) VALUES (5, 'B', "
                             "'AM')"));
    Doc().CloseDatabase();
  }
}

TEST_F(SchemaTest, ChecksRepairMissingTablesAndColumns) {
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  struct Case {
    const char* damage;  // run on the file before the check; "" for a current file
    // A pointer to the check itself, so that one loop can run every check in the table.
    int (CParvistoPDoc::*check)();
    std::vector<const char*> logged;
  };
  // All cases run on the same file one after another, so each repair must leave the file fit for
  // the next check. The first two rows do no damage and show what a check does with a sound table.
  const Case cases[] = {
      {"", &CParvistoPDoc::CheckDBBusyTable, {"DBBusy OK"}},
      {"", &CParvistoPDoc::CheckTemp2Table, {"Checking Temp2 Table"}},
      {"DROP TABLE DbBusy;",
       &CParvistoPDoc::CheckDBBusyTable,
       {"DBBusy failed to open - running create table", "DBBusy opened ok"}},
      {"ALTER TABLE Temp2 DROP COLUMN HomeLanguage;",
       &CParvistoPDoc::CheckTemp2Table,
       {"Temp2 failed to open - running rebuild", "Temp2 rebuild ok", "Temp2 opened ok"}},
      {"ALTER TABLE PreviousDay DROP COLUMN House;",
       &CParvistoPDoc::CheckPreviousDayTable,
       {"Checking PreviousDay Table", "PreviousDay rebuild ok", "PreviousDay opened ok"}},
      {"DROP TABLE CMISRelations;",
       &CParvistoPDoc::CheckCMISRelationsTable,
       {"CMISRelations failed to open - attemting to create", "CMISRelations opened ok"}},
      {"DROP TABLE Address;",
       &CParvistoPDoc::CheckAddressTable,
       {"Address failed to open - running rebuild", "Address opened ok"}},
      {"DROP TABLE SEEMISParent;",
       &CParvistoPDoc::CheckSEEMISParentTable,
       {"SEEMISParent failed to open - attemting to create", "SEEMISParent opened ok"}},
  };
  for (const Case& c : cases) {
    if (*c.damage) {
      ASSERT_TRUE(Exec(c.damage)) << c.damage;
    }
    const std::string logBefore = Log();
    // A check returns 1 both for a table that was in order and for one it has just repaired; only
    // the log shows which it was.
    EXPECT_EQ(1, (Doc().*c.check)()) << c.damage;
    const std::string added = Log().substr(logBefore.size());
    for (const char* line : c.logged)
      EXPECT_NE(std::string::npos, added.find(line)) << c.damage << "\n" << added;
    // A sound table must not be rebuilt, so the word may not appear in what this check logged.
    if (!*c.damage) {
      EXPECT_EQ(std::string::npos, added.find("rebuild")) << added;
    }
  }
  // An older lock table, as a workstation opens it at its start, gets the columns for the
  // time the lock was taken and for its heartbeat.
  ASSERT_TRUE(Exec("ALTER TABLE DbBusy DROP COLUMN BusyBeat;"));
  ASSERT_TRUE(Exec("ALTER TABLE DbBusy DROP COLUMN BusySince;"));
  Doc().CloseDatabase();
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  EXPECT_EQ(1, Doc().CheckDBBusyTable());
  // SQLite rejects a SELECT that names an unknown column, so success means both columns are back.
  // It does not tell whether the open or the check added them.
  EXPECT_TRUE(Exec("SELECT BusySince, BusyBeat FROM DbBusy;"));
  // A created Address table refuses a second row for the same pupil, as the callers rely on.
  ASSERT_TRUE(Exec("INSERT INTO Address (StudentID) VALUES ('p1');"));
  // 'P1' and 'p1' count as the same pupil, so the key of the table that the check created ignores
  // case too.
  EXPECT_FALSE(Exec("INSERT INTO Address (StudentID) VALUES ('P1');"));

  // Temp2 itself comes with the file: without it the rebuild fails and says so.
  ASSERT_TRUE(Exec("DROP TABLE Temp2;"));
  // Unlike DbBusy, Address, CMISRelations and SEEMISParent above, which are created again when
  // missing, Temp2 can only be rebuilt from an existing table.
  EXPECT_EQ(0, Doc().CheckTemp2Table());
  EXPECT_TRUE(Logged("Temp2 rebuild failed"));
}

TEST_F(SchemaTest, LanguagesListHoldsEnglishAndAtMost99Rows) {
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  std::string rows;
  // Odd numbers belong to school 5, the fixture's own, and even numbers to school 0. Both kinds
  // must be loaded, which the slots checked below show.
  for (int i = 1; i <= 150; ++i)
    rows += "INSERT INTO Languages VALUES (" + std::to_string(i) + ", " + (i % 2 ? "5" : "0") +
            ", 'L" + std::to_string(i) + "', 'C" + std::to_string(i) + "');";
  rows += "INSERT INTO Languages VALUES (999, 6, 'Other school', 'X');";
  ASSERT_TRUE(Exec(rows));
  // 100 is the fixed English entry in slot 0 plus the first 99 stored rows; rows 100 to 150 are
  // left out.
  EXPECT_EQ(100, Doc().LoadLanguages());
  EXPECT_EQ(100, Doc().m_nLanguageCount);
  EXPECT_EQ("English only", Doc().m_Languages[0].Description);
  EXPECT_EQ("ENG", Doc().m_Languages[0].FirstLanguageCode);
  EXPECT_EQ(1, Doc().m_Languages[1].LanguageID);
  // Slot 99 holds language 99, so the rows of schools 5 and 0 are listed together in number order
  // with none skipped.
  EXPECT_EQ("C99", Doc().m_Languages[99].FirstLanguageCode);

  // Without the table: created, -1, and the next load finds it empty.
  ASSERT_TRUE(Exec("DROP TABLE Languages;"));
  EXPECT_EQ(-1, Doc().LoadLanguages());
  EXPECT_EQ(100, Doc().m_nLanguageCount);  // left as it was
  // The table created by the failed load is empty, so only the fixed English entry is counted.
  EXPECT_EQ(1, Doc().LoadLanguages());

  // An older table without FirstLangCode: widened, the service asked once, 0 returned.
  ASSERT_TRUE(
      Exec("DROP TABLE Languages; CREATE TABLE Languages (LanguageID INT, SchoolID INT, "
           "Description TEXT);"));
  int fetched = 0;
  Doc().Language = 1;
  // Stands in for the language service and counts its calls, so that a second request would be
  // noticed.
  Doc().m_DayServices.GetLanguageInfo = [&] {
    ++fetched;
    return 1;
  };
  EXPECT_EQ(0, Doc().LoadLanguages());
  EXPECT_EQ(1, fetched);
  EXPECT_EQ(
      "1\n",
      Dump("SELECT COUNT(*) FROM pragma_table_info('Languages') WHERE name = 'FirstLangCode'"));

  Doc().CloseDatabase();
  EXPECT_EQ(0, Doc().LoadLanguages());  // no session
}

}  // namespace

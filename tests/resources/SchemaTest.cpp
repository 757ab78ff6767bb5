/*
 * Runs the program's schema file in an in-memory SQLite database and checks the tables it makes:
 * their columns, types, collation, keys, defaults and row numbering. The file is read as text and
 * cut into statements where a semicolon ends a line, and the fixture runs these in order on a new
 * database before each test. The tests then insert rows, query them and compare the results with
 * the lists written here. A table or column that is added, renamed, retyped or moved in the schema
 * must be changed in the expected tables as well, or the comparison fails.
 */
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The file is opened as binary so that its line ends arrive unchanged and the splitting has to
// cope with them. A file that can't be opened gives empty text, which SetUp then reports as having
// no statements.
std::string ReadSchema() {
  std::ifstream in(PV_SCHEMA_FILE, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A caller that runs the file through ODBC cuts it where a semicolon ends a line.
std::vector<std::string> SplitStatements(const std::string& text, std::string* rest) {
  std::vector<std::string> statements;
  std::string current;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // getline takes off the newline but leaves the carriage return of a Windows line end. Left
    // there, it would be the last character and hide the semicolon before it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    current += line;
    current += '\n';
    // Blanks after the semicolon don't matter, but other text does: "x; -- note" is not a cut, as
    // the line ends in "e". A blank line gives npos, which has to be ruled out before the index is
    // used.
    auto end = line.find_last_not_of(" \t");
    if (end != std::string::npos && line[end] == ';') {
      statements.push_back(current);
      current.clear();
    }
  }
  // What follows the last cut is handed back rather than dropped, so the caller can tell a closing
  // comment from a statement that lacks its semicolon. A caller with no use for it may pass null.
  if (rest) *rest = current;
  return statements;
}

bool OnlyCommentsOrBlanks(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    auto start = line.find_first_not_of(" \t\r");
    if (start != std::string::npos && line.compare(start, 2, "--") != 0) return false;
  }
  return true;
}

// The type is the word used in the table's declaration and is compared letter by letter, so INT
// and INTEGER are different here.
struct Column {
  std::string name;
  std::string type;
};

struct TableCase {
  std::string table;
  std::vector<Column> columns;
};

// Texts, Int and Join let a table be written as runs of columns in the order they stand. The order
// is part of what is tested, so a column can't be moved to a handier run.
std::vector<Column> Texts(std::initializer_list<const char*> names) {
  std::vector<Column> columns;
  for (const char* n : names) columns.push_back({n, "TEXT"});
  return columns;
}

std::vector<Column> Join(std::initializer_list<std::vector<Column>> parts) {
  std::vector<Column> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Gives a list of one, so that it can stand next to Texts inside Join. Columns declared as plain
// INT are written out by hand in the table list instead.
std::vector<Column> Int(const char* name) { return {{name, "INTEGER"}}; }

// The 54 columns that the call-list table object binds, in its order.
std::vector<Column> CurrentDayBound() {
  // DOSRecID is left out, as it is not one of the bound columns. ExpectedTables puts it in front,
  // which makes 55 columns in the table itself.
  return Join({Int("CallID"),
               Texts({"ContactFirstName", "ContactLastName", "ContactTitle", "DayPhone", "Forename",
                      "Marks", "RecID", "Relationship1"}),
               Int("SchoolID"), Texts({"Session", "Status", "Surname"}), Int("TempTableID"),
               Texts({"TimeAdded", "Yr_Reg", "Response1", "Response2", "DateExpected", "Phone2",
                      "Phone3", "Phone4", "Phone5", "ContactFirstName2", "ContactLastName2",
                      "ContactTitle2", "Email"}),
               Int("Block1"), Int("Block2"), Int("Block3"), Int("Block4"), Int("Block5"),
               Texts({"MsgPath", "TextMessage", "Yr", "Reg", "TimeResponse", "LastNo",
                      "Relationship2", "ParRecID", "House", "LastAbsent"}),
               Int("Language"), Texts({"MotherTongue", "TextReplyNo"}), Int("Block6"),
               Texts({"Phone1Desc", "Phone2Desc", "Phone3Desc", "Phone4Desc", "Phone5Desc"}),
               Int("MonitorGroup"), Texts({"EmailDesc"}), Int("MinsLate")});
}

// Columns 1 to 37 of PreviousDay and ReportWizard, which differ only in their tail.
std::vector<Column> ReportHead() {
  // This run stops at DateExpected, the 19th column. The columns after it are joined on in
  // ExpectedTables, because the two tables don't put the second contact and the phones in the same
  // order.
  return Join({Int("CallID"),
               Texts({"ContactFirstName", "ContactLastName", "ContactTitle", "DayPhone", "Forename",
                      "Marks", "RecID", "Relationship"}),
               Int("SchoolID"), Texts({"Session", "Status", "Surname"}), Int("TempTableID"),
               Texts({"TimeAdded", "Yr_Reg", "Response1", "Response2", "DateExpected"})});
}

std::vector<TableCase> ExpectedTables() {
  // These groups are kept apart because PreviousDay has the second contact before the phones and
  // ReportWizard has it after them.
  const auto contacts2 = Texts({"ContactFirstName2", "ContactLastName2", "ContactTitle2"});
  const auto phones = Texts({"Phone2", "Phone3", "Phone4", "Phone5"});
  // Block6 is not part of this group: in both report tables it comes later, straight after
  // Language.
  const auto blocks =
      Join({Int("Block1"), Int("Block2"), Int("Block3"), Int("Block4"), Int("Block5")});
  const auto seemisParent =
      Join({Texts({"RecID", "Par1FirstName", "Par1LastName", "Par1Title", "Par1HomeNo",
                   "Par1MobileNo", "Par1WorkNo", "Par1Email", "Par1Rel"}),
            Int("Par1ContactNo"),
            Texts({"Par2FirstName", "Par2LastName", "Par2Title", "Par2HomeNo", "Par2MobileNo",
                   "Par2WorkNo", "Par2Email", "Par2Rel"}),
            Int("Par2ContactNo")});
  // UpdateCall and Languages have an INT as their first column, not an INTEGER. The difference
  // counts in SQLite: an INTEGER PRIMARY KEY is the row number itself, and a NULL put into it is
  // replaced by a new number instead of being refused.
  return {
      {"CurrentDay", Join({Int("DOSRecID"), CurrentDayBound()})},
      {"PreviousDay", Join({ReportHead(), contacts2, phones, Texts({"Email"}), blocks,
                            Texts({"MsgPath", "TextMessage", "Yr", "Reg", "TimeResponse", "LastNo",
                                   "House", "Date"}),
                            Int("Language"), Int("Block6"), Texts({"TextReplyNo"}),
                            Int("CountTruants"), Texts({"DateFrom", "DateTo"})})},
      {"ReportWizard",
       Join({ReportHead(), phones, contacts2, Texts({"Email"}), blocks,
             Texts({"MsgPath", "TextMessage", "Yr", "Reg", "TimeResponse", "DateFrom", "DateTo"}),
             Int("CountResponses"), Int("CountTruants"), Texts({"Date", "LastNo", "House"}),
             Int("Language"), Int("Block6"), Texts({"TextReplyNo"})})},
      {"Date", {{"Date", "DATETIME"}}},
      {"Temp2",
       Join({Texts({"Forename", "RecID"}), Int("Selected"), Texts({"Surname", "Yr_Reg"}),
             Int("DOSRecID"), Texts({"Yr", "Reg", "ParentRecID", "RollNo", "House", "Language"}),
             Int("Parent2Block"), Texts({"ParentRecID2", "HomeLanguage"})})},
      // The uploader reads CallID first, skips the second column, then takes the rest.
      {"UpdateCall", Join({{{"CallID", "INT"}},
                           Int("ID"),
                           Texts({"DateExpected", "Response2", "TextMessage"}),
                           Int("Language")})},
      {"Filter", Join({Int("ID"), Texts({"FilterData", "Forename", "Surname", "ClassID"}),
                       Int("WSID"), Texts({"House"})})},
      {"Restricted", Join({Int("ID"), Texts({"StudentID", "PhoneNo"})})},
      {"UnRestricted", Join({Int("ID"), Texts({"StudentID", "PhoneNo"})})},
      {"DbBusy", Join({Int("Busy"), Int("BusySince"), Int("BusyBeat")})},
      {"CallsBeingSent", Join({Int("DOSRecID"), Int("SchoolID"), Int("WSID"), Int("SentAt"),
                               Texts({"SentDay"}), Int("AskAfter")})},
      {"CMISRelations", Join({Texts({"RelCode", "RelName"}), Int("Selected")})},
      {"SEEMISParent", seemisParent},
      {"Address", Join({Texts({"StudentID", "Addr1", "Salutation"}), Int("SchoolID")})},
      {"Languages",
       Join({{{"LanguageID", "INT"}}, Int("SchoolID"), Texts({"Description", "FirstLangCode"})})},
      {"Agents", Int("ID")},
      {"Emails", Int("ID")},
      {"Teachers", Int("ID")},
      {"Telephones", Int("ID")},
  };
}

// GoogleTest makes a new fixture for each test, and each opens its own in-memory database. Rows
// put in by one test are therefore gone in the next, and row numbers start from 1 again.
class SchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    std::string rest;
    statements_ = SplitStatements(ReadSchema(), &rest);
    ASSERT_FALSE(statements_.empty()) << "no statements in " << PV_SCHEMA_FILE;
    // Without this check a last statement with no semicolon would be left out of the list
    // unnoticed, and its table would simply not be there.
    ASSERT_TRUE(OnlyCommentsOrBlanks(rest)) << "text after the last statement:\n" << rest;
    // The statements run in the order of the file, since a later one may need a table made by an
    // earlier one. The first that fails ends SetUp, and GoogleTest then skips the test's body but
    // still calls TearDown.
    for (const auto& s : statements_) ASSERT_EQ(Exec(s), SQLITE_OK) << Error() << "\n" << s;
  }

  // SQLite accepts a null handle here. It won't close a database that still has open statements,
  // which is one reason why Rows finalizes its own.
  void TearDown() override { sqlite3_close(db_); }

  // Returns SQLite's code instead of checking it, because some tests need an insert to fail.
  int Exec(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  }

  // The message belongs to the latest call on this database, so it has to be read before another
  // statement is run.
  std::string Error() const { return sqlite3_errmsg(db_); }

  // All rows of a query, each row's columns joined by "|".
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* stmt = nullptr;
    // A query that doesn't compile marks the test as failed and gives no rows, and the test goes
    // on. SQLite leaves the statement null in that case, so there is nothing to finalize.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << Error() << "\n" << sql;
      return rows;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        if (i) row += '|';
        // SQLite owns this text and may release it at the next step, so it is copied into the row
        // at once. An SQL NULL comes back as a null pointer and is written as "NULL", which keeps
        // it apart from an empty text.
        const unsigned char* v = sqlite3_column_text(stmt, i);
        row += v ? reinterpret_cast<const char*>(v) : "NULL";
      }
      rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    return rows;
  }

  // Gives the first row alone. "no row" stands for an empty result, so that it can't be mistaken
  // for an empty value or a count of 0.
  std::string Value(const std::string& sql) {
    auto rows = Rows(sql);
    return rows.empty() ? std::string("no row") : rows.front();
  }

  sqlite3* db_ = nullptr;
  std::vector<std::string> statements_;
};

TEST_F(SchemaTest, EveryCutIsExactlyOneStatement) {
  // SetUp has already run the statements, but sqlite3_exec runs everything in a string and would
  // not notice two statements in one cut. Here each is prepared singly on a second, empty
  // database, which shows what is left over.
  sqlite3* fresh = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &fresh), SQLITE_OK);
  for (const auto& s : statements_) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // Prepare compiles the first statement and points tail at whatever comes after it.
    ASSERT_EQ(sqlite3_prepare_v2(fresh, s.c_str(), -1, &stmt, &tail), SQLITE_OK)
        << sqlite3_errmsg(fresh) << "\n"
        << s;
    // For a cut that holds nothing but comments SQLite reports success and gives a null statement,
    // so the return code alone would not show it.
    EXPECT_NE(stmt, nullptr) << "a cut with no statement:\n" << s;
    EXPECT_TRUE(OnlyCommentsOrBlanks(tail)) << "more than one statement in:\n" << s;
    // The statement has to be run as well as compiled, as later ones may refer to the table it
    // makes. SQLITE_DONE also means that it returned no rows.
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE) << s;
    sqlite3_finalize(stmt);
  }
  sqlite3_close(fresh);

  // A caller may just as well cut at every semicolon.
  const std::string text = ReadSchema();
  // Each semicolon in the file is counted, wherever it stands. One inside a comment or a quoted
  // text, or two on one line, would make the count larger than the number of cuts and fail here.
  EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), ';')), statements_.size());
}

TEST_F(SchemaTest, TablesHoldTheColumnsTheProgramUsesInOrder) {
  // Guards the list itself: a column dropped by mistake from both the list and the schema would
  // still compare as equal below.
  ASSERT_EQ(CurrentDayBound().size(), 54u);
  std::set<std::string> expectedNames;
  for (const auto& c : ExpectedTables()) {
    expectedNames.insert(c.table);
    std::vector<std::string> actual;
    // Each column is read as its name and declared type, such as "CallID INTEGER", in the order of
    // the table. A table that doesn't exist gives no rows, so it fails the comparison and not the
    // query.
    for (const auto& row :
         Rows("SELECT name || ' ' || type FROM pragma_table_info('" + c.table + "') ORDER BY cid"))
      actual.push_back(row);
    std::vector<std::string> expected;
    for (const auto& col : c.columns) expected.push_back(col.name + " " + col.type);
    // Comparing whole lists catches a missing, extra, misplaced or retyped column in one go.
    EXPECT_EQ(actual, expected) << "table " << c.table;

    for (const auto& col : c.columns) {
      const char* type = nullptr;
      const char* collation = nullptr;
      int notNull = 0, primaryKey = 0, autoIncrement = 0;
      ASSERT_EQ(sqlite3_table_column_metadata(db_, "main", c.table.c_str(), col.name.c_str(), &type,
                                              &collation, &notNull, &primaryKey, &autoIncrement),
                SQLITE_OK)
          << c.table << "." << col.name;
      // NOCASE is required of every text column, as comparisons and keys on these columns rely on
      // it to ignore case.
      if (col.type == "TEXT") {
        EXPECT_STRCASEEQ(collation, "NOCASE") << c.table << "." << col.name;
      }
    }
  }

  // The loop above finds tables that are missing from the schema; this finds those the schema has
  // and the list does not. SQLite's own tables, such as the one that remembers the last row
  // number, are left out by their prefix.
  std::set<std::string> actualNames;
  for (const auto& name :
       Rows("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"))
    actualNames.insert(name);
  EXPECT_EQ(actualNames, expectedNames);
}

TEST_F(SchemaTest, DOSRecIDNumbersRowsAndNeverHandsOutANumberTwice) {
  // The service answers an upload with the row's DOSRecID, so a number of a deleted row
  // must not come back for a new one.
  ASSERT_EQ(Exec("INSERT INTO CurrentDay (CallID, RecID) VALUES (0, 'a')"), SQLITE_OK);
  ASSERT_EQ(Exec("INSERT INTO CurrentDay (CallID, RecID) VALUES (0, 'b')"), SQLITE_OK);
  // Number and RecID are joined so that the check shows which row got which number, not just that
  // 1 and 2 were given out.
  EXPECT_EQ(Rows("SELECT DOSRecID || RecID FROM CurrentDay ORDER BY DOSRecID"),
            (std::vector<std::string>{"1a", "2b"}));
  // Emptying the table is the telling case. A plain row number in SQLite is one more than the
  // largest present, so it would start at 1 again, whereas the number expected here is 3.
  ASSERT_EQ(Exec("DELETE FROM CurrentDay"), SQLITE_OK);
  ASSERT_EQ(Exec("INSERT INTO CurrentDay (CallID, RecID) VALUES (0, 'c')"), SQLITE_OK);
  EXPECT_EQ(Value("SELECT DOSRecID FROM CurrentDay"), "3");

  // Temp2 counts for itself: its first row gets 1 although CurrentDay has already reached 3.
  ASSERT_EQ(Exec("INSERT INTO Temp2 (RecID) VALUES ('p1')"), SQLITE_OK);
  ASSERT_EQ(Exec("INSERT INTO Temp2 (RecID) VALUES ('p2')"), SQLITE_OK);
  EXPECT_EQ(Rows("SELECT DOSRecID FROM Temp2 ORDER BY DOSRecID"),
            (std::vector<std::string>{"1", "2"}));
}

TEST_F(SchemaTest, TextComparesWithoutRegardToCase) {
  ASSERT_EQ(Exec("INSERT INTO CurrentDay (RecID, Surname, Status, Yr, SchoolID) VALUES "
                 "('ab12', 'brown', 'Ready to Call', 'Y7', 5), "
                 "('cd34', 'Adams', 'Called', 'Y8', 5)"),
            SQLITE_OK);
  // The same pupil is stored as 'AB12' here and as 'ab12' in CurrentDay and Restricted, so a join
  // between the tables works only if case is ignored.
  ASSERT_EQ(Exec("INSERT INTO Temp2 (RecID, Forename, Surname) VALUES ('AB12', 'Amy', 'Brown')"),
            SQLITE_OK);
  ASSERT_EQ(Exec("INSERT INTO Restricted (StudentID, PhoneNo) VALUES ('ab12', '0123')"), SQLITE_OK);
  // The filter holds 'y8' and the call list 'Y8'. The NOT IN query below must still leave that row
  // out, so that ab12, of year Y7, is the one row it returns.
  ASSERT_EQ(Exec("INSERT INTO Filter (ID, FilterData, WSID) VALUES (1, 'y8', 2)"), SQLITE_OK);

  struct Case {
    const char* query;
    std::vector<std::string> rows;
  };
  // In the RIGHT JOIN case each Restricted row is returned whether or not it finds a pupil. If
  // case mattered, the forename would come back as "NULL" instead of Amy.
  const std::vector<Case> cases = {
      {"SELECT RecID FROM CurrentDay WHERE RecID = 'AB12'", {"ab12"}},
      {"SELECT RecID FROM CurrentDay WHERE Status LIKE 'READY%'", {"ab12"}},
      {"SELECT Surname FROM CurrentDay ORDER BY Surname", {"Adams", "brown"}},
      {"SELECT RecID FROM CurrentDay WHERE [Yr] NOT IN "
       "( SELECT [FilterData] from [Filter] WHERE ID=1 AND [WSID]=2)",
       {"ab12"}},
      {"SELECT Temp2.Forename FROM Temp2 RIGHT JOIN Restricted "
       "ON Temp2.RecID=Restricted.StudentID",
       {"Amy"}},
      {"SELECT COUNT(*) FROM Restricted WHERE StudentID='AB12' AND PhoneNo='0123'", {"1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Rows(c.query), c.rows) << c.query;
}

TEST_F(SchemaTest, YesNoColumnsStartAsNo) {
  // The MIS imports insert pupils without these flags and the pickers look for
  // [Parent2Block]=0, as Jet never leaves a Yes/No column empty.
  ASSERT_EQ(Exec("INSERT INTO Temp2 ([Forename],[RecID],[Surname],[Yr_Reg],[Yr],[Reg],[House],"
                 "[Language]) VALUES('Amy','p1','Brown','7A','7','A','Red','ENG')"),
            SQLITE_OK);
  // Joining anything to NULL gives NULL in SQL, so "0|0" shows that both flags were filled in by
  // their defaults.
  EXPECT_EQ(Value("SELECT Selected || '|' || Parent2Block FROM Temp2"), "0|0");
  // An empty flag would not match =0, so without the default the pickers would pass over the
  // pupil.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Temp2 WHERE [Parent2Block]=0"), "1");
}

TEST_F(SchemaTest, KeysRefuseASecondRowForTheSameKey) {
  // The pairs show what each key is made of. 'ab12' and 'AB12' clash in Address, so its key
  // ignores case; language 3 is refused again for another school, so the school doesn't widen that
  // key; a NULL language number is refused too. SEEMISParent takes the same RecID twice.
  struct Case {
    const char* first;
    const char* second;
    bool secondAccepted;
  };
  // An insert that fails is how the program learns that it must update the row instead.
  const std::vector<Case> cases = {
      {"INSERT INTO Address ([StudentID],[Addr1],[Salutation], [SchoolID]) "
       "VALUES ('ab12','1 Road','Dear Sir','5')",
       "INSERT INTO Address ([StudentID],[Addr1],[Salutation], [SchoolID]) "
       "VALUES ('AB12','2 Road','Dear Sir','5')",
       false},
      {"INSERT INTO updatecall(DateExpected, Response2, TextMessage, CallID, Language) "
       "VALUES ('01/02/2026','Ill','', 57, -1)",
       "INSERT INTO updatecall(DateExpected, Response2, TextMessage, CallID, Language) "
       "VALUES ('02/02/2026','Ill','', 57, -1)",
       false},
      {"INSERT INTO Languages (LanguageID, SchoolID, Description, FirstLangCode) "
       "VALUES (3, 0, 'Urdu', 'URD')",
       "INSERT INTO Languages (LanguageID, SchoolID, Description, FirstLangCode) "
       "VALUES (3, 5, 'Polish', 'POL')",
       false},
      {"INSERT INTO Languages (LanguageID, SchoolID, Description, FirstLangCode) "
       "VALUES (4, 0, 'Welsh', 'WEL')",
       "INSERT INTO Languages (LanguageID, SchoolID, Description, FirstLangCode) "
       "VALUES (NULL, 0, 'None', '')",
       false},
      {"INSERT INTO [CMISRelations]([RelCode],[RelName],[Selected]) VALUES ('MUM','Mother',1)",
       "INSERT INTO [CMISRelations]([RelCode],[RelName],[Selected]) VALUES ('mum','Mother',0)",
       false},
      {"INSERT INTO [SEEMISParent]([RecID],[Par1FirstName]) VALUES ('p1','Ann')",
       "INSERT INTO [SEEMISParent]([RecID],[Par1FirstName]) VALUES ('p1','Bob')", true},
  };
  for (const auto& c : cases) {
    // Each pair runs inside a savepoint so that its rows don't get in the way of the next pair.
    ASSERT_EQ(Exec("SAVEPOINT k"), SQLITE_OK);
    // The first insert has to succeed, or the refusal of the second would say nothing about the
    // key.
    EXPECT_EQ(Exec(c.first), SQLITE_OK) << Error() << "\n" << c.first;
    EXPECT_EQ(Exec(c.second) == SQLITE_OK, c.secondAccepted) << c.second;
    // Rolling back to a savepoint undoes the rows but leaves the savepoint open, so the RELEASE
    // after it is needed to end it.
    ASSERT_EQ(Exec("ROLLBACK TO k"), SQLITE_OK);
    ASSERT_EQ(Exec("RELEASE k"), SQLITE_OK);
  }
}

TEST_F(SchemaTest, EmptyDatabaseHoldsOnlyTheFreeLock) {
  // There must be exactly one row, with Busy at 0. The program takes the lock by an UPDATE with
  // [Busy] = 0 in its condition, and on a table with no row that would succeed and change nothing.
  EXPECT_EQ(Rows("SELECT Busy FROM DbBusy"), (std::vector<std::string>{"0"}));
  for (const auto& c : ExpectedTables()) {
    if (c.table == "DbBusy") continue;
    // The brackets keep names such as Date and Filter from being read as anything but table names.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM [" + c.table + "]"), "0") << c.table;
  }
}

TEST_F(SchemaTest, StatementsOfTheProgramRunOnTheEmptyDatabase) {
  // Each names every column it touches, so a column missing from the file fails here.
  const std::vector<std::string> statements = {
      "INSERT INTO CurrentDay ([CallID],[RecID],[Surname],[Forename],[Yr_Reg],[Yr],[Reg],"
      "[Session],[Relationship1], [SchoolID], [ContactTitle],[ContactFirstName],"
      "[ContactLastName],[ContactTitle2],[ContactFirstName2],[ContactLastName2],[DayPhone],"
      "[Phone2],[Phone3],[Phone4],[Phone5],[Email], [Marks], [Block1], [Block2], [Block3], "
      "[Block4], [Block5], [Relationship2],[ParRecID],[House],[Language],[Phone1Desc],"
      "[Phone2Desc],[Phone3Desc],[Phone4Desc],[Phone5Desc],[EmailDesc],[MotherTongue]) VALUES "
      "(0,'p1','Brown','Amy','7A','7','A','AM','Mother',5,'Mrs','Ann','Brown','','','',"
      "'0123','','','','','',"
      "'N',0,0,0,0,0,'','','Red',0,'Home','','','','','','English')",
      "UPDATE CurrentDay SET [Status]='Cancelled by user ', [Response1]='N/A', "
      "[Response2]='Ill', [DateExpected]='No date provided', [TextMessage]='', [MinsLate]=0 "
      "WHERE RecID = 'p1'",
      "UPDATE [CurrentDay] SET [LastAbsent]='01/02/2026' ,[DateExpected]='No date provided' "
      "WHERE [RecID]='p1'",
      "UPDATE CurrentDay SET CallID = 812, Status = 'Press send/rec again to update', "
      "Response1 = 'None', TimeAdded = '10:00:00' WHERE DOSRecID = 1 AND CallID < 812",
      // The report-record insert names the same 38 columns in both report tables.
      "INSERT INTO ReportWizard (RecID, Surname, Forename, Yr_Reg, Session, SchoolID, "
      "ContactTitle, ContactFirstName, ContactLastName, ContactTitle2, ContactFirstName2, "
      "ContactLastName2, DayPhone, Phone2, Phone3, Phone4, Phone5, Email, Status, Response1, "
      "MsgPath, LastNo, TimeAdded, TimeResponse, Date, CallID, CountTruants, TextMessage, "
      "DateFrom, DateTo, Response2, DateExpected, House, Language, TextReplyNo, Yr, Reg, Marks) "
      "VALUES ('p1','Brown','Amy','7A','AM',5,'Mrs','Ann','Brown','','','','0123','','','',"
      "'','','Called','None','none','0123','09:00:00','-','02/02/2026',57,0,'',"
      "'01/02/2026','02/02/2026','','No date provided','Red',0,'','7','A','N')",
      "INSERT INTO PreviousDay (RecID, Surname, Forename, Yr_Reg, Session, SchoolID, "
      "ContactTitle, ContactFirstName, ContactLastName, ContactTitle2, ContactFirstName2, "
      "ContactLastName2, DayPhone, Phone2, Phone3, Phone4, Phone5, Email, Status, Response1, "
      "MsgPath, LastNo, TimeAdded, TimeResponse, Date, CallID, CountTruants, TextMessage, "
      "DateFrom, DateTo, Response2, DateExpected, House, Language, TextReplyNo, Yr, Reg, Marks) "
      "VALUES ('p1','Brown','Amy','7A','AM',5,'Mrs','Ann','Brown','','','','0123','','','',"
      "'','','Called','None','none','0123','09:00:00','-','02/02/2026',57,17,'',"
      "'01/02/2026','02/02/2026','','No date provided','Red',0,'','7','A','N')",
      "INSERT INTO ReportWizard (RecID, Surname, Forename, Yr_Reg, House, SchoolID, CallID, "
      "CountTruants, DateFrom, DateTo, CountResponses, Yr, Reg, LastNo, TextMessage) VALUES "
      "('p1','Brown','Amy','7A','Red',5,58,3,'01/02/2026','02/02/2026',2,'7A','7A','','')",
      "UPDATE PreviousDay SET Response2 = 'Ill' WHERE RecID='p1'",
      "UPDATE PreviousDay SET [Block1] = 1 WHERE [RecID]='p1'",
      "SELECT COUNT (*) FROM [PreviousDay] WHERE [SchoolID] = 5",
      "SELECT [Reg], COUNT(Reg) AS calls FROM [ReportWizard] WHERE [Yr] NOT IN ( SELECT "
      "[FilterData] from [Filter] WHERE ID=1 AND [WSID]=2) GROUP BY [Reg]",
      "INSERT INTO Temp2 ([Forename],[RecID],[Surname],[Yr_Reg],[Yr],[Reg],[House],"
      "[ParentRecID],[ParentRecID2],[Language]) VALUES('Amy','p1','Brown','7A','7','A','Red',"
      "'0','0','ENG')",
      "INSERT INTO Temp2 ([Forename],[RecID],[Surname],[Yr_Reg],[Yr],[Reg],[House],[Language],"
      "[HomeLanguage],[Selected]) VALUES('Bo','p2','Brown','7A','7','A','Red',0,'Urdu',0)",
      "SELECT [Forename],[RecID],[Selected],[Surname],[Yr_Reg],[DOSRecID],[Yr],[Reg],"
      "[ParentRecID],[RollNo],[House],[Language],[Parent2Block],[ParentRecID2],[HomeLanguage] "
      "FROM [Temp2]",
      "UPDATE [Temp2] SET [Selected]=-1 WHERE [RecID] = 'p1'",
      "INSERT INTO [SEEMISParent]([RecID],[Par1FirstName],[Par1LastName],[Par1Title],"
      "[Par1HomeNo], [Par1MobileNo], [Par1WorkNo], [Par1Email], [Par1Rel], [Par1ContactNo]) "
      "VALUES ('p1','Ann','Brown','Mrs','0123','07700','','a@b.c','Mother',11)",
      "SELECT forename, surname, yr, reg, temp2.recid FROM seemisparent, temp2 WHERE "
      "length(seemisparent.recid)>0 and length(par1Rel)=0 and length(par2Rel)=0 AND "
      "temp2.recid = seemisparent.recid",
      "INSERT INTO [FILTER] ([ID], [FilterData], [Forename], [Surname], [ClassID], [WSID]) "
      "VALUES (3, 'p1', 'Amy', 'Brown', '7A', 2)",
      "SELECT [ID],[FilterData],[Forename],[Surname],[ClassID],[WSID],[House] FROM [Filter] "
      "ORDER BY [WSID]",
      "SELECT Restricted.[ID] as AddedId, Restricted.[StudentID], Restricted.[PhoneNo], 1 AS "
      "[Type], '-' AS [date_blocked], Temp2.RecID, Temp2.Forename, Temp2.Surname, 'On Roll' AS "
      "On_Roll, Temp2.Yr_Reg, 5 as SchoolId, 'PV' as Product, 1 as BlockedRestricted FROM "
      "Temp2 RIGHT JOIN Restricted ON Temp2.RecID=Restricted.StudentID",
      "INSERT INTO UnRestricted  ([StudentID], [PhoneNo]) VALUES('p1', '07700')",
      "UPDATE updatecall SET DateExpected = '01/02/2026', Response2 = 'Ill', TextMessage = '' "
      "WHERE CallID=57",
      "INSERT INTO Address ([StudentID],[Addr1],[Salutation], [SchoolID]) VALUES "
      "('p1','1 Road','Dear Mrs Brown','5')",
      "SELECT Addr1, Salutation FROM [Address] WHERE SchoolID = 5 AND StudentID = 'p1'",
      "SELECT [LanguageID], [Description], [FirstLangCode] FROM [Languages] WHERE "
      "[SchoolID] = 5 OR [SchoolID] = 0",
      "UPDATE DbBusy SET Busy = 1",
      "UPDATE [DbBusy] SET [Busy] = 3, [BusySince] = 1797508800, [BusyBeat] = 1797508800 WHERE "
      "[Busy] = 0",
      "UPDATE [DbBusy] SET [BusyBeat] = 1797508820 WHERE [Busy] = 3 AND [BusySince] = 1797508800",
      "INSERT INTO [CallsBeingSent] ([DOSRecID], [SchoolID], [WSID], [SentAt], [SentDay]) "
      "VALUES (1, 5, 3, 1797508800, '2026-12-17')",
      "DELETE FROM [CallsBeingSent] WHERE [SchoolID] = 5 AND ([SentDay] IS NULL OR [SentDay] <> "
      "'2026-12-17' OR [DOSRecID] NOT IN (SELECT [DOSRecID] FROM [CurrentDay] WHERE [CallID] = 0))",
      "UPDATE [CallsBeingSent] SET [AskAfter] = 1797508840 WHERE [DOSRecID] = 1",
      "INSERT INTO [Date] ([Date]) VALUES ('2026-12-17')",
      "DELETE FROM Agents",
      "DELETE FROM Emails",
      "DELETE FROM Teachers",
      "DELETE FROM Telephones",
  };
  // The statements run one after another on the same database, so the later ones see the rows of
  // the earlier ones. What is checked is that SQLite accepts each, not how many rows it touches:
  // the update of call 57 in updatecall finds no row and still passes. EXPECT lets the loop go on,
  // so one run names each statement that fails.
  for (const auto& s : statements) EXPECT_EQ(Exec(s), SQLITE_OK) << Error() << "\n" << s;
}

}  // namespace

/*
 * Tests the table objects against a small SQLite database that the fixture builds for each test. A
 * test inserts rows with plain SQL through env, opens a table object on the data source, reads its
 * fields as the cursor moves, edits them and calls Save, then dumps the stored rows as text to
 * compare. CCurrentDayTable opens the session itself, while the other table objects borrow it
 * through m_pSession, so it has to be opened first and closed last. Statement observers on that
 * session show which SQL was sent, which the stored rows alone could not prove.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/CMISDatabase.h"
#include "core/CurrentDayTable.h"
#include "core/DateTable.h"
#include "core/PreviousDayTable.h"
#include "core/ReportWizardTable.h"
#include "platform/OdbcSession.h"
#include "tests/core_tables/FiftyCharacterNames.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

// Each column list macro applies one of these to each of its columns. Each expansion starts with a
// comma, so a CREATE TABLE must name one column of its own before the list. DDL_T drops the width:
// the database then stores texts longer than a field holds, which the tests of cutting depend on.
// COLLATE NOCASE lets 'CALLED' match a stored 'Called'.
#define DDL_I(name) ", " #name " INTEGER"
#define DDL_T(name, width) ", " #name " TEXT COLLATE NOCASE"
#define DDL_D(name) ", [" #name "] DATETIME"

// The key is declared here and numbered by the database, so rows get DOSRecID 1, 2, 3 in the order
// they are inserted. Tests pick out rows by those numbers.
const std::string kCurrentDay =
    "CREATE TABLE CurrentDay (DOSRecID INTEGER PRIMARY KEY AUTOINCREMENT" PV_CURRENTDAY_COLUMNS(
        DDL_I, DDL_T, DDL_D) ");";
// Extra gives the list's leading comma a column to follow. No key is declared, so a row saved here
// has to be found by its row id.
const std::string kPreviousDay =
    "CREATE TABLE PreviousDay (Extra INTEGER" PV_PREVIOUSDAY_COLUMNS(DDL_I, DDL_T, DDL_D) ");";
const std::string kReportWizard =
    "CREATE TABLE ReportWizard (Extra INTEGER" PV_REPORTWIZARD_COLUMNS(DDL_I, DDL_T, DDL_D) ");";
const std::string kDate = "CREATE TABLE [Date] ([Date] DATETIME);";

// Each test gets a fresh fixture, so no rows, filters or open cursors carry over from one test to
// the next.
class TableObjectTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its tables.
  void SetUp() override {
    ASSERT_TRUE(env.MakeDatabase("PV_DATA_P", "PV_DATA_P.db",
                                 kCurrentDay + kPreviousDay + kReportWizard + kDate))
        << env.LastError();
  }
  // Adds rows with DOSRecID 1 to 3. Two share RecID '123', so a filter on it finds more than one
  // row, and the last has NULLs in two text columns and a number. A failed assertion here returns
  // from this helper only, not from the calling test.
  void AddPupils() {
    ASSERT_TRUE(env.Exec(
        "PV_DATA_P.db",
        "INSERT INTO CurrentDay (RecID, Surname, Forename, Status, SchoolID, CallID) VALUES "
        "('123', 'Zed', 'Amy', 'Ready to call', 5, 0),"
        "('124', 'Abel', 'Ben', 'Called', 5, 77),"
        "('123', 'Moss', NULL, NULL, 5, NULL);"));
  }
  std::string Dump(const std::string& sql) { return env.Dump("PV_DATA_P.db", sql); }

  // Members are destroyed in reverse order, so env must stay declared before current: the table
  // object then goes away while its database environment still exists.
  OdbcTestEnv env;
  CCurrentDayTable current;
};

TEST_F(TableObjectTest, EmptyTableOpensWithTheEndFlagSet) {
  // An empty table is a successful open with its own result code, not S_OK, so a caller that
  // compares with S_OK alone would take it for a failure.
  EXPECT_EQ(DB_S_ENDOFROWSET, current.OpenTable(nullptr, ""));  // empty name: PV_DATA_P
  EXPECT_TRUE(current.m_bEOF);
  EXPECT_TRUE(current.m_bOwnSession);
  EXPECT_EQ(DB_S_ENDOFROWSET, current.m_hr);
  EXPECT_EQ(0, current.CountRows());
  EXPECT_TRUE(current.Requery());
  EXPECT_TRUE(current.m_bEOF);
}

TEST_F(TableObjectTest, FilterAndSortReachTheStatement) {
  AddPupils();
  std::vector<std::string> seen;
  ASSERT_EQ(S_OK, current.OpenTable(nullptr, "PV_DATA_P"));
  // The observer is set after OpenTable because the session is created there; the opening SELECT
  // is therefore not in seen.
  current.m_pSession->SetStatementObserver([&](const std::string& s) { seen.push_back(s); });

  // tail is what must follow the fixed SELECT, and surnames lists the rows in the order read, with
  // a blank after each name because the loop below appends one. RecID = '123' matches Zed and
  // Moss: sorted by Surname they come as "Moss Zed ", unsorted in stored order as "Zed Moss ".
  struct Case {
    const char* where;
    const char* orderBy;
    const char* tail;
    const char* surnames;
  };
  const Case cases[] = {
      {"RecID = '123'", "Surname", " WHERE RecID = '123' ORDER BY Surname", "Moss Zed "},
      {"RecID = '123'", "", " WHERE RecID = '123'", "Zed Moss "},
      {"", "Surname DESC", " ORDER BY Surname DESC", "Zed Moss Abel "},
      {"", "", "", "Zed Abel Moss "},
      {"status = 'CALLED'", "", " WHERE status = 'CALLED'", "Abel "},  // text compares without case
  };
  for (const Case& c : cases) {
    seen.clear();
    current.m_strWhere = c.where;
    current.m_strOrderBy = c.orderBy;
    // The second pass starts with the cursor at the end and the filter unchanged. It must build
    // the same statement, not add the clauses twice, and read the same rows again.
    for (int twice = 0; twice < 2; ++twice) {
      ASSERT_TRUE(current.Requery()) << c.tail;
      EXPECT_EQ(current.FixedSelect() + c.tail, current.CommandText());
      ASSERT_FALSE(seen.empty());
      // For the empty tail substr starts at size(), which is allowed and gives an empty string, so
      // that case rests on the CommandText check above.
      EXPECT_EQ(c.tail, seen.back().substr(seen.back().size() - std::strlen(c.tail)));
      std::string names;
      // Requery already stands on the first row, so the loop reads before it moves.
      for (; !current.m_bEOF; current.MoveNext()) names += std::string(current.Surname) + " ";
      EXPECT_EQ(c.surnames, names) << c.tail;
    }
  }
  // A find result of 0 means the statement begins with this text. Together with the next check it
  // pins both ends of the column list.
  EXPECT_EQ(0u, current.FixedSelect().find("SELECT CallID, ContactFirstName, ContactLastName, "));
  EXPECT_NE(std::string::npos, current.FixedSelect().find(", EmailDesc, MinsLate FROM CurrentDay"));

  // No match and a bad statement must stay apart: the first returns true with the end flag set,
  // the second returns false with a failure code in m_hr.
  current.m_strWhere = "RecID = 'none'";
  EXPECT_TRUE(current.Requery());
  EXPECT_TRUE(current.m_bEOF);
  EXPECT_EQ(DB_S_ENDOFROWSET, current.m_hr);
  current.m_strWhere = "RecID = = 'bad'";
  EXPECT_FALSE(current.Requery());
  EXPECT_TRUE(FAILED(current.m_hr));
}

TEST_F(TableObjectTest, MovesCountAndNullsReadAsEmpty) {
  AddPupils();
  ASSERT_EQ(S_OK, current.OpenTable(nullptr, "PV_DATA_P"));
  // Counting leaves the cursor past the last row, so MoveFirst is needed before the fields can be
  // read again.
  EXPECT_EQ(3, current.CountRows());
  EXPECT_TRUE(current.m_bEOF);
  current.MoveFirst();
  EXPECT_FALSE(current.m_bEOF);
  EXPECT_STREQ("Amy", current.Forename);
  // Index 5 is Forename's place in the status and length arrays, 3 being the length of "Amy". A
  // column put ahead of it in the list would shift this index; the lookups by name would not
  // notice.
  EXPECT_EQ(DBSTATUS_S_OK, current.m_status[5]);
  EXPECT_EQ(3u, current.m_length[5]);
  EXPECT_EQ(S_OK, current.MoveLast());
  // The row before had values here; the NULL columns come back empty with NULL status.
  EXPECT_STREQ("Moss", current.Surname);
  EXPECT_STREQ("", current.Forename);
  EXPECT_EQ(DBSTATUS_S_ISNULL, current.m_status[5]);
  EXPECT_EQ(0u, current.m_length[5]);
  EXPECT_TRUE(current.IsNull("Status"));
  // A NULL number reads as 0, the same value the first row really stores, so only IsNull tells the
  // two apart.
  EXPECT_EQ(0, current.CallID);
  EXPECT_TRUE(current.IsNull("CallID"));
  EXPECT_EQ(DB_S_ENDOFROWSET, current.MoveNext());
  EXPECT_TRUE(current.m_bEOF);
}

TEST_F(TableObjectTest, SaveWritesTheEditedRowOnly) {
  AddPupils();
  // A snapshot of the rows that are not edited, compared after the Save to show that the UPDATE
  // reached row 2 alone.
  const std::string others = "SELECT * FROM CurrentDay WHERE DOSRecID <> 2 ORDER BY DOSRecID";
  const std::string before = Dump(others);
  ASSERT_EQ(S_OK, current.OpenTable(nullptr, "PV_DATA_P"));

  EXPECT_FALSE(current.Save());  // no change mark: nothing written, result kept
  EXPECT_EQ(S_OK, current.m_hr);

  current.MoveNext();
  ASSERT_STREQ("Abel", current.Surname);
  const std::string status50(50, 'S');
  // 57 characters go in and the first 50 are kept. SetText still returns true, so its result does
  // not tell a caller that text was cut.
  ASSERT_TRUE(current.SetText("Status", status50 + "cut off"));
  // No setter is called for Block3, yet Save has to find the new value and write it.
  current.Block3 = 1;  // integers are set directly
  current.m_bChanged = true;
  EXPECT_TRUE(current.Save());
  EXPECT_FALSE(current.m_bChanged);
  EXPECT_EQ(S_OK, current.m_hr);

  EXPECT_EQ(before, Dump(others));
  EXPECT_EQ(
      status50 + "|1|77|Ben|<null>\n",
      Dump("SELECT Status, Block3, CallID, Forename, Phone2 FROM CurrentDay WHERE DOSRecID = 2"));

  // A failed write still clears the mark.
  ASSERT_TRUE(env.Exec("PV_DATA_P.db", "DELETE FROM CurrentDay WHERE DOSRecID = 2"));
  current.m_bChanged = true;
  current.Save();
  EXPECT_FALSE(current.m_bChanged);
}

TEST_F(TableObjectTest, SaveWritesOnlyTheColumnsThisRowChanged) {
  AddPupils();
  ASSERT_EQ(S_OK, current.OpenTable(nullptr, "PV_DATA_P"));
  ASSERT_STREQ("Zed", current.Surname);
  // Another session changes the row after this one read it.
  OdbcSession other;
  ASSERT_EQ(S_OK, other.Open("PV_DATA_P"));
  // The record still holds the old Status, CallID and DayPhone. A Save that wrote the whole row
  // would put them back over these newer values.
  ASSERT_EQ(S_OK, other.ExecuteSQL("UPDATE CurrentDay SET Status = 'Called', CallID = 9, "
                                   "DayPhone = '01632 960000' WHERE DOSRecID = 1"));
  std::vector<std::string> seen;
  current.m_pSession->SetStatementObserver([&](const std::string& s) { seen.push_back(s); });

  ASSERT_TRUE(current.SetText("Surname", "Zedd"));
  current.SetInt("Block1", 3);
  current.m_bChanged = true;
  ASSERT_TRUE(current.Save());
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("UPDATE CurrentDay SET [Surname] = ?, [Block1] = ? WHERE DOSRecID = ?", seen[0]);
  EXPECT_EQ("Zedd|3|Called|9|01632 960000|Amy\n",
            Dump("SELECT Surname, Block1, Status, CallID, DayPhone, Forename FROM CurrentDay "
                 "WHERE DOSRecID = 1"));

  // Nothing edited: nothing written. An edit back to NULL is an edit.
  seen.clear();
  // With the mark set but no field different, Save returns true and sends nothing. Without the
  // mark, it returns false.
  current.m_bChanged = true;
  EXPECT_TRUE(current.Save());
  EXPECT_EQ(S_OK, current.m_hr);
  EXPECT_TRUE(seen.empty());
  current.SetNull("Forename");
  current.m_bChanged = true;
  ASSERT_TRUE(current.Save());
  EXPECT_EQ("<null>|Called\n", Dump("SELECT Forename, Status FROM CurrentDay WHERE DOSRecID = 1"));
}

// Rows saved one after another, each with its own set of changed columns: each Save names
// its own columns (a set met before and a new one alike), writes its row alone, and a
// value saved once counts as stored for the row's next Save.
TEST_F(TableObjectTest, EachSaveOfAListNamesItsOwnColumns) {
  AddPupils();
  current.m_strOrderBy = "DOSRecID";
  ASSERT_EQ(S_OK, current.OpenTable(nullptr, "PV_DATA_P"));
  std::vector<std::string> seen;
  current.m_pSession->SetStatementObserver([&](const std::string& s) { seen.push_back(s); });
  // The moves 0, 0, 0, 1, 1, 0 put the edits on rows 1, 1, 1, 2, 3, 3. The second entry sets the
  // values just saved, so no statement is due. The fourth has the same columns as the first but
  // another row. The last sets Surname, Block1 and then Status, yet Status comes first in the
  // statement: the order of edits does not decide the order of columns.
  const struct {
    int move;             // rows to move on before the edit
    const char* surname;  // nullptr: not edited
    int block1;           // -1: not edited
    const char* status;   // nullptr: not edited
    const char* written;  // the statement, "" when none
  } saves[] = {
      {0, "Zedd", 3, nullptr,
       "UPDATE CurrentDay SET [Surname] = ?, [Block1] = ? WHERE DOSRecID = ?"},
      {0, "Zedd", 3, nullptr, ""},
      {0, nullptr, 4, nullptr, "UPDATE CurrentDay SET [Block1] = ? WHERE DOSRecID = ?"},
      {1, "Abe", 1, nullptr,
       "UPDATE CurrentDay SET [Surname] = ?, [Block1] = ? WHERE DOSRecID = ?"},
      {1, nullptr, -1, "Gone", "UPDATE CurrentDay SET [Status] = ? WHERE DOSRecID = ?"},
      {0, "Mo", 2, "Back",
       "UPDATE CurrentDay SET [Status] = ?, [Surname] = ?, [Block1] = ? WHERE DOSRecID = ?"},
  };
  for (const auto& save : saves) {
    for (int i = 0; i < save.move; ++i) current.MoveNext();
    seen.clear();
    if (save.surname != nullptr) current.SetText("Surname", save.surname);
    if (save.block1 >= 0) current.SetInt("Block1", save.block1);
    if (save.status != nullptr) current.SetText("Status", save.status);
    // Save clears the mark, so it is set again for each entry, including the one that changes
    // nothing.
    current.m_bChanged = true;
    ASSERT_TRUE(current.Save()) << save.written;
    if (*save.written == 0) {
      // gtest evaluates the message only when the check fails, so front() is not called on an
      // empty vector.
      EXPECT_TRUE(seen.empty()) << seen.front();
    } else {
      ASSERT_EQ(1u, seen.size()) << save.written;
      EXPECT_EQ(save.written, seen[0]);
    }
  }
  EXPECT_EQ("Zedd|4|Ready to call\nAbe|1|Called\nMo|2|Back\n",
            Dump("SELECT Surname, Block1, Status FROM CurrentDay ORDER BY DOSRecID"));
}

// A text column holds its width in characters, whatever the alphabet: a name of 50
// characters comes back whole when it is read and when it is set, in every table; a
// longer one is cut after its 50th character, never in the middle of one.
TEST_F(TableObjectTest, NamesOfFiftyCharactersInAnyAlphabetAreKeptWhole) {
  // These two live through the whole loop and are opened again for each alphabet, which is why
  // each pass closes them.
  CPreviousDayTable previous;
  CReportWizardTable wizard;
  for (const FiftyCharacterName& n : kFiftyCharacterNames) {
    SCOPED_TRACE(n.alphabet);
    // One letter more, so 51 characters: the shortest text that has to be cut.
    const std::string over = n.name + "ä";
    // The names go straight into quoted SQL text. This works because the apostrophe in O’Brien is
    // the curly one; a plain ' would end the literal.
    ASSERT_TRUE(env.Exec("PV_DATA_P.db",
                         "DELETE FROM CurrentDay; DELETE FROM PreviousDay; DELETE FROM "
                         "ReportWizard; INSERT INTO CurrentDay (RecID, Surname, Forename) VALUES "
                         "('9', '" +
                             n.name + "', '" + over +
                             "'); INSERT INTO PreviousDay "
                             "(RecID, Surname) VALUES ('9', '" +
                             n.name +
                             "'); INSERT INTO "
                             "ReportWizard (RecID, Surname) VALUES ('9', '" +
                             n.name + "');"));
    ASSERT_EQ(S_OK, current.OpenTable(nullptr, "PV_DATA_P"));
    EXPECT_EQ(n.name, current.Surname);
    EXPECT_EQ(DBSTATUS_S_OK, current.GetStatus("Surname"));
    EXPECT_EQ(n.name, current.Forename);  // the 51st character is left off
    EXPECT_EQ(DBSTATUS_S_TRUNCATED, current.GetStatus("Forename"));
    // Capacity counts characters, while GetLength below counts bytes: the Greek name fills the 50
    // characters with 97 bytes.
    EXPECT_EQ(50u, current.TextCapacity("Surname"));
    ASSERT_EQ(S_OK, previous.OpenTable(current.m_pSession, "PV_DATA_P"));
    EXPECT_EQ(n.name, previous.Surname);
    ASSERT_EQ(S_OK, wizard.OpenTable(current.m_pSession, "PV_DATA_P"));
    EXPECT_EQ(n.name, wizard.Surname);
    // Both borrow current's session, so they are closed before current closes it at the end of the
    // pass.
    previous.Close();
    wizard.Close();

    ASSERT_TRUE(current.SetText("ContactLastName", n.name));
    EXPECT_EQ(n.name, current.ContactLastName);
    EXPECT_EQ(n.name.size(), current.GetLength("ContactLastName"));
    ASSERT_TRUE(current.SetText("ContactFirstName", over));
    EXPECT_EQ(n.name, current.ContactFirstName);
    current.m_bChanged = true;
    ASSERT_TRUE(current.Save());
    // Forename was cut when read but not edited, so its stored 51 characters survive the Save.
    // ContactFirstName was cut by SetText, so 50 characters are stored.
    EXPECT_EQ(n.name + "|" + n.name + "|" + over + "\n",
              Dump("SELECT ContactFirstName, ContactLastName, Forename FROM CurrentDay"));
    current.Close();
  }
}

// A cut never splits a character, however many bytes it takes; a damaged text's stray
// bytes count a character each.
TEST_F(TableObjectTest, CutsNeverSplitACharacter) {
  ASSERT_TRUE(env.Exec("PV_DATA_P.db", "INSERT INTO CurrentDay (RecID) VALUES ('9')"));
  ASSERT_EQ(S_OK, current.OpenTable(nullptr, "PV_DATA_P"));
  // 49 one-byte letters put the next character exactly in the last place, where a cut by bytes
  // would split it.
  const std::string a49(49, 'a');
  // With "€" the kept text is 49 + 3 = 52 bytes, with the emoji 49 + 4 = 53. In the last case the
  // byte E9 would open a three-byte character in UTF-8, but another E9 follows instead of a
  // continuation byte, so each counts as one character and 50 of the 300 remain.
  struct Case {
    std::string text;
    std::string kept;
  } cases[] = {
      {a49 + "€€", a49 + "€"},  // 3 bytes a character
      {a49 + "😀😀", a49 + "😀"},  // 4 bytes
      {std::string(50, 'a') + "é", std::string(50, 'a')},
      {std::string(300, '\xE9'), std::string(50, '\xE9')},  // Windows-1252 bytes
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(current.SetText("Surname", c.text));
    EXPECT_EQ(c.kept, current.Surname) << c.text;
    EXPECT_EQ(c.kept.size(), current.GetLength("Surname")) << c.text;
  }
}

TEST_F(TableObjectTest, ValueLongerThanItsFieldIsCutOnReadAndKeptWholeOnSave) {
  const std::string longName(80, 'L');
  ASSERT_TRUE(env.Exec("PV_DATA_P.db",
                       "INSERT INTO CurrentDay (RecID, Surname, Phone1Desc) VALUES ('9', '" +
                           longName + "', '" + std::string(50, 'd') + "')"));
  ASSERT_EQ(S_OK, current.OpenTable(nullptr, "PV_DATA_P"));
  EXPECT_EQ(std::string(50, 'L'), current.Surname);
  EXPECT_EQ(DBSTATUS_S_TRUNCATED, current.GetStatus("Surname"));
  // After a cut on read the length is that of the stored value, 80, not of the 50 characters in
  // the field. After a cut in SetText it is the length of what was kept.
  EXPECT_EQ(80u, current.GetLength("Surname"));
  EXPECT_EQ(std::string(50, 'd'), current.Phone1Desc);  // 50 characters come back whole
  EXPECT_EQ(DBSTATUS_S_OK, current.GetStatus("Phone1Desc"));

  // Only Status is edited. Surname's field holds 50 letters of the 80, and writing it back would
  // lose the rest.
  current.SetText("Status", "Called");
  current.m_bChanged = true;
  ASSERT_TRUE(current.Save());
  EXPECT_EQ(longName + "|Called\n", Dump("SELECT Surname, Status FROM CurrentDay"));
}


// A number column holds whatever was stored in it: the record reads each as the C library
// reads the text (digits after a sign or blanks, up to the first other character, cut to
// 32 bits), and a Save that leaves the field as read writes nothing.
TEST_F(TableObjectTest, StoredNumbersReadAsTheirTextSays) {
  // 4294967303 is 2^32 + 7, so its low 32 bits give 7. "0x10" stops at the x and gives 0, and
  // 1.23456789012346e+20 stops at the point and gives 1.
  const struct {
    const char* stored;
    int32_t read;
  } cases[] = {{"7", 7},       {"-3", -3},     {"+4", 4},          {"12abc", 12},
               {"-", 0},       {"abc", 0},     {"4294967303", 7},  {"-2147483648", INT32_MIN},
               {"007", 7},     {"0x10", 0},
               // stored as the real 1.23456789012346e+20
               {"123456789012345678901", 1}};
  // Builds ('0', CAST('7' AS TEXT)),('1', CAST('-3' AS TEXT)) and so on. The column's INTEGER type
  // makes SQLite turn text that looks like a number into one, while a text such as 12abc stays as
  // it is.
  std::string values;
  for (size_t i = 0; i < std::size(cases); ++i)
    values += (i > 0 ? ",('" : "('") + std::to_string(i) + "', CAST('" + cases[i].stored +
              "' AS TEXT))";
  ASSERT_TRUE(env.Exec("PV_DATA_P.db", "INSERT INTO CurrentDay (RecID, CallID) VALUES " + values));
  // Taken from the database after that conversion, so the last check compares stored values with
  // stored values, not with the texts above.
  const std::string stored = Dump("SELECT CallID FROM CurrentDay ORDER BY DOSRecID");
  current.m_strOrderBy = "DOSRecID";
  ASSERT_EQ(S_OK, current.OpenTable(nullptr, "PV_DATA_P"));
  for (const auto& c : cases) {
    ASSERT_FALSE(current.m_bEOF) << c.stored;
    EXPECT_EQ(c.read, current.CallID) << c.stored;
    // The mark forces Save to compare the fields. A wrong comparison would store 12 over 12abc,
    // which the final dump would show.
    current.m_bChanged = true;
    EXPECT_TRUE(current.Save()) << c.stored;
    current.MoveNext();
  }
  EXPECT_EQ(stored, Dump("SELECT CallID FROM CurrentDay ORDER BY DOSRecID"));
}

// A read narrowed to some columns leaves the others NULL in the record, and a Save of the
// row then writes only what was edited: the unread columns keep what is stored. The next
// read is whole again.
TEST_F(TableObjectTest, ANarrowedReadLeavesTheUnreadColumnsAsStored) {
  AddPupils();
  current.m_strOrderBy = "DOSRecID";
  // Has to come before OpenTable, whose read it narrows. Ordinals are looked up by name, so the
  // test does not depend on the order of columns.
  current.ReadOnlyOnce({current.ColumnOrdinal("Surname"), current.ColumnOrdinal("Status")});
  ASSERT_EQ(S_OK, current.OpenTable(nullptr, "PV_DATA_P"));
  EXPECT_STREQ("Zed", current.Surname);
  EXPECT_STREQ("Ready to call", current.Status);
  EXPECT_TRUE(current.IsNull("Forename"));
  EXPECT_TRUE(current.IsNull("CallID"));
  // The key is available although it was not asked for; Save needs it for its WHERE clause.
  EXPECT_EQ("1", current.CurrentKey());
  current.SetText("Status", "Called");
  // Forename was not read and shows as NULL, but setting it is still an edit: "Amy" becomes "Ann",
  // while the unread CallID keeps its 0.
  current.SetText("Forename", "Ann");
  current.m_bChanged = true;
  ASSERT_TRUE(current.Save());
  EXPECT_EQ("123|Zed|Ann|Called|5|0\n124|Abel|Ben|Called|5|77\n123|Moss|<null>|<null>|5|<null>\n",
            Dump("SELECT RecID, Surname, Forename, Status, SchoolID, CallID FROM CurrentDay "
                 "ORDER BY DOSRecID"));
  ASSERT_TRUE(current.Requery());
  current.MoveNext();
  EXPECT_STREQ("Ben", current.Forename);
  EXPECT_EQ(77, current.CallID);
}

// A text longer than the buffer a row is read into comes through another way: each such
// value stays its own row's, whole, beside short ones and NULLs, and is saved untouched.
TEST_F(TableObjectTest, TextsLongerThanTheReadBufferStayWithTheirRows) {
  // The closing "end" shows that the tail of the long text arrives, not just its length. The NULL
  // row between the two long ones would show a value left over from the row before.
  const std::string first(700, 'x'), second = std::string(2000, 'y') + "end";
  ASSERT_TRUE(env.Exec("PV_DATA_P.db",
                       "INSERT INTO CurrentDay (RecID, Surname, TextMessage, Status) VALUES "
                       "('1', 'Ash', '" + first + "', 'Ready'), ('2', 'Birch', NULL, NULL), "
                       "('3', 'Cole', '" + second + "', 'Called')"));
  current.m_strOrderBy = "RecID";
  ASSERT_EQ(S_OK, current.OpenTable(nullptr, "PV_DATA_P"));
  const struct {
    const char* surname;
    size_t length;
    const char* status;
  } rows[] = {{"Ash", first.size(), "Ready"}, {"Birch", 0, ""}, {"Cole", second.size(), "Called"}};
  for (const auto& row : rows) {
    ASSERT_FALSE(current.m_bEOF) << row.surname;
    EXPECT_STREQ(row.surname, current.Surname);
    EXPECT_EQ(row.length, current.GetLength("TextMessage")) << row.surname;
    EXPECT_EQ(row.length == 0, current.IsNull("TextMessage")) << row.surname;
    EXPECT_STREQ(row.status, current.Status) << row.surname;
    // Birch's NULL Status reads as an empty string, so it is saved as "!". The Save happens in
    // mid-read, and the cursor must still move on to the next row.
    current.SetText("Status", std::string(row.status) + "!");
    current.m_bChanged = true;
    EXPECT_TRUE(current.Save()) << row.surname;
    current.MoveNext();
  }
  EXPECT_EQ(first + "|Ready!\n<null>|!\n" + second + "|Called!\n",
            Dump("SELECT TextMessage, Status FROM CurrentDay ORDER BY RecID"));
}
TEST_F(TableObjectTest, OpenFailuresMapForStartUp) {
  struct Case {
    const char* ddl;
    const char* dsn;
    HRESULT expected;
  };
  // A missing table, a missing column and a data source that cannot be opened each give their own
  // code. "SELECT 1" changes nothing, so the last case fails through its name alone.
  const Case cases[] = {
      {"DROP TABLE CurrentDay", "PV_DATA_P", DB_E_NOTABLE},
      {"ALTER TABLE CurrentDay DROP COLUMN MinsLate", "PV_DATA_P", DB_E_PARAMNOTOPTIONAL},
      {"SELECT 1", "NO_SUCH_DSN", E_FAIL},
  };
  for (const Case& c : cases) {
    OdbcTestEnv local;
    // kCurrentDay ends with a semicolon, so the case's statement can be appended and runs after
    // the table exists.
    ASSERT_TRUE(local.MakeDatabase("PV_DATA_P", "db.db", kCurrentDay + c.ddl));
    CCurrentDayTable table;
    EXPECT_EQ(c.expected, table.OpenTable(nullptr, c.dsn)) << c.ddl;
    EXPECT_EQ(c.expected, table.m_hr);
    if (c.expected == E_FAIL) {
      EXPECT_EQ(nullptr, table.m_pSession);
    }
    EXPECT_EQ(E_FAIL, CCurrentDayTable().ExecuteSQL("DELETE * FROM CurrentDay"));  // no session
  }
}

TEST_F(TableObjectTest, OtherTablesShareTheCurrentDaySession) {
  // The dates are stored in three forms: day first with slashes, year first, and year first with a
  // time. The checks below expect each to be read into the right parts.
  ASSERT_TRUE(env.Exec("PV_DATA_P.db",
                       "INSERT INTO PreviousDay (RecID, Surname, [Date], Response2) VALUES ('1', "
                       "'Old', '16/12/2026', NULL);"
                       "INSERT INTO ReportWizard (RecID, DateFrom, DateTo, CountTruants) VALUES "
                       "('2', '2026-12-01', '2026-12-17 09:30:00', 4);"
                       "INSERT INTO [Date] VALUES ('2026-12-17');"));
  // The end-of-rows result still leaves an open session, which is all the other tables need from
  // current.
  ASSERT_EQ(DB_S_ENDOFROWSET, current.OpenTable(nullptr, ""));
  CPreviousDayTable previous;
  CReportWizardTable report;
  CDateTable date;
  // With a session passed in, the data source name has no effect, even one that does not exist.
  EXPECT_EQ(S_OK, previous.OpenTable(current.m_pSession, "ignored"));
  EXPECT_EQ(S_OK, report.OpenTable(current.m_pSession, ""));
  EXPECT_EQ(S_OK, date.OpenTable(current.m_pSession, ""));
  EXPECT_EQ(current.m_pSession, previous.m_pSession);
  EXPECT_FALSE(previous.m_bOwnSession);
  EXPECT_EQ("SELECT [Date] FROM [Date]", date.CommandText());
  EXPECT_NE(std::string::npos, previous.FixedSelect().find(
                                   "[House], [Date], [Language], [Block6] FROM [PreviousDay]"));

  EXPECT_EQ(2026, previous.Date.year);
  EXPECT_EQ(12, previous.Date.month);
  EXPECT_EQ(16, previous.Date.day);
  EXPECT_EQ(1, report.DateFrom.day);
  EXPECT_EQ(9, report.DateTo.hour);
  EXPECT_EQ(4, report.CountTruants);
  EXPECT_EQ(17, date.Date.day);

  // Save by row id writes the row back; an untouched date keeps its stored text.
  previous.SetText("Status", "Done");
  previous.m_bChanged = true;
  EXPECT_TRUE(previous.Save());
  EXPECT_EQ("Done|16/12/2026|<null>\n", Dump("SELECT Status, [Date], Response2 FROM PreviousDay"));
  // A date part is set directly, without a setter, and Save has to notice it. DateTo is written
  // out again with its time, while the untouched DateFrom keeps its short form without one.
  report.DateTo.day = 18;
  report.m_bChanged = true;
  EXPECT_TRUE(report.Save());
  EXPECT_EQ("2026-12-01|2026-12-18 09:30:00\n", Dump("SELECT DateFrom, DateTo FROM ReportWizard"));

  // Filters on the shared objects: no match sets the end flag, bad SQL fails.
  previous.m_strWhere = "RecID = 'x'";
  EXPECT_TRUE(previous.Requery());
  EXPECT_TRUE(previous.m_bEOF);
  // SQLite itself does not accept DELETE *, so S_OK means the statement was translated on its way
  // to the database.
  EXPECT_EQ(S_OK, previous.ExecuteSQL("DELETE * FROM [PreviousDay]"));

  // Closing a borrower leaves the shared session open for the rest. Closing its owner ends it and
  // clears the pointer.
  previous.Close();
  EXPECT_TRUE(current.m_pSession->IsOpen());
  EXPECT_EQ(S_OK, current.ExecuteSQL("DELETE * FROM [ReportWizard]"));
  current.Close();
  EXPECT_EQ(nullptr, current.m_pSession);
}

TEST_F(TableObjectTest, CmisDatabaseOpensItsDataSource) {
  ASSERT_TRUE(
      env.MakeDatabase("PV_CMIS", "cmis.db",
                       "CREATE TABLE ATTCALENDAR (SetId TEXT, CDate DATETIME, DayEnd INTEGER);"));
  CCMISDatabase cmis;
  // Before Open there is no session, and the call has to report that as a failure code.
  EXPECT_EQ(E_FAIL, cmis.ExecuteSQL("SELECT 1"));
  ASSERT_EQ(S_OK, cmis.Open(nullptr, "user", "secret"));
  EXPECT_TRUE(cmis.m_bOwnSession);
  // SQLite has no such statement, so it must be dealt with before it gets there for this to
  // succeed.
  EXPECT_EQ(S_OK, cmis.ExecuteSQL("SET LANGUAGE british"));
  // The date between # signs is read month first, so 3/5/2024 is stored as 2024-03-05, the fifth
  // of March, even after the language was set to british.
  EXPECT_EQ(S_OK, cmis.ExecuteSQL("INSERT INTO ATTCALENDAR VALUES ('7', #3/5/2024#, 3)"));
  EXPECT_EQ("7|2024-03-05|3\n", env.Dump("cmis.db", "SELECT * FROM ATTCALENDAR"));
  EXPECT_EQ(DB_E_NOTABLE, cmis.ExecuteSQL("DELETE * FROM Missing"));
  cmis.CloseDataSource();
  EXPECT_EQ(nullptr, cmis.m_pSession);
}

}  // namespace

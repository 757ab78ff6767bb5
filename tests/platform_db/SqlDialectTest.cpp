#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "platform/SqlDialect.h"

TEST(SqlDialect, RewritesAccessFormsAndLeavesLiteralsAlone) {
  struct Case {
    const char* access;
    const char* sqlite;
  };
  const Case cases[] = {
      {"DELETE * FROM [CMISRelations]", "DELETE FROM [CMISRelations]"},
      {"delete   *  from Temp2 WHERE x = 1", "DELETE FROM Temp2 WHERE x = 1"},
      {"SELECT TOP 20 * FROM CurrentDay WHERE SchoolID = 5",
       "SELECT * FROM CurrentDay WHERE SchoolID = 5 LIMIT 20"},
      {"SELECT TOP 1 recnum from [ATTDETAIL] WHERE stuid = 'a' ORDER BY recnum DESC;",
       "SELECT recnum from [ATTDETAIL] WHERE stuid = 'a' ORDER BY recnum DESC LIMIT 1"},
      {"SELECT [DayEnd] FROM [ATTCALENDAR] WHERE SetId ='7' AND [CDate] = #3/5/2024#",
       "SELECT [DayEnd] FROM [ATTCALENDAR] WHERE SetId ='7' AND julianday([CDate]) = "
       "julianday('2024-03-05')"},
      {"SELECT a FROM t WHERE d<>#3/5/2024# OR c.[d] >= #3/5/2024 8:30# OR d<#1/2/2020#",
       "SELECT a FROM t WHERE julianday(d) <> julianday('2024-03-05') OR julianday(c.[d]) >= "
       "julianday('2024-03-05 08:30:00') OR julianday(d) < julianday('2020-01-02')"},
      {"SELECT a FROM t WHERE [D] > #3/5/2024# AND #3/5/2024#<=[D] AND e NOT BETWEEN #1/1/2024# "
       "AND #12/31/2024 23:59:59#",
       "SELECT a FROM t WHERE julianday([D]) > julianday('2024-03-05') AND "
       "julianday('2024-03-05') <= julianday([D]) AND julianday(e) NOT BETWEEN "
       "julianday('2024-01-01') AND julianday('2024-12-31 23:59:59')"},
      {"UPDATE [ATTDETAIL] SET [CDate] = #3/5/2024#, x = (SELECT 1 WHERE y = #3/5/2024#) WHERE "
       "[CDate] = #3/4/2024#",
       "UPDATE [ATTDETAIL] SET [CDate] = '2024-03-05', x = (SELECT 1 WHERE julianday(y) = "
       "julianday('2024-03-05')) WHERE julianday([CDate]) = julianday('2024-03-04')"},
      {"INSERT INTO t (d) VALUES (#12/31/2023 14:05#)",
       "INSERT INTO t (d) VALUES ('2023-12-31 14:05:00')"},
      {"UPDATE [CurrentDay] SET [CallID]=0 WHERE Left(Status,6)='READY '",
       "UPDATE [CurrentDay] SET [CallID]=0 WHERE (substr(Status,1,6) COLLATE NOCASE)='READY '"},
      {"SELECT x FROM t WHERE LEFT( Mid(a, 2), (3) ) = 'x'",
       "SELECT x FROM t WHERE (substr(Mid(a, 2),1,(3)) COLLATE NOCASE) = 'x'"},
      {"SELECT [RecID],[Language] FROM [CurrentDay] WHERE LEN([LastAbsent])IS NULL ",
       "SELECT [RecID],[Language] FROM [CurrentDay] WHERE length([LastAbsent])IS NULL "},
      {"SELECT LENGTH(a), Lens FROM t", "SELECT LENGTH(a), Lens FROM t"},
      {"SELECT a FROM t WHERE b = '\x01' AND c\x02 = 1",
       "SELECT a FROM t WHERE b = '\x01' AND c\x02 = 1"},
      {"DELETE FROM UpdateCall WHERE DateDiff('d', dateexpected, Now()) > 14",
       "DELETE FROM UpdateCall WHERE CAST((julianday(date((CASE WHEN datetime('now','localtime') "
       "LIKE "
       "'__/__/____%' THEN "
       "substr(datetime('now','localtime'),7,4)||'-'||substr(datetime('now','localtime'),4,2)"
       "||'-'||substr(datetime('now','localtime'),1,2)||substr(datetime('now','localtime'),11) "
       "ELSE "
       "datetime('now','localtime') END))) - julianday(date((CASE WHEN dateexpected LIKE "
       "'__/__/____%' THEN "
       "substr(dateexpected,7,4)||'-'||substr(dateexpected,4,2)||'-'||substr(dateexpected,1,2)||"
       "substr(dateexpected,11) ELSE dateexpected END)))) AS INTEGER) > 14"},
      {"SET LANGUAGE british", ""},
      {"set\tlanguage british;SELECT 1", "SELECT 1"},
      // Columns whose names hold a rewrite's word are no call for it.
      {"UPDATE [CurrentDay] SET [Language] = 2, StopTop = 1 WHERE Language = 1",
       "UPDATE [CurrentDay] SET [Language] = 2, StopTop = 1 WHERE Language = 1"},
      {"SELECT DISTINCT TOP 3 Surname FROM Temp2", "SELECT DISTINCT Surname FROM Temp2 LIMIT 3"},
      {"  select\ttop 7\n[Forename] FROM Temp2", "  select\t[Forename] FROM Temp2 LIMIT 7"},
      // No number, or none standing apart: no limit to give.
      {"SELECT TOP [Forename] FROM Temp2", "SELECT TOP [Forename] FROM Temp2"},
      {"SELECT TOP 5[Forename] FROM Temp2", "SELECT TOP 5[Forename] FROM Temp2"},
      {"SELECT [a] FROM (SELECT TOP 2 [a] FROM t)", "SELECT [a] FROM (SELECT TOP 2 [a] FROM t)"},
      {"SET LANGUAGE british SELECT [DayEnd] FROM P", "SELECT [DayEnd] FROM P"},
      {"ALTER TABLE CurrentDay ALTER COLUMN TextMessage TEXT(255)", ""},
      {"ALTER TABLE CurrentDay ADD COLUMN LastAbsent TEXT(25)",
       "ALTER TABLE CurrentDay ADD COLUMN LastAbsent TEXT COLLATE NOCASE"},
      {"ALTER TABLE Temp2 ADD COLUMN Parent2Block YESNO",
       "ALTER TABLE Temp2 ADD COLUMN Parent2Block INTEGER"},
      {"CREATE INDEX idxRelCode ON CMISRelations (RelCode) WITH PRIMARY",
       "CREATE UNIQUE INDEX idxRelCode ON CMISRelations (RelCode)"},
      {"CREATE INDEX idxRecID ON SEEMISParent (RecID)",
       "CREATE INDEX idxRecID ON SEEMISParent (RecID)"},
      {"CREATE TABLE Languages (LanguageID LONG PRIMARY KEY, Description TEXT(50), Notes MEMO, "
       "Flag BYTE, Size SINGLE, Cost CURRENCY, At DATETIME, Small SHORT, Big DOUBLE)",
       "CREATE TABLE Languages (LanguageID INTEGER PRIMARY KEY, Description TEXT COLLATE NOCASE, "
       "Notes TEXT COLLATE NOCASE, Flag INTEGER, Size REAL, Cost NUMERIC, At DATETIME, Small "
       "INTEGER, "
       "Big REAL)"},
      {"CREATE TABLE T (ID COUNTER, Name TEXT(10))",
       "CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT COLLATE NOCASE)"},
      // Quoted texts and bracketed names are never rewritten.
      {"INSERT INTO t (a) VALUES ('DELETE * FROM x #1/2/2020# Left(a,2) LEN(b) SET LANGUAGE "
       "british')",
       "INSERT INTO t (a) VALUES ('DELETE * FROM x #1/2/2020# Left(a,2) LEN(b) SET LANGUAGE "
       "british')"},
      {"SELECT 'it''s #1/2/2020#', [Left] FROM t WHERE a = 'LEN(x)'",
       "SELECT 'it''s #1/2/2020#', [Left] FROM t WHERE a = 'LEN(x)'"},
      {"CREATE TABLE [Long] ([Text] TEXT(5))", "CREATE TABLE [Long] ([Text] TEXT COLLATE NOCASE)"},
      {"SELECT COUNT (*) FROM [PreviousDay] WHERE [SchoolID] = 5",
       "SELECT COUNT (*) FROM [PreviousDay] WHERE [SchoolID] = 5"},
      // Each rewrite found with none of the others' words in the statement.
      {"SELECT DateDiff('d', a, b) FROM t",
       "SELECT CAST((julianday(date((CASE WHEN b LIKE '__/__/____%' THEN "
       "substr(b,7,4)||'-'||substr(b,4,2)||'-'||substr(b,1,2)||substr(b,11) ELSE b END))) - "
       "julianday(date((CASE WHEN a LIKE '__/__/____%' THEN "
       "substr(a,7,4)||'-'||substr(a,4,2)||'-'||substr(a,1,2)||substr(a,11) ELSE a END)))) AS "
       "INTEGER) FROM t"},
      {"SELECT a FROM t WHERE b < Now()", "SELECT a FROM t WHERE b < datetime('now','localtime')"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.sqlite, SqlDialect::Rewrite(c.access)) << c.access;
}

// A date literal compared with a column stored in each form a database keeps dates in: the
// day's midnight equals the literal in every form, a time of day later in the day does not.
TEST(SqlDialect, DateLiteralsCompareWithEveryStoredFormOfTheDay) {
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db));
  const char* const stored[] = {
      "2026-12-18",          "2026-12-18 00:00:00", "2026-12-18 00:00:00.000",
      "2026-12-18T00:00:00", "2026-12-18 13:15:00", "2026-12-17 23:59:59",
      "2026-12-19T00:00:00"};
  struct Case {
    const char* where;
    const char* matches;  // the stored values that match, in the order above
  };
  const Case cases[] = {
      {"[CDate] = #12/18/2026#",
       "2026-12-18|2026-12-18 00:00:00|2026-12-18 00:00:00.000|2026-12-18T00:00:00"},
      {"[CDate] <> #12/18/2026#", "2026-12-18 13:15:00|2026-12-17 23:59:59|2026-12-19T00:00:00"},
      {"[CDate] < #12/18/2026#", "2026-12-17 23:59:59"},
      {"[CDate] <= #12/18/2026#",
       "2026-12-18|2026-12-18 00:00:00|2026-12-18 00:00:00.000|2026-12-18T00:00:00|2026-12-17 "
       "23:59:59"},
      {"[CDate] > #12/18/2026#", "2026-12-18 13:15:00|2026-12-19T00:00:00"},
      {"[CDate] >= #12/18/2026 13:15#", "2026-12-18 13:15:00|2026-12-19T00:00:00"},
      {"[CDate] = #12/18/2026 13:15:00#", "2026-12-18 13:15:00"},
      {"#12/19/2026# = t.CDate", "2026-12-19T00:00:00"},
      {"[CDate] BETWEEN #12/18/2026 00:00:01# AND #12/19/2026#",
       "2026-12-18 13:15:00|2026-12-19T00:00:00"},
  };
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "CREATE TABLE t (n INTEGER, CDate DATETIME)", nullptr,
                                    nullptr, nullptr));
  int n = 0;
  for (const char* value : stored)
    ASSERT_EQ(
        SQLITE_OK,
        sqlite3_exec(db,
                     ("INSERT INTO t VALUES (" + std::to_string(n++) + ",'" + value + "')").c_str(),
                     nullptr, nullptr, nullptr));
  for (const Case& c : cases) {
    const std::string sql =
        SqlDialect::Rewrite(std::string("SELECT CDate FROM t WHERE ") + c.where + " ORDER BY n");
    std::string got;
    char* error = nullptr;
    sqlite3_exec(
        db, sql.c_str(),
        [](void* out, int, char** values, char**) {
          auto& text = *static_cast<std::string*>(out);
          text += (text.empty() ? "" : "|") + std::string(values[0]);
          return 0;
        },
        &got, &error);
    EXPECT_EQ(nullptr, error) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
    EXPECT_EQ(c.matches, got) << c.where;
  }
  sqlite3_close(db);
}

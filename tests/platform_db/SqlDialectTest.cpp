#include <gtest/gtest.h>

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
       "SELECT [DayEnd] FROM [ATTCALENDAR] WHERE SetId ='7' AND [CDate] = '2024-03-05'"},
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
  };
  for (const Case& c : cases) EXPECT_EQ(c.sqlite, SqlDialect::Rewrite(c.access)) << c.access;
}

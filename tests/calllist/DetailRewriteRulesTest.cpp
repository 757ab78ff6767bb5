#include <gtest/gtest.h>

#include "calllist/DetailRewriteRules.h"

using namespace calllist;

namespace {

struct FakeUpdater : RewriteUpdater {
  std::vector<RewriteStatement> run;
  std::vector<bool> results;  // per call; true once they run out

  bool RunUpdate(const RewriteStatement& statement) override {
    const bool ok = run.size() < results.size() ? results[run.size()] : true;
    run.push_back(statement);
    return ok;
  }
};

}  // namespace

TEST(ParseDetailRewriteLine, SplitsFields) {
  struct Case {
    const char* what;
    std::string line;
    int fields;
    std::string kind, recId, column, from, to;
  };
  const Case cases[] = {
      {"plain", "2,123,ContactTitle,Mr,Mister", 5, "2", "123", "ContactTitle", "Mr", "Mister"},
      {"comma after the last field", "2,123,ContactTitle,Mr,Mister,", 5, "2", "123", "ContactTitle",
       "Mr", "Mister"},
      {"blanks kept in front, cut behind", "   2 , 123 , ContactTitle ,Mr  ,  Mister  ", 5, "2",
       " 123", " ContactTitle", "Mr", "  Mister"},
      {"fields after the fifth ignored", "1,a,b,c,d,e,f", 5, "1", "a", "b", "c", "d"},
      {"no comma: kind only", "just a line", 1, "just a line", "", "", "", ""},
      {"missing fields empty", "2,123,Forename", 3, "2", "123", "Forename", "", ""},
      {"empty replacement given", "2,123,Forename,Bob,", 5, "2", "123", "Forename", "Bob", ""},
      {"blank line", "   ", 0, "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    DetailRewriteRule rule;
    EXPECT_EQ(ParseDetailRewriteLine(c.line, rule), c.fields) << c.what;
    EXPECT_EQ(rule.Kind, c.kind) << c.what;
    EXPECT_EQ(RuleRecID(rule), c.recId) << c.what;
    EXPECT_EQ(rule.Column, c.column) << c.what;
    EXPECT_EQ(rule.From, c.from) << c.what;
    EXPECT_EQ(rule.To, c.to) << c.what;
  }
}

TEST(BuildRewriteStatement, OnlyKnownColumnsReachTheSql) {
  struct Case {
    RewriteTable table;
    std::string column;
    std::string sql;  // empty: refused
  };
  const Case cases[] = {
      {RewriteTable::CurrentDay, "ContactTitle",
       "UPDATE [CurrentDay] SET [ContactTitle] = ? WHERE [RecID] = ? AND [ContactTitle] = ?"},
      {RewriteTable::CurrentDay, "contacttitle2",
       "UPDATE [CurrentDay] SET [ContactTitle2] = ? WHERE [RecID] = ? AND [ContactTitle2] = ?"},
      {RewriteTable::Temp2, "Forename",
       "UPDATE [Temp2] SET [Forename] = ? WHERE [RecID] = ? AND [Forename] = ?"},
      {RewriteTable::Temp2, "ContactTitle", ""},
      {RewriteTable::CurrentDay, "Relationship12", ""},
      {RewriteTable::CurrentDay, "DOSRecID", ""},
      {RewriteTable::Temp2, "Forename] = 'x' --", ""},
      {RewriteTable::CurrentDay, "Forename; DROP TABLE Temp2", ""},
      {RewriteTable::CurrentDay, "", ""},
  };
  for (const Case& c : cases) {
    const RewriteStatement st = BuildRewriteStatement(c.table, c.column, "R1", "Mr", "Mister");
    EXPECT_EQ(st.Valid, !c.sql.empty()) << c.column;
    EXPECT_EQ(st.Sql, c.sql) << c.column;
    if (st.Valid) {
      EXPECT_EQ(st.Params, (std::vector<std::string>{"Mister", "R1", "Mr"})) << c.column;
    } else {
      EXPECT_FALSE(st.Reason.empty()) << c.column;
    }
  }
  const RewriteStatement st =
      BuildRewriteStatement(RewriteTable::Temp2, "Surname", "R1", "O'Neil", "x");
  EXPECT_EQ(st.Text,
            "UPDATE [Temp2] SET [Surname] = 'x' WHERE [RecID] = 'R1' AND [Surname] = 'O'Neil'");
}

TEST(ReadLDetailRewriteINI, NoFileOrEmptyFile) {
  for (bool found : {false, true}) {
    DetailRewriteTable table;
    table[0].Kind = "2";
    FakeUpdater updater;
    RuleLog log;
    ReadLDetailRewriteINI(found, "", table, updater, log);
    EXPECT_EQ(log, RuleLog{"No rewrite file found"});
    EXPECT_TRUE(updater.run.empty());
    ApplyDetailRewriteRules(DetailRewriteTable(), updater, log);
    EXPECT_TRUE(updater.run.empty());
  }
}

TEST(ReadLDetailRewriteINI, ReadsRulesAndAppliesKindOne) {
  const std::string file =
      "1,R1,Forename,Jon,John\r\n"
      "\r\n"
      "2,R2,ContactTitle,Mrs,Ms,\r\n"
      "3,R3,Surname,A,B\r\n"
      "1,R4,Surname,Smith\r\n"
      "1,R5,NoSuchColumn,a,b";
  DetailRewriteTable table;
  table[7].Kind = "stale";
  FakeUpdater updater;
  RuleLog log;
  ReadLDetailRewriteINI(true, file, table, updater, log);

  EXPECT_EQ(table[0].Kind, "1");
  EXPECT_EQ(table[1].Kind, "2");
  EXPECT_EQ(RuleRecID(table[1]), "R2");
  EXPECT_EQ(table[1].To, "Ms");
  EXPECT_EQ(table[2].Kind, "3");
  EXPECT_EQ(table[3].Column, "NoSuchColumn") << "the short rule for R4 is not kept";
  EXPECT_EQ(table[4].Kind, "");
  EXPECT_EQ(table[7].Kind, "") << "the table is emptied first";

  ASSERT_EQ(updater.run.size(), 1u);
  EXPECT_EQ(updater.run[0].Sql,
            "UPDATE [Temp2] SET [Forename] = ? WHERE [RecID] = ? AND [Forename] = ?");
  EXPECT_EQ(updater.run[0].Params, (std::vector<std::string>{"John", "R1", "Jon"}));

  const RuleLog expected = {
      "**** Detail Rewrite data ****",
      "1 R1 Forename Jon John",
      "Changing Forename From: Jon To: John For R1",
      "2 R2 ContactTitle Mrs Ms",
      "3 R3 Surname A B",
      "1 R4 Surname Smith ",
      "Detail rewrite rule ignored, it has fewer than five fields: 1,R4,Surname,Smith",
      "1 R5 NoSuchColumn a b",
      "Changing NoSuchColumn From: a To: b For R5",
      "Failed to update in RewriteData \"NoSuchColumn\" is not a column of Temp2",
      "**** Detail Rewrite data****",
  };
  EXPECT_EQ(log, expected);
}

TEST(ReadLDetailRewriteINI, FailedUpdateIsLoggedAndReadingGoesOn) {
  FakeUpdater updater;
  updater.results = {false};
  DetailRewriteTable table;
  RuleLog log;
  ReadLDetailRewriteINI(true, "1,R1,Forename,a,b\n1,R2,Surname,c,d\n", table, updater, log);
  EXPECT_EQ(updater.run.size(), 2u);
  EXPECT_EQ(log[3], "Failed to update in RewriteData ");
  EXPECT_EQ(table[1].Column, "Surname");
}

TEST(ReadLDetailRewriteINI, KeepsAtMostFiftyRules) {
  std::string file;
  for (int i = 0; i < 55; ++i) file += "3,R" + std::to_string(i) + ",Forename,a,b\r\n";
  DetailRewriteTable table;
  FakeUpdater updater;
  RuleLog log;
  ReadLDetailRewriteINI(true, file, table, updater, log);
  EXPECT_EQ(RuleRecID(table[49]), "R49");
  EXPECT_EQ(log[log.size() - 2],
            "Only the first 50 detail rewrite rules are used; the rest are ignored");
  EXPECT_EQ(log.back(), "**** Detail Rewrite data****");
}

TEST(ApplyDetailRewriteRules, RewritesBothContactsUntilEmptyKind) {
  DetailRewriteTable table;
  RuleLog parseLog;
  FakeUpdater reader;
  // Kind 1 rewrote the pupil list when the file was read; it never reaches the call list.
  ReadLDetailRewriteINI(true,
                        "1,R0,ContactTitle,Mr,Dr\r\n"
                        "2,R1,ContactTitle,Mrs,Ms\r\n"
                        "3,R2,ContactTitle,A,B\r\n"
                        "2,R3,Relationship1,Mum,Mother\r\n"
                        "2,R4,Bogus,a,b\r\n"
                        ",R5,ContactTitle,a,b\r\n"
                        "2,R6,ContactTitle,c,d\r\n",
                        table, reader, parseLog);
  FakeUpdater updater;
  RuleLog log;
  ApplyDetailRewriteRules(table, updater, log);
  ASSERT_EQ(updater.run.size(), 3u);
  EXPECT_EQ(updater.run[0].Sql,
            "UPDATE [CurrentDay] SET [ContactTitle] = ? WHERE [RecID] = ? AND [ContactTitle] = ?");
  EXPECT_EQ(
      updater.run[1].Sql,
      "UPDATE [CurrentDay] SET [ContactTitle2] = ? WHERE [RecID] = ? AND [ContactTitle2] = ?");
  EXPECT_EQ(
      updater.run[2].Sql,
      "UPDATE [CurrentDay] SET [Relationship1] = ? WHERE [RecID] = ? AND [Relationship1] = ?");
  const RuleLog expected = {
      "Attempting to change ContactTitle From: Mrs To: Ms For R1",
      "Attempting to change Relationship1 From: Mum To: Mother For R3",
      "Failed to update in RewriteData-P2 \"Relationship12\" is not a column of CurrentDay",
      "Attempting to change Bogus From: a To: b For R4",
      "Failed to update in RewriteData-P1 \"Bogus\" is not a column of CurrentDay",
  };
  EXPECT_EQ(log, expected);
}

TEST(RewriteDataCurrentDay, FirstFailureStopsSecondUpdate) {
  FakeUpdater updater;
  updater.results = {false};
  RuleLog log;
  RewriteDataCurrentDay("ContactLastName", "R1", "Smyth", "Smith", updater, log);
  ASSERT_EQ(updater.run.size(), 1u);
  EXPECT_EQ(
      log.back(),
      "Failed to update in RewriteData-P1 UPDATE [CurrentDay] SET [ContactLastName] = 'Smith' "
      "WHERE [RecID] = 'R1' AND [ContactLastName] = 'Smyth'");

  updater = FakeUpdater();
  updater.results = {true, false};
  log.clear();
  RewriteDataCurrentDay("ContactLastName", "R1", "Smyth", "Smith", updater, log);
  ASSERT_EQ(updater.run.size(), 2u);
  EXPECT_EQ(
      log.back(),
      "Failed to update in RewriteData-P2 UPDATE [CurrentDay] SET [ContactLastName2] = 'Smith' "
      "WHERE [RecID] = 'R1' AND [ContactLastName2] = 'Smyth'");
}

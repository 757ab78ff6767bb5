/*
 * Runs detail rewrite rules, given as the text of a rule file, against a real database and checks
 * which rows change and what is logged. A rule line holds a kind, a pupil's RecID, a column, the
 * old value and the new one; kind 1 changes Temp2 and kind 2 CurrentDay. The rules are read and
 * then applied through one updater bound to school 5, and all messages end up in one log that the
 * tests search.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calllist/DbRewriteUpdater.h"
#include "calllist/DetailRewriteRules.h"
#include "tests/calllist_db/CallListDb.h"

namespace {

using calllist::DbRewriteUpdater;
using calllist::DetailRewriteTable;
using calllist::RuleLog;

class RewriteDbTest : public CallListDb {
 protected:
  // P1 is stored under school 5 and again under school 9, so a rule that ignored the school would
  // show. Open comes last and is required: ReadAndApply dereferences the session it creates.
  void SetUp() override {
    CallListDb::SetUp();
    if (HasFatalFailure()) return;
    Exec(
        "INSERT INTO Temp2 (RecID, Surname, Forename) VALUES ('P1', 'Smith', 'Al'),"
        " ('P2', 'Smith', 'Bo');"
        "INSERT INTO CurrentDay (RecID, SchoolID, CallID, ContactTitle, ContactTitle2,"
        " Relationship1, Relationship2, ContactLastName, ContactLastName2, Email) VALUES"
        " ('P1', 5, 0, 'Mrs', 'Mrs', 'Mum', 'Mum', 'O Neill', 'Smith', 'a@b.c'),"
        " ('P2', 5, 0, 'Mrs', 'Mr', 'Mum', 'Dad', 'Jones', 'Jones', NULL),"
        " ('P1', 9, 0, 'Mrs', 'Mrs', 'Mum', 'Mum', 'O Neill', 'Smith', NULL);");
    Open();
  }

  // The updater's callback appends to the same log that the reader and the rule pass receive, so
  // messages of all three stay in one sequence.
  void ReadAndApply(const std::string& fileText) {
    DbRewriteUpdater updater(*table.m_pSession, 5,
                             [this](const std::string& l) { log.push_back(l); });
    calllist::ReadLDetailRewriteINI(true, fileText, rules, updater, log);
    calllist::ApplyDetailRewriteRules(rules, updater, log);
  }

  bool Logged(const std::string& part) const {
    for (const std::string& l : log)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  DetailRewriteTable rules;
  RuleLog log;
};

// RecID cannot fix the order of the rows, as P1 occurs twice; DOSRecID does.
const char kCurrentDayRows[] =
    "SELECT RecID, SchoolID, ContactTitle, ContactTitle2, Relationship1, Relationship2,"
    " ContactLastName, ContactLastName2, Email FROM CurrentDay ORDER BY DOSRecID";

// A kind 2 rule tries the named column and then the same name with '2' added, each only where the
// old value matches. 'mrs' therefore changes both of P1's titles, while ContactLastName2 ('Smith')
// survives the surname rule. For Relationship1 the second name is Relationship12, which fails and
// is logged, yet the first change stands.
TEST_F(RewriteDbTest, RulesChangeExactlyTheRowsAndColumnsTheyName) {
  ReadAndApply(
      "1,P1,Surname,Smith,Smyth\r\n"
      "2,P1,ContactTitle,mrs,Ms\r\n"             // both contacts; the database ignores case
      "2,P2,Relationship1,Mum,Mother\r\n"        // no second column of that name
      "2,P1,ContactLastName,O'Neill,ONeill\r\n"  // the value is cleaned as rows are stored
      "3,P2,Surname,Smith,Never\r\n"
      "2,P2,Email\r\n");
  // P2 is also a Smith and keeps the name: P1's rule is tied to its RecID, and the line of kind 3
  // changes nothing.
  EXPECT_EQ("P1|Smyth\nP2|Smith\n", Dump("SELECT RecID, Surname FROM Temp2 ORDER BY RecID"));
  EXPECT_EQ(
      "P1|5|Ms|Ms|Mum|Mum|ONeill|Smith|a@b.c\n"
      "P2|5|Mrs|Mr|Mother|Dad|Jones|Jones|<null>\n"
      "P1|9|Mrs|Mrs|Mum|Mum|O Neill|Smith|<null>\n",  // another school's pupil
      Dump(kCurrentDayRows));
  EXPECT_TRUE(Logged("Failed to update in RewriteData-P2 \"Relationship12\" is not a column"));
  EXPECT_TRUE(Logged("Detail rewrite rule ignored, it has fewer than five fields: 2,P2,Email"));
  EXPECT_FALSE(Logged("Failed to update in RewriteData-P1"));
}

TEST_F(RewriteDbTest, UnknownOrHostileColumnChangesNothingAndIsLogged) {
  const std::string before = Dump(kCurrentDayRows);
  const std::string temp2 = Dump("SELECT * FROM Temp2");
  struct Case {
    const char* line;
    const char* logged;
  };
  // Failures of kind 2 name the pupil after a dash, those of kind 1 do not. The last case has a
  // valid column, so only the attempt is logged; its RecID must be compared as plain text and
  // match nobody, since a quote that ended the literal would let the OR select other rows.
  const Case cases[] = {
      {"2,P1,Nickname,Mrs,Ms", "Failed to update in RewriteData-P1 \"Nickname\" is not a column"},
      {"2,P1,ContactTitle] = 'x' --,Mrs,Ms", "Failed to update in RewriteData-P1"},
      {"1,P1,Nickname,Smith,Smyth", "Failed to update in RewriteData \"Nickname\" is not a column"},
      {"2,P1' OR '1'='1,ContactTitle,Mrs,Ms", "Attempting to change ContactTitle"},
  };
  for (const Case& c : cases) {
    // Without this a message from an earlier case could satisfy the check of a later one.
    log.clear();
    ReadAndApply(std::string(c.line) + "\r\n");
    EXPECT_TRUE(Logged(c.logged)) << c.line;
    EXPECT_EQ(before, Dump(kCurrentDayRows)) << c.line;
    EXPECT_EQ(temp2, Dump("SELECT * FROM Temp2")) << c.line;
  }
}

// Surname is an ordinary column here, but its table is gone, so the statement itself fails. Both
// the statement's error and the summary line must be logged.
TEST_F(RewriteDbTest, AFailingStatementIsReportedWithTheDriversText) {
  Exec("DROP TABLE Temp2;");
  ReadAndApply("1,P1,Surname,Smith,Smyth\r\n");
  EXPECT_TRUE(Logged("Rewrite statement failed: "));
  EXPECT_TRUE(Logged("Failed to update in RewriteData "));
}

}  // namespace

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/calllist_db/CallListFixture.h"

namespace {

// The document's call-list methods on a document whose local database is a temporary
// data source with the full schema.
class DocCallListTest : public CallListFixture {};

TEST_F(DocCallListTest, ValidateDataRewritesEveryRowAndCountSentCallsCountsTheSchools) {
  Exec(
      "INSERT INTO CurrentDay (RecID, SchoolID, CallID, Session, Status, ContactLastName,"
      " DayPhone) VALUES ('A', 5, 0, 'AM', '', 'Bee', '07700 900001'),"
      " ('B', 5, 12, 'AM', 'Aware ', 'Cee', '07700900002'),"
      " ('C', 9, 13, 'AM', '', NULL, '07700900003'),"
      " ('D', 5, 14, 'AM', 'Ready to Call', 'Dee', NULL);"
      "UPDATE DbBusy SET Busy = 1;");
  Doc().ValidateData();
  EXPECT_EQ(
      "A|Ready to Call|07700900001\nB|Aware |07700900002\n"
      "C|Obtaining parent details|07700900003\nD|UNABLE to Call|NONE\n",
      Dump("SELECT RecID, Status, DayPhone FROM CurrentDay ORDER BY RecID"));
  EXPECT_NE(std::string::npos, DayLog().find("Validating data"));
  EXPECT_EQ(2, Doc().CountSentCalls());  // C belongs to another school
}

TEST_F(DocCallListTest, DetailRewriteFileIsReadAndItsRulesApplied) {
  Exec(
      "INSERT INTO Temp2 (RecID, Surname) VALUES ('A', 'Smith');"
      "INSERT INTO CurrentDay (RecID, SchoolID, ContactTitle, ContactTitle2) VALUES"
      " ('A', 5, 'Mrs', 'Mrs'), ('A', 9, 'Mrs', 'Mrs');");

  // No file: no rules, and applying them changes nothing.
  EXPECT_EQ(0, Doc().ReadLDetailRewriteINI());
  EXPECT_NE(std::string::npos, DayLog().find("No rewrite file found"));

  WriteDriveS("Parvisto/DetailRewrite.INI",
              "1,A,Surname,Smith,Smyth\r\n\r\n2,A,ContactTitle,Mrs,Ms\r\n2,A,Shoe,x,y");
  EXPECT_EQ(3, Doc().ReadLDetailRewriteINI());
  EXPECT_EQ("Smyth\n", Dump("SELECT Surname FROM Temp2"));
  EXPECT_EQ("Mrs|Mrs\nMrs|Mrs\n", Dump("SELECT ContactTitle, ContactTitle2 FROM CurrentDay"));
  EXPECT_EQ("2", Doc().m_DetailRewriteRules[1].Kind);

  Doc().ApplyDetailRewriteRules();
  EXPECT_EQ("Ms|Ms\nMrs|Mrs\n",
            Dump("SELECT ContactTitle, ContactTitle2 FROM CurrentDay ORDER BY SchoolID"));
  const std::string log = DayLog();
  EXPECT_NE(std::string::npos, log.find("**** Detail Rewrite data ****"));
  EXPECT_NE(std::string::npos, log.find("Failed to update in RewriteData-P1 \"Shoe\""));
}

TEST_F(DocCallListTest, ResultTextsReadTheCurrentCallRecord) {
  Doc().CallMode = 2;
  Doc().m_CallResult.Telephone[0] = "07700900001";
  EXPECT_EQ("Txt queuing ", Doc().GetCallStatusText("0", 0, true, "0"));
  EXPECT_EQ("Voice message /Txt reply", Doc().GetResponseText("1", "2"));
}

}  // namespace

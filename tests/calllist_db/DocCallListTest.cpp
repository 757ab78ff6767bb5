#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "calllist/DaySummary.h"
#include "calllist/StudentContacts.h"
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

// Before the contacts are read again: this school's unsent and unable rows lose their
// contacts and blocks; afterwards its ready rows get call id 0.
TEST_F(DocCallListTest, ContactDataClearedAndReadyCallIdsReset) {
  Doc().m_strSchID = "5";
  Exec(
      "INSERT INTO CurrentDay (RecID, SchoolID, CallID, Status, ContactTitle, ContactFirstName,"
      " ContactLastName, ContactTitle2, ContactFirstName2, ContactLastName2, DayPhone, Phone2,"
      " Phone3, Phone4, Phone5, Block1, Block2, Block3, Block4, Block5, Email) VALUES"
      " ('A', 5, 0, 'Ready to Call', 'Mr', 'Al', 'Bee', 'Ms', 'Cy', 'Dee', '1', '2', '3', '4',"
      " '5', 1, 1, 1, 1, 1, 'a@b.c'),"
      " ('B', 5, 12, 'UNABLE to Call', 'Mr', 'Al', 'Bee', 'Ms', 'Cy', 'Dee', '1', '2', '3', '4',"
      " '5', 1, 1, 1, 1, 1, 'a@b.c'),"
      " ('C', 5, 13, 'Aware ', 'Mr', 'Al', 'Bee', 'Ms', 'Cy', 'Dee', '1', '2', '3', '4', '5', 1,"
      " 1, 1, 1, 1, 'a@b.c'),"
      " ('D', 9, 0, 'UNABLE to Call', 'Mr', 'Al', 'Bee', 'Ms', 'Cy', 'Dee', '1', '2', '3', '4',"
      " '5', 1, 1, 1, 1, 1, 'a@b.c'),"
      " ('E', 9, 14, 'Ready to Text', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
      " NULL, NULL, 0, 0, 0, 0, 0, NULL),"
      " ('F', 5, 15, 'READY to Call', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
      " NULL, NULL, 0, 0, 0, 0, 0, NULL);");
  Doc().ClearContactData();
  const char* contacts =
      "SELECT RecID, ContactTitle, ContactFirstName, ContactLastName, ContactTitle2,"
      " ContactFirstName2, ContactLastName2, DayPhone, Phone2, Phone3, Phone4, Phone5,"
      " Block1 + Block2 + Block3 + Block4 + Block5, Email FROM CurrentDay"
      " WHERE RecID IN ('A', 'B', 'C', 'D') ORDER BY RecID";
  const std::string cleared =
      "<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|0|a@b.c\n";
  const std::string kept = "Mr|Al|Bee|Ms|Cy|Dee|1|2|3|4|5|5|a@b.c\n";
  EXPECT_EQ("A|" + cleared + "B|" + cleared + "C|" + kept + "D|" + kept, Dump(contacts));

  Doc().ResetReadyCallIDs();
  EXPECT_EQ("A|0\nB|12\nC|13\nD|0\nE|14\nF|0\n",
            Dump("SELECT RecID, CallID FROM CurrentDay ORDER BY RecID"));
  EXPECT_NE(std::string::npos, DayLog().find("Reseting Call IDs for Ready calls"));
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

// A pupil the service called today in the session (its call in the Last Day Used list, as
// after a Force New Day on the same date) counts as listed; another day's, another
// session's, another school's or an unsent row does not.
TEST_F(DocCallListTest, APupilCalledTodayInTheSessionCountsAsListed) {
  Exec(
      "INSERT INTO CurrentDay (RecID, SchoolID, Session, CallID) VALUES ('L', 5, 'AM', 0);"
      "INSERT INTO PreviousDay (RecID, SchoolID, Session, CallID, Date) VALUES"
      " ('T', 5, 'AM', 41, '04/03/2024'), ('Y', 5, 'AM', 42, '03/03/2024'),"
      " ('P', 5, 'PM', 43, '04/03/2024'), ('O', 9, 'AM', 44, '04/03/2024'),"
      " ('U', 5, 'AM', 0, '04/03/2024')");
  struct Case {
    const char* recId;
    bool listed;
  } const cases[] = {{"L", true},  {"T", true},  {"Y", false}, {"P", false},
                     {"O", false}, {"U", false}, {"N", false}};
  std::unordered_set<std::string> listed;
  ASSERT_TRUE(calllist::ReadListed(Doc(), "AM", &listed));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recId);
    EXPECT_EQ(c.listed, calllist::IsListed(Doc(), c.recId, "AM"));
    EXPECT_EQ(c.listed, listed.count(calllist::ListedKey(c.recId)) > 0);
  }
}

// The day's counts of the status bar: a row that cannot be called reads "Press send/rec
// again to update" once it went up as a record of a call not made, and stays unable; a day
// emptied by a Force New Day on the same date tells how many were sent earlier, and the
// search that finds nobody new says where they are.
TEST_F(DocCallListTest, TheDaysCountsKeepUnableRowsAndTellTheDaysEarlierCalls) {
  const char* pupils =
      "INSERT INTO CurrentDay (RecID, SchoolID, CallID, Session, Status, ContactFirstName,"
      " ContactLastName, DayPhone, Response1) VALUES"
      " ('R', 5, 0, 'AM', 'Ready to Call', 'Al', 'Bee', '07700900001', NULL),"
      " ('U', 5, 0, 'AM', 'UNABLE to Call', 'Al', 'Cee', 'NONE', NULL),"
      " ('W', 5, 51, 'AM', 'Press send/rec again to update', 'Al', 'Dee', 'NONE', 'None'),"
      " ('S', 5, 52, 'AM', 'Press send/rec again to update', 'Al', 'Eff', '07700900002',"
      " 'None'),"
      " ('A', 5, 53, 'AM', 'Aware ', 'Al', 'Gee', '07700900003', 'Acknowledged'),"
      " ('X', 9, 54, 'AM', 'Press send/rec again to update', 'Al', 'Aitch', 'NONE', 'None')";
  Exec(pupils);
  calllist::DaySummary day = calllist::ReadDaySummary(Doc());
  ASSERT_TRUE(day.complete);
  EXPECT_EQ(1, day.toCall);
  EXPECT_EQ(2, day.sent);
  EXPECT_EQ(1, day.resultsBack);
  EXPECT_EQ(2, day.unable);

  // The same date after a Force New Day: the list is empty, the day's calls (and the
  // record of the one not made) are in the Last Day Used list.
  Exec(
      "DELETE FROM CurrentDay;"
      "INSERT INTO PreviousDay (RecID, SchoolID, Session, CallID, Date) VALUES"
      " ('T', 5, 'AM', 41, '04/03/2024'), ('V', 5, 'LATE AM', 45, '04/03/2024'),"
      " ('Y', 5, 'AM', 42, '03/03/2024'), ('O', 9, 'AM', 44, '04/03/2024'),"
      " ('N', 5, 'AM', 0, '04/03/2024')");
  day = calllist::ReadDaySummary(Doc());
  EXPECT_EQ(2, day.calledEarlier);
  EXPECT_EQ("Today: 0 to call. Next: see the Report Wizard for the 2 pupils sent earlier today.",
            calllist::DaySummaryText(day, false));
  EXPECT_EQ(2, calllist::CountCalledEarlierToday(Doc()));
  EXPECT_EQ(0u, calllist::CalledEarlierText(2).find("2 pupils were sent to the service earlier "
                                                     "today"));
  EXPECT_EQ("", calllist::CalledEarlierText(0));
  // One of them listed again (another session's search): the rest are still told of.
  Exec("INSERT INTO CurrentDay (RecID, SchoolID, CallID, Session, Status) VALUES"
       " ('T', 5, 0, 'PM', 'Ready to Call')");
  EXPECT_EQ(1, calllist::CountCalledEarlierToday(Doc()));
}

}  // namespace

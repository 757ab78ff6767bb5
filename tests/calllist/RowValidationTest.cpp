/*
 * Runs one call list row through validation and checks what is left in it: tidied names and
 * numbers, block flags, a status and, where something was removed or is unusable, log lines. The
 * fixture starts from a complete first contact without a phone number, and the tests alter the
 * fields their rule depends on. Blocked and added numbers come from a fake lookup. Validation
 * edits the row in place, which lets two tests run it again on its own output.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "calllist/RowValidation.h"
#include "tests/calllist/FakeContactLookup.h"

using namespace calllist;

namespace {

class ValidateRowTest : public ::testing::Test {
 protected:
  ValidateRowTest() {
    settings.Country = 1;
    settings.CallMode = 1;
    // Completes numbers given without an area code: "960001" becomes "01632960001" in the
    // second-pass test.
    settings.SchSTD = "01632";
    row.RecID = "R1";
    row.Session = "AM";
    row.Forename = "TOM";
    row.Surname = "BROWN";
    row.ContactTitle = "MRS";
    row.ContactFirstName = "ANN";
    row.ContactLastName = "BROWN";
  }

  // Row and log both carry over between calls, so a test that runs twice clears the log itself and
  // resets just the fields it wants worked out again.
  void Run() { ValidateRow(row, settings, lookup, log); }

  bool Logged(const std::string& line) const {
    return std::find(log.begin(), log.end(), line) != log.end();
  }

  CallRuleSettings settings;
  FakeContactLookup lookup;
  CallListRow row;
  RuleLog log;
};

}  // namespace

TEST_F(ValidateRowTest, ReadyRowIsTidied) {
  row.DayPhone = "07700 900 123";
  row.Phone1Desc = "Mum Mobile";
  Run();
  EXPECT_EQ(row.Status, "Ready to Call");
  EXPECT_EQ(row.DayPhone, "07700900123");
  EXPECT_EQ(row.ContactTitle, "Mrs");
  EXPECT_EQ(row.ContactFirstName, "Ann");
  EXPECT_EQ(row.Forename, "Tom");
  EXPECT_EQ(row.ContactLastName2, " ");
  EXPECT_TRUE(log.empty());
}

TEST_F(ValidateRowTest, OnlyNumberBlockedByTheSchool) {
  row.DayPhone = "07700900123";
  lookup.blocked = {"07700900123"};
  Run();
  EXPECT_EQ(row.Status, "UNABLE to Call");
  // A blocked number stays in its slot and is marked through Block1; the status is what says it
  // cannot be used.
  EXPECT_EQ(row.DayPhone, "07700900123");
  EXPECT_EQ(row.Block1, 1);
  EXPECT_TRUE(Logged("UNABLE to Call: No unblocked number of at least 9 digits for RecID: R1"));
}

TEST_F(ValidateRowTest, LateTextRowWithOnlyLandline) {
  settings.SendLateSMS = 1;
  row.Session = "LATE AM";
  row.DayPhone = "01632960001";
  Run();
  // With late texting on and a late session the landline is taken out. No number is left, hence
  // the NONE placeholder, and the status speaks of Text although CallMode is 1.
  EXPECT_EQ(row.DayPhone, "NONE");
  EXPECT_EQ(row.Status, "UNABLE to Text");
  EXPECT_TRUE(Logged("Removed landline nos for : R1"));
}

TEST_F(ValidateRowTest, DuplicateNumberAndMissingFirstContact) {
  row.ContactTitle = row.ContactFirstName = row.ContactLastName = "";
  row.ContactTitle2 = "MR";
  row.ContactFirstName2 = "JOHN";
  row.ContactLastName2 = "JONES";
  row.Relationship2 = "Father";
  row.DayPhone = "07700900123";
  row.Phone3 = "07700900123";
  Run();
  EXPECT_EQ(row.ContactFirstName, "John");
  EXPECT_EQ(row.ContactLastName, "Jones");
  EXPECT_EQ(row.Relationship1, "Father");
  int copies = 0;
  // Adds 1 for each of the five slots that holds the number; which slot keeps it is left open.
  for (int i = 0; i < 5; ++i) copies += PhoneSlot(row, i) == "07700900123";
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(row.Status, "Ready to Call");
}

TEST_F(ValidateRowTest, EmptyRowIsUnableWithReason) {
  row = CallListRow();
  row.RecID = "R2";
  Run();
  EXPECT_EQ(row.Status, "UNABLE to find record");
  EXPECT_EQ(row.DayPhone, "NONE");
  EXPECT_TRUE(Logged("UNABLE to find record: No contact name for RecID: R2"));
}

TEST_F(ValidateRowTest, ParentsOfRowIsProperCased) {
  row.ContactTitle = row.ContactFirstName = row.ContactLastName = "";
  row.DayPhone = "07700900123";
  Run();
  EXPECT_EQ(row.Status, "Ready to Call");
  EXPECT_EQ(row.ContactFirstName, "The parents of tom");
  EXPECT_EQ(row.ContactLastName, "Brown");
}

TEST_F(ValidateRowTest, CancelledRowKeepsStatusAndContact) {
  row.Status = "Cancelled by user ";
  row.ContactTitle = row.ContactFirstName = row.ContactLastName = "";
  row.DayPhone = "07700900123";
  lookup.dbBusy = 1;
  Run();
  EXPECT_EQ(row.Status, "Cancelled by user ");
  EXPECT_EQ(row.ContactFirstName.find("The parents of"), std::string::npos);
  // A cancelled row has to get through without the busy flag being read, although it is set here.
  EXPECT_EQ(lookup.dbBusyReads, 0);
}

TEST_F(ValidateRowTest, AddedNumberFillsSlotAndMayBeBlocked) {
  lookup.added = {"07700900999"};
  Run();
  EXPECT_EQ(row.DayPhone, "07700900999");
  EXPECT_EQ(row.Phone1Desc, "Added by school");
  EXPECT_EQ(row.Status, "Ready to Call");

  // Emptying the slot makes the second run add the number again. Now that it is blocked it still
  // fills the slot, but Block1 is set and the status turns to unable.
  row.DayPhone = "";
  row.Status = "";
  lookup.blocked = {"07700900999"};
  log.clear();
  Run();
  EXPECT_EQ(row.DayPhone, "07700900999");
  EXPECT_EQ(row.Block1, 1);
  EXPECT_EQ(row.Status, "UNABLE to Call");
}

TEST_F(ValidateRowTest, BlockedSecondParentLosesNumbers) {
  row.ContactTitle2 = "MR";
  row.ContactFirstName2 = "JOHN";
  row.ContactLastName2 = "JONES";
  row.Phone3 = "07700900123";
  lookup.parent2Blocked = true;
  Run();
  EXPECT_EQ(row.ContactLastName2, " ");
  EXPECT_EQ(row.DayPhone, "NONE");
  EXPECT_EQ(row.Phone3, "");
  EXPECT_EQ(row.Status, "UNABLE to Call");
  EXPECT_TRUE(Logged("Parent 2 Blocked for RecID: R1"));
}

TEST_F(ValidateRowTest, SecondPassGivesTheSameRow) {
  row.DayPhone = "0171 123 4567";
  row.Phone2 = "960001";
  row.Phone4 = "07700900123";
  row.Email = "parent@example.org";
  Run();
  // Copied by value, as the second run overwrites row.
  const CallListRow first = row;
  log.clear();
  Run();
  EXPECT_EQ(row.DayPhone, first.DayPhone);
  EXPECT_EQ(row.Phone2, first.Phone2);
  EXPECT_EQ(row.Phone3, first.Phone3);
  EXPECT_EQ(row.Status, first.Status);
  EXPECT_EQ(row.ContactFirstName, first.ContactFirstName);
  // Worked values of the first pass: 0171 123 4567 loses its blanks and gets the 0207 prefix, and
  // the number in Phone4 moves up to the free Phone3.
  EXPECT_EQ(first.DayPhone, "02071234567");
  EXPECT_EQ(first.Phone2, "01632960001");
  EXPECT_EQ(first.Phone3, "07700900123");
}

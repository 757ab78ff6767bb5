/*
 * Drives the phone number blocking page and the user account dialogs without a screen and checks
 * what they leave behind. The blocking tests seed the call-list tables, call the page's handlers
 * and read the tables back as text with Dump. The account tests put accounts into the service
 * simulator, let the list load them, and check the posted requests and the messages shown. Answers
 * to dialogs and messages are taken from a queue, so a test pushes them before the call that asks.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/GlobalBlockPage.h"
#include "config/UserAccounts.h"
#include "tests/config/ConfigSimFixture.h"

namespace {

// Two pupils share the first number 07700900001. P1 also has a second number and P2 has none, so
// blocking the shared one leaves P1 callable and P2 not.
class BlocksTest : public CallListFixture {
 protected:
  void SetUp() override {
    CallListFixture::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone. Without this check the
    // inserts would run on a half-built fixture.
    if (HasFatalFailure()) return;
    Exec(
        "INSERT INTO Temp2 (RecID, Surname, Forename, Yr_Reg) VALUES ('P1', 'Adams', 'Amy', "
        "'7A'), ('P2', 'Baker', 'Ben', '8B')");
    Exec(
        "INSERT INTO CurrentDay (RecID, SchoolID, Surname, Forename, Session, Status, "
        "ContactLastName, ContactFirstName, DayPhone, Phone2, Block1, Block2) VALUES "
        "('P1', 5, 'Adams', 'Amy', 'AM', 'Ready to Call', 'Adams', 'Ann', '07700900001', "
        "'07700900002', 0, 0), "
        "('P2', 5, 'Baker', 'Ben', 'AM', 'Ready to Call', 'Baker', 'Bo', '07700900001', '', 0, "
        "0)");
    page.SetDocument(&Doc());
  }
  // Dump joins the fields with "|" and ends each row with a newline. The ORDER BY keeps the
  // expected text independent of the order in which rows are stored.
  std::string Rows() {
    return Dump(
        "SELECT RecID, DayPhone, Phone2, Block1, Block2, Status FROM CurrentDay ORDER BY "
        "RecID");
  }
  CGlobalBlockPage page;
};

TEST_F(BlocksTest, GlobalBlockFlagsEveryRowAndRemovingItClears) {
  page.OnInitDialog();
  page.m_strNumber = "07700900001";
  page.OnAdd();
  // A global block is stored with the word GLOBAL where a pupil's id would stand.
  EXPECT_EQ("GLOBAL|07700900001\n", Dump("SELECT StudentID, PhoneNo FROM Restricted"));
  // Block1 becomes 1 in both rows because both hold the number in DayPhone. P1 still has Phone2
  // unblocked and stays "Ready to Call"; P2 has nothing left to ring.
  EXPECT_EQ(
      "P1|07700900001|07700900002|1|0|Ready to Call\n"
      "P2|07700900001||1|0|UNABLE to Call\n",
      Rows());
  // A successful add empties the field, which is why the number is set again for the second
  // attempt.
  EXPECT_EQ("", page.m_strNumber);
  ASSERT_EQ(1u, page.m_Rows.size());
  EXPECT_EQ("GLOBAL", page.m_Rows[0].type);

  // Adding it again is refused; nothing changes.
  page.m_strNumber = "07700900001";
  page.OnAdd();
  EXPECT_EQ("Error - This number is already blocked", Prompter().Calls().back().text);
  EXPECT_EQ("1\n", Dump("SELECT COUNT(*) FROM Restricted"));

  // The argument is a list of indexes into m_Rows, so 0 is the block added above. Removing it also
  // works the status out again: P2 returns from "UNABLE to Call" to "Ready to Call".
  page.OnDelete({0});
  EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM Restricted"));
  EXPECT_EQ(
      "P1|07700900001|07700900002|0|0|Ready to Call\n"
      "P2|07700900001||0|0|Ready to Call\n",
      Rows());
  // The table object's selection is what it was before.
  EXPECT_EQ("", Doc().GetCurrentDayTable().m_strWhere);
}

TEST_F(BlocksTest, EmptyNumberIsRefused) {
  page.m_strNumber = "";
  page.OnAdd();
  EXPECT_EQ("Please enter a phone number", Prompter().Calls().back().text);
  EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM Restricted"));
}

TEST_F(BlocksTest, RemovingAnAddedNumberBlanksItForItsPupilOnly) {
  // The added number belongs to P1, while P2 has the same digits in DayPhone. The removal
  // therefore has to match the pupil as well as the number.
  Exec("INSERT INTO UnRestricted (StudentID, PhoneNo) VALUES ('P1', '07700900001')");
  page.OnInitDialog();
  ASSERT_EQ(1u, page.m_Rows.size());
  EXPECT_EQ("ADDED", page.m_Rows[0].type);
  // The vacated Phone2 is left holding one space, hence "| |" in P1's expected row. The "||" of P2
  // is the empty string it was seeded with.
  page.OnDelete({0});
  // P1's first number goes and the second moves up; P2 keeps the same number.
  EXPECT_EQ(
      "P1|07700900002| |0|0|Ready to Call\n"
      "P2|07700900001||0|0|Ready to Call\n",
      Rows());
}

TEST_F(BlocksTest, ListsTypesAndDeletesSelectedRowsLastFirst) {
  // An address lists as EMAIL and a pupil's number as SINGLE. The surnames give the order "-",
  // Adams, Baker, so ZZ is row 0, P1 row 1 and P2 row 2.
  Exec(
      "INSERT INTO Restricted (StudentID, PhoneNo) VALUES ('P1', 'x@school.uk'), ('ZZ', "
      "'0123'), ('P2', '0456')");
  page.OnInitDialog();
  ASSERT_EQ(3u, page.m_Rows.size());
  // Ordered by surname: the pupil not in Temp2 shows "-" and sorts first.
  EXPECT_EQ("SINGLE|-|0123",
            page.m_Rows[0].type + "|" + page.m_Rows[0].surname + "|" + page.m_Rows[0].number);
  EXPECT_EQ("EMAIL", page.m_Rows[1].type);
  EXPECT_EQ("SINGLE", page.m_Rows[2].type);
  // Removing the first and the last: taken last first, so the indexes still name them.
  page.OnDelete({0, 2});
  // Had row 0 gone first, two rows would remain and index 2 would point past the end. The delete
  // also refreshes m_Rows, which now holds P1's row alone.
  ASSERT_EQ(1u, page.m_Rows.size());
  EXPECT_EQ("EMAIL", page.m_Rows[0].type);
  EXPECT_EQ("P1|x@school.uk\n", Dump("SELECT StudentID, PhoneNo FROM Restricted"));
}

// The list loads from the simulator in OnInitDialog, so a test adds its accounts before that call.
class AccountsTest : public ConfigSimFixture {
 protected:
  void SetUp() override {
    ConfigSimFixture::SetUp();
    if (HasFatalFailure()) return;
    list.SetDocument(&Doc());
  }
  CEditUserDlg list;
};

TEST_F(AccountsTest, ListShowsStatusAndExpiryAsTheRecordOrders) {
  // The order of the pairs matters. Here the interval of 30 comes before the date it applies to,
  // so 1 May plus 30 days shows as 31 May at the same time of day.
  ASSERT_TRUE(sim.AddAccount({{"SchoolID", "5"},
                              {"UserName", "JONES"},
                              {"UserPermissions", "1010000000"},
                              {"Locked", "1"},
                              {"FailedAttempts", "3"},
                              {"PWExpiryInterval", "30"},
                              {"PWLastChanged", "2024-05-01T10:10:00"},
                              {"UserLastLogin", "2024-05-02T08:00:05"}}));
  // The interval after the date does not count; no Locked element leaves the status empty.
  ASSERT_TRUE(sim.AddAccount({{"SchoolID", "5"},
                              {"UserName", "SMITH"},
                              {"PWLastChanged", "2024-05-01T10:10:00"},
                              {"PWExpiryInterval", "30"}}));
  list.OnInitDialog();
  ASSERT_EQ(2u, list.m_Rows.size());
  const auto& a = list.m_Rows[0];
  EXPECT_EQ("LOCKED OUT", a[CEditUserDlg::kStatus]);
  EXPECT_EQ("31-05-2024 10:10:00", a[CEditUserDlg::kExpires]);
  EXPECT_EQ("02-05-2024 08:00:05", a[CEditUserDlg::kLogon]);
  const auto& b = list.m_Rows[1];
  EXPECT_EQ("", b[CEditUserDlg::kStatus]);
  EXPECT_EQ("01-05-2024 10:10:00", b[CEditUserDlg::kExpires]);
  // The buttons act on the clicked row, so they stay disabled until there is one.
  EXPECT_FALSE(list.m_bButtonsEnabled);
  list.OnListClick(1);
  EXPECT_TRUE(list.m_bButtonsEnabled);
}

TEST_F(AccountsTest, DefaultAddPostsIntervalPermissionsAndTheNameInCapitals) {
  CAddNewUserDlg add;
  add.SetDocument(&Doc());
  add.OnInitDialog();
  // The test sets nothing but the name. The interval of 30 and the permissions 1110000000 in the
  // posted body are the dialog's own defaults.
  add.m_strUserName = "newbie";
  Prompter().Push(IDOK);
  add.OnAddUser();
  const auto posts = Requests("AddUserName");
  ASSERT_EQ(1u, posts.size());
  EXPECT_EQ("SchoolID=5&UserName=NEWBIE&PassExpInt=30&Permissions=1110000000", posts[0].body);
  EXPECT_EQ("New user added OK", Shown().back());
  EXPECT_EQ("", add.m_strUserName);
  // The same name again is refused by the service: code 0.
  add.m_strUserName = "NEWBIE";
  Prompter().Push(IDOK);
  add.OnAddUser();
  EXPECT_EQ("Failed to add user\nPlease check and try again", Shown().back());
}

TEST_F(AccountsTest, EditKeepsThreeFlagsOfATenCharacterString) {
  // The characters '0', 'x' and '1' at the front give the flags 0, 1 and 1 checked below, so a
  // character other than '0' counts as set.
  ASSERT_TRUE(sim.AddAccount({{"SchoolID", "5"},
                              {"UserName", "JONES"},
                              {"UserPermissions", "0x10000000"},
                              {"PWExpiryInterval", "45"}}));
  // With three characters instead of ten the string is not read by position: AddCalls comes up as
  // 1 although the text starts with '0'.
  ASSERT_TRUE(
      sim.AddAccount({{"SchoolID", "5"}, {"UserName", "SHORT"}, {"UserPermissions", "010"}}));
  list.OnInitDialog();
  // Cancelling is enough here, because the prompter records the fields with which the dialog was
  // opened.
  Prompter().Push(IDCANCEL);
  list.OnListClick(0);
  list.OnEditUser();
  Prompter().Push(IDCANCEL);
  list.OnListClick(1);
  list.OnEditUser();
  std::vector<pv::CScriptedPrompter::Call> dialogs;
  for (const auto& c : Prompter().Calls())
    if (c.kind == "RunDialog") dialogs.push_back(c);
  ASSERT_EQ(2u, dialogs.size());
  EXPECT_EQ("0", dialogs[0].fields.at("AddMode"));
  EXPECT_EQ("45", dialogs[0].fields.at("Expiry"));
  EXPECT_EQ("0", dialogs[0].fields.at("AddCalls"));
  EXPECT_EQ("1", dialogs[0].fields.at("SelectStudents"));
  EXPECT_EQ("1", dialogs[0].fields.at("GetAbsent"));
  EXPECT_EQ("1", dialogs[1].fields.at("AddCalls"));
}

TEST_F(AccountsTest, DeleteAsksFirstAndKeepsTheRowWhenRefused) {
  ASSERT_TRUE(sim.AddAccount({{"SchoolID", "5"}, {"UserName", "JONES"}}));
  list.OnInitDialog();
  list.OnDeleteUser();  // no row clicked: nothing
  EXPECT_TRUE(Requests("DeleteUserName").empty());
  list.OnListClick(0);
  Prompter().Push(IDNO);
  list.OnDeleteUser();
  // After No there is no further message, so the question is still the last one shown.
  EXPECT_EQ("Are you sure you want to delete user JONES?", Shown().back());
  EXPECT_TRUE(Requests("DeleteUserName").empty());
  // The fixed reply stays in force until ClearReply, and its code 0 makes the deletion fail after
  // the user has said Yes.
  ASSERT_TRUE(sim.SetReply("DeleteUserName", "<r>0</r>"));
  // Two answers are needed: Yes for the question and OK for the message with the result.
  Prompter().Push(IDYES);
  Prompter().Push(IDOK);
  list.OnDeleteUser();
  EXPECT_EQ("Deleted user did not delete\nPlease exit this screen, and then try again",
            Shown().back());
  EXPECT_EQ(1u, list.m_Rows.size());
  ASSERT_TRUE(sim.ClearReply("DeleteUserName"));
  Prompter().Push(IDYES);
  Prompter().Push(IDOK);
  list.OnDeleteUser();
  EXPECT_EQ("Deleted user OK", Shown().back());
  EXPECT_TRUE(list.m_Rows.empty());
  EXPECT_EQ("SchoolID=5&UserName=JONES", Requests("DeleteUserName").back().body);
}

TEST_F(AccountsTest, ResetNamesTheResetPasswordAndAnUnreadableListStaysEmpty) {
  Doc().Enc = 1;
  // The reset password is kept scrambled in the central settings, yet the message has to show it
  // in plain text.
  Doc().WriteINIString("ResetPW", Doc().ScramblePassword("Welcome1"),
                       Doc().GetCentralSettingsPath());
  ASSERT_TRUE(sim.AddAccount({{"SchoolID", "5"}, {"UserName", "JONES"}}));
  list.OnInitDialog();
  list.OnListClick(0);
  Prompter().Push(IDOK);
  list.OnResetPassword();
  EXPECT_EQ(
      "Password reset OK for User: JONES\n\nThe new password is 'Welcome1'\nThe user will need "
      "to change this at next log on",
      Shown().back());
  EXPECT_EQ("SchoolID=5&UserName=JONES&NewPass=", Requests("ResetUserPW").back().body);
  // This reply is no user list at all. LoadUsers must drop the JONES row loaded earlier instead of
  // leaving old data on the screen, and it leaves a line in the day log.
  ASSERT_TRUE(sim.SetReply("ShowAllUsers", "Service unavailable"));
  list.LoadUsers();
  EXPECT_TRUE(list.m_Rows.empty());
  EXPECT_NE(std::string::npos, DayLog().find("User list could not be read"));
}

}  // namespace

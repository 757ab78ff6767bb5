// A DataShare school's day through the fake Delmarek.exe: pupils, contacts and their
// links, absences in session order, and the contact pair of the call list.
#include "mis/HelperReaders.h"
#include "tests/mis/MisDb.h"

namespace {

class DataShare : public MisDb {
 protected:
  void SetUp() override {
    MisDb::SetUp();
    if (HasFatalFailure()) return;
    School(20);
    Doc().G2Url = "ds-42";
  }
  void Import() {
    CIntegrisDataShare reader(&Doc());
    reader.ReadStudents();
    reader.ReadContacts();
  }
};

TEST_F(DataShare, PupilsAndContactsAreStagedAndLinked) {
  Import();
  EXPECT_EQ("P01|Amy|Smith|7A|7|A|Red|C01|C02|0\n",
            Rows("SELECT RecID,Forename,Surname,Yr_Reg,Yr,Reg,House,ParentRecID,ParentRecID2,"
                 "Language FROM Temp2 WHERE RecID='P01'"));
  // Siblings share a contact: a row each. No contacts: "0" and "0". No surname: not staged.
  EXPECT_EQ("C01|C02\n", Rows("SELECT ParentRecID,ParentRecID2 FROM Temp2 WHERE RecID='P02'"));
  EXPECT_EQ("0|0\n", Rows("SELECT ParentRecID,ParentRecID2 FROM Temp2 WHERE RecID='P03'"));
  EXPECT_EQ("", Rows("SELECT RecID FROM Temp2 WHERE RecID='P04'"));
  EXPECT_TRUE(Logged("Student insert rejected: "));
  EXPECT_EQ("2\n", Rows("SELECT count(*) FROM SEEMISParent WHERE RecID='C01'"));
  // Apostrophes and "&" are cleaned once, when read.
  EXPECT_EQ("Fred|O Brien\n", Rows("SELECT Forename,Surname FROM Temp2 WHERE RecID='P06'"));
  EXPECT_EQ("Mary-Jo|O Brien|maryandjo@example.org|Mother|1\n",
            Rows("SELECT Par1FirstName,Par1LastName,Par1Email,Par1Rel,Par1ContactNo FROM "
                 "SEEMISParent WHERE RecID='C04'"));
  EXPECT_EQ("1 High StreetAB1 2CD\n", Rows("SELECT Addr1 FROM Address WHERE StudentID='P01'"));
}

TEST_F(DataShare, AbsencesComeInSessionOrderWithTheirContacts) {
  Import();
  EXPECT_EQ(6, CIntegrisDataShare(&Doc()).ReadAttendance(0));
  EXPECT_EQ("P01|AM|N\nP03|AM|O\nP05|AM|N\nP06|AM|N\nP09|AM|N\nP02|PM|N\n",
            Rows("SELECT RecID,Session,Marks FROM CurrentDay ORDER BY DOSRecID"));
  EXPECT_EQ(
      "Anne|Bob|01632 960001|07700 900001|07700 900002|Mother 1 Home|Mother|Father|"
      "anne@example.org|Mother Email|C01\n",
      Rows("SELECT ContactFirstName,ContactFirstName2,DayPhone,Phone2,Phone3,Phone1Desc,"
           "Relationship1,Relationship2,Email,EmailDesc,ParRecID FROM CurrentDay WHERE "
           "RecID='P01'"));
  EXPECT_EQ("||\n", Rows("SELECT ContactFirstName,DayPhone,Phone1Desc FROM CurrentDay WHERE "
                         "RecID='P03'"));
  EXPECT_EQ("-1\n", Rows("SELECT Selected FROM Temp2 WHERE RecID='P01'"));

  EXPECT_EQ(2, CIntegrisDataShare(&Doc()).ReadAttendance(1));
  EXPECT_EQ("P07|LATE AM\nP08|LATE PM\n",
            Rows("SELECT RecID,Session FROM CurrentDay WHERE Session LIKE 'LATE%' ORDER BY "
                 "DOSRecID"));
  EXPECT_EQ(2u, Runs().size() - 2);  // the attendance file is fetched at every search
}

TEST_F(DataShare, ContactPairFollowsTheContactOrder) {
  Exec(
      "INSERT INTO SEEMISParent (RecID,Par1FirstName,Par1LastName,Par1Title,Par1HomeNo,"
      "Par1MobileNo,Par1WorkNo,Par1Email,Par1Rel,Par1ContactNo) VALUES "
      "('C05','Tom','Hill','Mr','01632 1','07700 5','','tom@x.org','Uncle',3),"
      "('C06','Ada','Hill','Mrs','01632 6','07700 6','01632 66','ada@x.org','Mother',1)");
  struct Case {
    int parResp;
    const char* expected;
  } const cases[] = {
      // Order 3 is not chosen under ParResp 1: the order-1 contact moves up, its work
      // number into the first contact's place.
      {1, "Ada||Mother||07700 6|||Mother 1 Mobile|||ada@x.org\n"},
      {0,
       // Every number is labelled with the first contact's name.
       "Tom|Ada|Uncle|Mother|07700 5|07700 6|01632 66|Uncle 1 Mobile|Uncle 1 Mobile|Uncle 1 "
       "Work|tom@x.org\n"},
      // Any other value chooses no contact.
      {2, "||Uncle|Mother|||||||\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parResp);
    Exec("DELETE FROM CurrentDay");
    Doc().ParResp = c.parResp;
    CIntegrisDataShare(&Doc()).AddStudentToCurrentDay("P09", "Hill", "Ivy", "11B", "11", "B", "AM",
                                                      "N", "C05", "C06", 0, "Green", "0");
    EXPECT_EQ(c.expected,
              Rows("SELECT ContactFirstName,ContactFirstName2,Relationship1,Relationship2,Phone2,"
                   "Phone3,Phone5,Phone2Desc,Phone3Desc,Phone5Desc,Email FROM CurrentDay"));
  }
  // Under ParResp 1 the contacts of order 1 and 2 are both used.
  Exec("DELETE FROM CurrentDay");
  Exec(
      "INSERT INTO SEEMISParent (RecID,Par1FirstName,Par1LastName,Par1Title,Par1HomeNo,"
      "Par1MobileNo,Par1WorkNo,Par1Email,Par1Rel,Par1ContactNo) VALUES "
      "('C07','Kim','Lee','Ms','','07700 7','','','Aunt',2)");
  Doc().ParResp = 1;
  CIntegrisDataShare(&Doc()).AddStudentToCurrentDay("P09", "Hill", "Ivy", "11B", "11", "B", "AM",
                                                    "N", "C06", "C07", 0, "Green", "0");
  EXPECT_EQ("Ada|Kim|Mother|Aunt|07700 6|07700 7\n",
            Rows("SELECT ContactFirstName,ContactFirstName2,Relationship1,Relationship2,Phone2,"
                 "Phone3 FROM CurrentDay"));
  // No language number (the setting Language on keeps it): no row.
  Exec("DELETE FROM CurrentDay");
  Doc().Language = 1;
  CIntegrisDataShare(&Doc()).AddStudentToCurrentDay("P09", "Hill", "Ivy", "11B", "11", "B", "AM",
                                                    "N", "C05", "C06", 0, "Green", "1; DROP");
  EXPECT_EQ("", Rows("SELECT RecID FROM CurrentDay"));
  EXPECT_TRUE(Logged("language is not a number"));
}

}  // namespace

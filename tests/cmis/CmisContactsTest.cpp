// A CMIS school's day: absent and late pupils found in the registers, each pupil's
// contacts from the related contacts or the pupil record, written into CurrentDay.
#include <gtest/gtest.h>

#include "cmis/CMIS.h"
#include "tests/cmis/CmisDb.h"

namespace {

struct PupilSpec {
  const char* id;
  const char* surname;
  const char* forename;
  const char* left;
  const char* roll;  // register of the mark
  int mark;          // category value; 0 for none
};

// N 5, O 6, U 7 and X 9 are absences, L 8 is late. ReasonCodes "N;O;U" leaves U
// unsearched (no ";" after it) and X is not in the list.
const PupilSpec kPupils[] = {
    {"P01", "Adams", "Amy", "N", "MORN", 5},      {"P02", "Baker", "Ben", "N", "MORN", 5},
    {"P03", "Clark", "Cy", "N", "MORN", 6},       {"P04", "Davis", "Di", "N", "MORN", 5},
    {"P05", "Evans", "Eve", "N", "MORN", 5},      {"P06", "Fox", "Flo", "N", "MORN", 5},
    {"P07", "Green", "Gus", "N", "MORN", 5},      {"P08", "Hall", "Hal", "N", "MORN", 5},
    {"P09", "O'Brien", "Ian", "N", "MORN", 5},    {"P10", "Jones", "Jo", "N", "MORN", 6},
    {"P11", "King", "K", "N", "MORN", 5},         {"P12", "Lee", "Lou", "Y", "MORN", 5},
    {"P13", "Moss", "Mo", "N", "MORN", 9},        {"P14", "Nash", "Ned", "N", "MORN", 7},
    {"P15", "Owen", "Olly", "N", "AFTERNOON", 5}, {"P16", "Page", "Pip", "N", "MORN", 8},
};

CmisFixture Day(int attendType, std::time_t today) {
  CmisFixture f("2026", attendType);
  for (const PupilSpec& s : kPupils) {
    CmisFixture::Pupil p;
    p.id = s.id;
    p.surname = s.surname;
    p.forename = s.forename;
    p.courseYear = 9;
    p.classGroup = "A";
    p.house = 1;
    p.cat12 = "3";
    p.leftSchool = s.left;
    if (std::string(s.id) == "P01") {
      p.home = "01632 960011";
      p.mobile = "07700 900011";
      p.email = "amy@example.org";
      p.motherNm = "Ann Adams";
      p.fatherNm = "Al Adams";
      p.motherWTel = "01632 960012";
      p.fatherWTel = "";
      p.otherPhone = "01632 960013";
    }
    if (std::string(s.id) == "P02") {
      p.postalTitle = "Mr and Mrs Baker";
      p.motherNm = "Bea Baker";
      p.home = "01632 960021";
    }
    f.AddPupil(p);
    f.AddMark(s.id, s.roll, today, s.mark);
  }
  f.AddHouse(1, "Red");
  f.AddCategory("N", "No reason", 5, "ABS");
  f.AddCategory("O", "Unauthorised", 6, "ABS");
  f.AddCategory("U", "Late after close", 7, "ABS");
  f.AddCategory("L", "Late", 8, "LATE");
  f.AddCategory("X", "Other", 9, "ABS");
  f.AddCategory("-", "All should attend", 0, "CAL", "Y");
  f.AddRollCall("MORN", 900);
  f.AddRollCall("AFTERNOON", 1330);
  f.AddRelationCode("PAM", "Mother");
  f.AddRelationCode("PAF", "Father");
  f.AddRelationCode("PAR", "Parent");
  f.AddRelationCode("XYZ", "Other");
  auto contact = [&](int id, const char* title, const char* first, const char* last,
                     const char* home, const char* work, const char* mobile, const char* email) {
    f.AddContact({id, title, first, last, home, work, mobile, email});
  };
  contact(101, "Mrs", "Ann", "Adams", "01632 960101", "01632 960102", "07700 900101",
          "ann@example.org");
  contact(102, "Mr", "Al", "Adams", "01632 960103", "01632 960104", "07700 900102", "");
  f.AddRelContact("P01", 101, 1, "PAM", "Y");
  f.AddRelContact("P01", 102, 2, "PAF", "Y");
  contact(201, "Mrs", "Bea", "Baker", "", "", "07700 900201", "");
  contact(202, "Mr", "Bob", "Baker", "", "", "07700 900202", "");
  f.AddRelContact("P02", 201, 0, "PAM", "Y");
  f.AddRelContact("P02", 202, 3, "PAF", "Y");
  contact(302, "Mr", "Carl", "Clark", "", "", "07700 900302", "");
  contact(301, "Mrs", "Cath", "Clark", "", "", "07700 900301", "");
  f.AddRelContact("P03", 302, 2, "PAF", "Y");  // equal priorities: the lower id first
  f.AddRelContact("P03", 301, 2, "PAM", "Y");
  contact(401, "Ms", "Dot", "Davis", "01632 960401", "", "", "");
  f.AddRelContact("P04", 401, 1, "par", "y");
  contact(501, "Mr", "Ed", "Evans", "", "", "07700 900501", "");
  f.AddRelContact("P05", 501, 1, "XYZ", "Y");
  contact(601, "Mr", "Fred", "Fox", "", "01632 960601", "", "");
  f.AddRelContact("P06", 699, 1, "PAM", "Y");  // not in NSCONTACTS
  f.AddRelContact("P06", 601, 2, "PAF", "Y");
  contact(701, "Mrs", "Gail", "Green", "", "", "07700 900701", "");
  contact(702, "Mr", "Guy", "Green", "01632 960702", "", "", "");
  f.AddRelContact("P07", 701, 1, "PAM", "Y");
  f.AddRelContact("P07", 702, 2, "PAF", "Y");
  contact(901, "Mrs", "Ma'ry", "O'Brien", "", "", "07700 900901", "");
  f.AddRelContact("P09", 901, 1, "PAM", "Y");
  contact(1001, "Mrs", "Jan", "Jones", "", "", "999", "");
  f.AddRelContact("P10", 1001, 1, "PAM", "Y");
  contact(1601, "Mrs", "Peg", "Page", "", "", "07700 901601", "");
  f.AddRelContact("P16", 1601, 1, "PAM", "Y");
  return f;
}

const char* const kColumns =
    "SELECT RecID, Session, Marks, ContactFirstName, ContactLastName, Relationship1, "
    "ContactFirstName2, Relationship2, DayPhone, Phone2, Phone3, Phone4, Phone5, Email, "
    "Phone1Desc, Phone2Desc, Phone3Desc, Phone4Desc, Phone5Desc, Language FROM CurrentDay "
    "ORDER BY RecID, Session";

class CmisContactsTest : public CmisDb, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    CmisDb::SetUp();
    if (HasFatalFailure()) return;
    Doc().ReasonCodes = "N;O;U";
    Doc().LateCodes = "L;";
    Doc().AM = 1;
    Doc().PM = 0;
    Doc().LATE = 1;
    Doc().LATEPM = 1;
    Doc().Language = 1;
    OpenCmis(Day(GetParam(), today), "", GetParam());
    ASSERT_EQ(0, Doc().CreateAttCodeArray());
    CCMIS cmis;
    cmis.GetSessionTimes(&Doc());
    cmis.GetRelationCodes(&Doc());
    ASSERT_EQ(1, Doc().GetTempStudentDataCMIS());
  }
};

TEST_P(CmisContactsTest, RelatedContactsByResponsibility) {
  Doc().ParResp = 0;
  EXPECT_EQ(10, Doc().GetAbsentStudentsCMIS(0));
  EXPECT_EQ(
      "P01|AM|N|Ann|Adams|Mother|Al|Father|01632 960101|07700 900101|07700 900102|01632 "
      "960102|01632 960104|ann@example.org|Mother Home|Mother Mobile|Father Mobile|Mother "
      "Work|Father Work|3\n"
      "P02|AM|N||||Bea|Mother|||07700 900201||||||Mother Mobile|||3\n"
      "P03|AM|O|Carl|Clark|Father|Cath|Mother||07700 900302|07700 900301|||||Father "
      "Mobile|Mother Mobile|||3\n"
      "P04|AM|N|||||||||||||||||3\n"
      "P05|AM|N|Ed|Evans|Other||||07700 900501||||||Other Mobile||||3\n"
      "P06|AM|N||||Fred|Father|||||01632 960601||||||Father Work|3\n"
      "P07|AM|N|Gail|Green|Mother|Guy|Father|01632 960702|07700 900701|||||Mother Home|Mother "
      "Mobile||||3\n"
      "P08|AM|N|||||||||||||||||3\n"
      "P09|AM|N|Ma ry|O Brien|Mother||||07700 900901||||||Mother Mobile||||3\n"
      "P10|AM|O|Jan|Jones|Mother||||999||||||Mother Mobile||||3\n",
      Local(kColumns));
  EXPECT_TRUE(Logged("NOT Adding student: 'P11' AM' 'N' '' 'Red' '9' 'A\r\n"));
  EXPECT_TRUE(Logged("NOT Adding student: 'P12' AM' 'N' '' '' '' '\r\n"));
  EXPECT_TRUE(Logged("Adding student: 'O Brien' 'Ian' '9A' 'AM' 'N' '' 'Red' '9' 'A\r\n"));
  EXPECT_TRUE(Logged("Searching for absence code: 5\r\n"));
  EXPECT_FALSE(Logged("Searching for absence code: 7"));
  EXPECT_TRUE(
      Logged("DEBUG 1:  SELECT [StudentId], [RollCallId], [Day17] FROM  [NSTUATTDATA] "
             "WHERE [RollCallId]='MORN' AND SetId ='2026' AND [CalYear]=2026 AND "
             "[CalMonth]=12 AND [Day17] =5\r\n"));
  EXPECT_TRUE(Logged("Sessions found:  10\r\n"));
  EXPECT_TRUE(
      Logged("Student/Parent data: (0,'P09','O Brien','Ian','9A','9','A','AM','Mother',"
             "'',5,'Mrs','Ma ry','O Brien','','',''"));

  // Lates: only the late mark, as "LATE AM".
  EXPECT_EQ(1, Doc().GetAbsentStudentsCMIS(1));
  EXPECT_EQ("P16|LATE AM|L|Peg|Page|Mother\n",
            Local("SELECT RecID, Session, Marks, ContactFirstName, ContactLastName, "
                  "Relationship1 FROM CurrentDay WHERE Session LIKE 'LATE%'"));
}

TEST_P(CmisContactsTest, RelatedContactsByRelationship) {
  Doc().ParResp = 1;
  EXPECT_EQ(10, Doc().GetAbsentStudentsCMIS(0));
  const std::string rows = Local(
      "SELECT RecID, ContactFirstName, Relationship1, ContactFirstName2, DayPhone FROM "
      "CurrentDay WHERE RecID IN ('P02','P04','P05') ORDER BY RecID");
  // Priority 0 is never a contact by relationship; "par" reads as PAR; XYZ is not chosen.
  EXPECT_EQ("P02||||\nP04|Dot|Parent||01632 960401\nP05||||\n", rows);
}

TEST_P(CmisContactsTest, PupilRecordFormAndRereading) {
  Doc().UseRepublic = 1;
  Doc().UseROIOther = 1;
  Doc().UseROIMotherHome = 1;
  EXPECT_EQ(1, Doc().AddStudent("P01", "AM", "N"));
  EXPECT_EQ(1, Doc().AddStudent("P02", "PM", "N"));
  EXPECT_EQ(
      "P01|Ann Adams|Al Adams|01632 960011||07700 900011|01632 960012|01632 "
      "960013|amy@example.org\n"
      "P02|Mr and Mrs Baker||01632 960021|||||\n",
      Local("SELECT RecID, ContactLastName, ContactLastName2, DayPhone, Phone2, Phone3, Phone4, "
            "Phone5, Email FROM CurrentDay ORDER BY RecID"));

  // A re-read changes only the contact columns of this school's row.
  Exec(
      "UPDATE CurrentDay SET CallID = 77, Status = 'Aware ', Block2 = 1 WHERE RecID = 'P02';"
      "INSERT INTO CurrentDay (RecID, SchoolID, CallID, ContactLastName) VALUES ('P02', 9, 5, "
      "'Other school');");
  Doc().UseRepublic = 0;
  Doc().ParResp = 0;
  Doc().RereadPupilContacts("P02", "Baker", "Ben", "9A", "9", "A", "PM", "", "", "Red", "3", "");
  EXPECT_EQ("5|9|Other school|<null>\n77|5|Baker|0\n",
            Local("SELECT CallID, SchoolID, ContactLastName, Block2 FROM CurrentDay WHERE RecID "
                  "= 'P02' ORDER BY CallID"));
}

INSTANTIATE_TEST_SUITE_P(Dialects, CmisContactsTest, ::testing::Values(0, 1));

}  // namespace

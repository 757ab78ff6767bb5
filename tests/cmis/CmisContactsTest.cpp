// A CMIS school's day: absent and late pupils found in the registers, each pupil's
// contacts from the related contacts or the pupil record, written into CurrentDay.
#include <gtest/gtest.h>

#include "cmis/CMIS.h"
#include "core/FetchStep.h"
#include "tests/cmis/CmisDay.h"
#include "tests/core_tables/FiftyCharacterNames.h"

namespace {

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
    SetUpDay(Doc());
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
      "960102|01632 960104|ann@example.org|Mother Home|Mother Mobile|Mother Mobile|Mother "
      "Work|Mother Work|3\n"
      // The labels name the first contact only: with none, the bare kind of number.
      "P02|AM|N||||Bea|Mother|||07700 900201||||||Mobile|||3\n"
      "P03|AM|O|Carl|Clark|Father|Cath|Mother||07700 900302|07700 900301|||||Father "
      "Mobile|Father Mobile|||3\n"
      "P04|AM|N|||||||||||||||||3\n"
      "P05|AM|N|Ed|Evans|Other||||07700 900501||||||Other Mobile||||3\n"
      "P06|AM|N||||Fred|Father|||||01632 960601||||||Work|3\n"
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

// A contact's names of 50 characters come into the list whole in any alphabet, as the
// pupil's first row and when the row is written again; one of 51 loses its last
// character only.
TEST_P(CmisContactsTest, ContactNamesOfFiftyCharactersComeInWhole) {
  Doc().ParResp = 0;
  for (const FiftyCharacterName& n : kFiftyCharacterNames) {
    SCOPED_TRACE(n.alphabet);
    ASSERT_TRUE(env.Exec("cmis.db", "UPDATE NSCONTACTS SET Forename = '" + n.name +
                                        "', Surname = '" + n.name + "ß' WHERE ContactId = 101"));
    Exec("DELETE FROM CurrentDay");
    EXPECT_EQ(10, Doc().GetAbsentStudentsCMIS(0));
    EXPECT_EQ("P01|" + n.name + "|" + n.name + "\n",
              Local("SELECT RecID, ContactFirstName, ContactLastName FROM CurrentDay WHERE "
                    "RecID = 'P01'"));
  }
}

// The afternoon's absences are searched in the afternoon roll call, not the morning's.
TEST_P(CmisContactsTest, PmAbsencesComeFromTheAfternoonRollCall) {
  Doc().AM = 0;
  Doc().PM = 1;
  EXPECT_EQ(1, Doc().GetAbsentStudentsCMIS(0));
  EXPECT_EQ("P15|PM\n", Local("SELECT RecID, Session FROM CurrentDay"));
  EXPECT_TRUE(Logged("WHERE [RollCallId]='AFTERNOON'"));
}

// A command's fetch step reads the relations and contacts of all the pupils a list of
// marks names at once, and its write step their pupil-list rows: the same rows come of it
// as of each pupil's own reads, a pupil absent in both sessions included. Where the read
// of all of them fails, each pupil is asked on its own, and only the pupil CMIS cannot
// answer for is left out, said.
TEST_P(CmisContactsTest, AFetchStepListsWhatEachPupilsOwnReadsWould) {
  const char* const kP11LeftOut = "NOT Adding student: 'P11' AM' 'N' '' 'Red' '9' 'A\r\n";
  Doc().ParResp = 0;
  Doc().PM = 1;
  ASSERT_TRUE(env.Exec("cmis.db",
                       "INSERT INTO NSTUATTDATA (StudentId, RollCallId, SetId, CalYear, CalMonth, "
                       "Day17) SELECT StudentId, 'AFTERNOON', SetId, CalYear, CalMonth, Day17 "
                       "FROM NSTUATTDATA WHERE StudentId = 'P01' AND RollCallId = 'MORN'"));
  auto search = [&](bool fetchStep, const std::string& listed = "") {
    Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0");
    if (!listed.empty())
      Exec("INSERT INTO CurrentDay (SchoolID, RecID, Session) VALUES (" +
           std::to_string(Doc().SchID) + ", " + listed + ")");
    if (!fetchStep) return Doc().GetAbsentStudentsCMIS(0);
    CFetchStep fetch;
    Doc().GetAbsentStudentsCMIS(0);
    if (!fetch.End(Doc(), "Get Absent Students")) return -1;
    const int count = Doc().GetAbsentStudentsCMIS(0);
    fetch.SayLeftOut(Doc(), "Get Absent Students", "The other pupils have been listed.");
    return count;
  };
  ASSERT_EQ(12, search(false));
  const std::string each = Local(kColumns);
  ASSERT_NE(std::string::npos, each.find("P01|PM|N|Ann|Adams|Mother|Al|Father|"));
  std::string withoutP03;
  for (size_t from = 0, end; from < each.size(); from = end + 1) {
    end = each.find('\n', from);
    if (each.compare(from, 4, "P03|") != 0) withoutP03 += each.substr(from, end + 1 - from);
  }
  // A value CMIS cannot give: SQLite's abs() of the smallest integer is an error.
  const std::string fails = "abs(0 * ContactID - 9223372036854775807 - 1)";
  struct Case {
    const char* what;
    std::string fault, mend;
    bool p03LeftOut;
  } const cases[] = {
      {"every read answers", "", "", false},
      {"P03's relations cannot be read",
       "ALTER TABLE NSTURELCONTACTS RENAME TO RelRows; CREATE VIEW NSTURELCONTACTS AS SELECT "
       "StudentId, SetId, ContactID, CASE WHEN StudentId = 'P03' THEN " +
           fails + " ELSE ConPriority END AS ConPriority, ConRelat, ParentalResp FROM RelRows",
       "DROP VIEW NSTURELCONTACTS; ALTER TABLE RelRows RENAME TO NSTURELCONTACTS", true},
      {"a contact of P03 cannot be read",
       "ALTER TABLE NSCONTACTS RENAME TO ContactRows; CREATE VIEW NSCONTACTS AS SELECT "
       "ContactId, SetId, ConTitle, CASE WHEN ContactId = 301 THEN " +
           std::string("abs(0 * ContactId - 9223372036854775807 - 1)") +
           " ELSE Forename END AS Forename, Surname, HomePhone, WorkPhone, MobilePhone, "
           "EMailAddr, HomeAddress, HomePostCode, HomeSalut FROM ContactRows",
       "DROP VIEW NSCONTACTS; ALTER TABLE ContactRows RENAME TO NSCONTACTS", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.fault.empty()) {
      ASSERT_TRUE(env.Exec("cmis.db", c.fault));
    }
    const size_t from = DayLog().size();
    EXPECT_EQ(c.p03LeftOut ? 11 : 12, search(true));
    EXPECT_EQ(c.p03LeftOut ? withoutP03 : each, Local(kColumns));
    // A pupil its names leave out is logged whole by each step, as its own reads log it.
    const std::string log = DayLog().substr(from);
    size_t whole = 0;
    for (size_t at = log.find(kP11LeftOut); at != std::string::npos;
         at = log.find(kP11LeftOut, at + 1))
      ++whole;
    EXPECT_EQ(2u, whole);
    EXPECT_EQ(c.p03LeftOut, DayLog().find("Get Absent Students: left out, as CMIS did not answer "
                                          "for the contacts of pupil P03",
                                          from) != std::string::npos);
    if (!c.mend.empty()) {
      ASSERT_TRUE(env.Exec("cmis.db", c.mend));
    }
  }

  // A pupil listed for the morning already is marked taken when the search meets it, and
  // its afternoon mark then finds it taken, as each pupil's own reads do.
  ASSERT_EQ(10, search(false, "'P01', 'AM'"));
  const std::string takenByItsOwnReads = Local(kColumns);
  EXPECT_EQ(10, search(true, "'P01', 'AM'"));
  EXPECT_EQ(takenByItsOwnReads, Local(kColumns));
  EXPECT_EQ("AM\n", Local("SELECT Session FROM CurrentDay WHERE RecID = 'P01'"));
  EXPECT_EQ("-1\n", Local("SELECT Selected FROM Temp2 WHERE RecID = 'P01'"));
}

INSTANTIATE_TEST_SUITE_P(Dialects, CmisContactsTest, ::testing::Values(0, 1));

}  // namespace

// SIMS 7 pupils from the bridge's pupil document, home languages and relationship codes,
// on the stand-in bridge serving the fixture school.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/misimport/MisImportDb.h"

namespace {

// Loads pupils, home languages and relationship codes through the SIMS 7 bridge and checks what
// reaches Temp2 and CMISRelations, together with the log, the message boxes and the calls the
// bridge recorded. Faults are set on the shared components before a load, with a last argument of
// 1 so that a single call fails and the next one works. Where a load is going to show a box, its
// answer is pushed first. Tables and recorded calls carry over between the loads of one test, so
// later counts include the earlier ones.
class Sims7Test : public MisImportDb {
 protected:
  void SetUp() override {
    MisImportDb::SetUp();
    if (HasFatalFailure()) return;
    Kind(1, 0, 1);
  }
};

// Pupils with an unusable roll mode or a past leaving date are stored as well, with Selected set,
// so the result is the full 10. Yr_Reg is the year put before the group: 7 and 7B give 77B.
TEST_F(Sims7Test, PupilsAreStoredAndTheUncallableSelected) {
  EXPECT_EQ(10, Doc().GetTempStudentDataSIMS7(10));
  EXPECT_EQ(
      "4711|Anna|Smith|77B|7|7B|0|\n"
      "4712|Ben|O Neil|77B|7|7B|0|\n"
      "4713|Cara|Jones|88A|8|8A|0|\n"
      "4714|Dan|Guest|88A|8|8A|1|\n"
      "4715|Eve|Nullroll|99C|9|9C|1|\n"
      "4716|Finn|Left|99C|9|9C|1|\n"
      "4717|Gail|Brown|1010C|10|10C|0|\n"
      "4718|Hal|White|1010C|10|10C|0|\n"
      "4719|Ivy|Green|1111A|11|11A|0|\n"
      "4720|Jo|Black|1111A|11|11A|0|\n",
      Local("SELECT RecID, Forename, Surname, Yr_Reg, Yr, Reg, Selected <> 0, HomeLanguage "
            "FROM Temp2 ORDER BY RecID"));
  EXPECT_TRUE(Logged("Rollmode invalid for: Dan Guest RollMode: guest DOL: \r\n"));
  EXPECT_TRUE(Logged("Student has left: Finn Left RollMode: single DOL: 2001-07-20T00:00:00\r\n"));
  EXPECT_TRUE(
      Logged("Student hasnt left yet: Gail Brown RollMode: single DOL: 2099-07-20T00:00:00\r\n"));
  EXPECT_TRUE(Logged("Total Students found in GetTempStudentDataSIMS7: 10\r\n"));
  // The copy of the document stays beside the logs, for this user only.
  const std::filesystem::path copy = DriveS("Logs/students.xml");
  ASSERT_TRUE(std::filesystem::exists(copy));
  // The mask leaves only the read, write and execute bits, so equality means that neither the
  // group nor others have access.
  EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::status(copy).permissions() & std::filesystem::perms::all);

  // A second load the same day changes no row: each INSERT is refused and logged.
  Exec("UPDATE Temp2 SET Selected = -1 WHERE RecID = '4711'");
  // The result counts the pupils in the document, not the rows stored, so it is 10 again although
  // no row is added.
  EXPECT_EQ(10, Doc().GetTempStudentDataSIMS7(10));
  EXPECT_EQ("10|-1\n", Local("SELECT COUNT(*), MIN(Selected) FROM Temp2"));
  EXPECT_TRUE(
      Logged(" INSERT INTO Temp2 ([Forename],[RecID],[Surname],[Yr_Reg],[Yr],[Reg],[House],"
             "[Language],[HomeLanguage],[Selected]) VALUES('Anna','4711','Smith','77B','7',"
             "'7B','Red',0,'',0)\r\n"));
}

// The roll mode and the date are judged separately, and either can set Selected. A date that
// cannot be read counts as not left, so pupils 4 and 7 stay at 0 in spite of their 2001 dates. An
// empty roll mode is refused even when the null flag is off (pupil 5).
TEST_F(Sims7Test, LeavingDatesAndRollModes) {
  fixture::School school;
  auto pupil = [&](const std::string& id, const std::string& roll, bool nullRoll,
                   const std::string& leaving) {
    school.pupils.push_back({id,
                             "F" + id,
                             "S" + id,
                             "Year 10",
                             "10A",
                             "",
                             roll,
                             nullRoll,
                             leaving,
                             "",
                             "",
                             "",
                             "",
                             {}});
  };
  pupil("1", "MAIN", false, "");
  pupil("2", "Subsidiary", false, "2026-12-17T00:00:00");  // today counts as left
  pupil("3", "Single", false, "2026-12-18T00:00:00");
  pupil("4", "Single", false, "2001-07-20");  // no "T": not read as a date
  pupil("5", "", false, "");
  pupil("6", "Guest", false, "2001-07-20T00:00:00");
  pupil("7", "Single", false, "17/12/2001T00:00:00");  // not yyyy-mm-dd
  // Only a pointer is handed over, so the bridge has to live until the load below has finished.
  standin::CFixtureMisComponents bridge(school);
  pv::SetMisComponents(&bridge);
  // With this setting the year is not put before the group: Yr_Reg is 10A, not 1010A.
  Doc().AddYr = 1;
  EXPECT_EQ(7, Doc().GetTempStudentDataSIMS7(7));
  EXPECT_EQ("1|10|10A|0\n2|10|10A|1\n3|10|10A|0\n4|10|10A|0\n5|10|10A|1\n6|10|10A|1\n7|10|10A|0\n",
            Local("SELECT RecID, Yr, Yr_Reg, Selected <> 0 FROM Temp2 ORDER BY RecID"));
  EXPECT_TRUE(Logged("Student hasnt left yet: F4 S4 RollMode: single DOL: 2001-07-20\r\n"));
  EXPECT_TRUE(Logged("Rollmode invalid for: F6 S6 RollMode: guest"));
  EXPECT_TRUE(Logged("Student has left: F6 S6"));
}

TEST_F(Sims7Test, GeneralExceptionLogsInOnceAndAsksAgain) {
  components->Fail("sims7.GetXmlStudents", "general-exception", 1);
  EXPECT_EQ(10, Doc().GetTempStudentDataSIMS7(10));
  EXPECT_EQ(2u, components->state().CallsOf("sims7.GetXmlStudents").size());
  EXPECT_EQ((std::vector<std::string>{"simsuser", "simspw"}),
            components->state().CallsOf("sims7.LoginToSIMS").at(0).args);

  // A refused log-in: no second request, no pupil.
  Exec("DELETE FROM Temp2");
  // The table was emptied so that the zero count below speaks for this load alone. The recorded
  // requests are not reset: two from the first load and one now make 3.
  components->Fail("sims7.GetXmlStudents", "general-exception", 1);
  components->Fail("sims7.LoginToSIMS", "refuse-login", 1);
  Prompter().Push(IDOK);
  EXPECT_EQ(0, Doc().GetTempStudentDataSIMS7(10));
  EXPECT_EQ(3u, components->state().CallsOf("sims7.GetXmlStudents").size());
  EXPECT_EQ("0\n", Local("SELECT COUNT(*) FROM Temp2"));
  EXPECT_EQ(0u, Prompter().Calls().at(0).text.find("There has been a problem logging into SIMS"));
}

TEST_F(Sims7Test, BrokenDocumentAndComErrorStoreNothing) {
  // An empty result passes without a message box, so the first recorded box below belongs to the
  // COM error. That box shows the error's description, while the log has its message as well.
  components->Fail("sims7.GetXmlStudents", "no-result", 1);
  EXPECT_EQ(0, Doc().GetTempStudentDataSIMS7(10));
  components->FailCom("sims7.GetXmlStudents", static_cast<long>(0x80004005L), "Unspecified error",
                      "PV_SIMSDOTNET", "SIMS unreachable", 1);
  Prompter().Push(IDOK);
  EXPECT_EQ(0, Doc().GetTempStudentDataSIMS7(10));
  EXPECT_EQ("An error occured in TP7_getXMLstudents:\n\nSIMS unreachable",
            Prompter().Calls().at(0).text);
  EXPECT_TRUE(Logged("COM error in GetTempStudentDataSIMS7: Unspecified error SIMS unreachable"));
  EXPECT_EQ("0\n", Local("SELECT COUNT(*) FROM Temp2"));
}

TEST_F(Sims7Test, HomeLanguagesGiveLanguageNumbers) {
  Doc().Language = 1;
  // The first value of an entry is what goes into Language, not its place in the array: URD sits
  // at index 1 and gives 7. A pupil without a home language gets 0 and the bare separator ' - '.
  Doc().m_Languages[0] = {1, "English", 0, "ENG"};
  Doc().m_Languages[1] = {7, "Urdu", 0, "URD"};
  Doc().m_nLanguageCount = 2;
  Doc().GetTempStudentDataSIMS7(10);
  EXPECT_EQ("4711|1|ENG - English\n4712|7|URD - Urdu\n4713|0| - \n",
            Local("SELECT RecID, Language, HomeLanguage FROM Temp2 WHERE RecID < '4714' ORDER BY "
                  "RecID"));
  EXPECT_TRUE(Logged("No data found on TP7_getStudentHomeLanguage\r\n"));
  EXPECT_EQ(" - ", Doc().GetStudentHomeLanguageSIMS7("12x"));
}

// The old rows may go only once new codes have arrived, so after both kinds of failure the OLD row
// is still there.
TEST_F(Sims7Test, RelationshipCodesReplaceTheTableOnlyWithCodesInHand) {
  Exec("INSERT INTO CMISRelations (RelCode, RelName, Selected) VALUES ('OLD','Old',1)");
  components->FailCom("sims7.GetRelationshipCodes", static_cast<long>(0x80004005L), "Unspecified",
                      "PV_SIMSDOTNET", "down", 1);
  Prompter().Push(IDOK);
  EXPECT_EQ(0, Doc().GetRelationshipCodesSIMS7());
  EXPECT_EQ("OLD|Old|1\n", Local("SELECT RelCode, RelName, Selected FROM CMISRelations"));
  components->Fail("sims7.GetRelationshipCodes", "no-result", 1);
  EXPECT_EQ(0, Doc().GetRelationshipCodesSIMS7());
  EXPECT_EQ("OLD|Old|1\n", Local("SELECT RelCode, RelName, Selected FROM CMISRelations"));

  components->state().school.relations.push_back({"par", "lower", "9"});
  components->state().school.relations.push_back({"", "No code", "10"});
  // Five rows are stored, but the result matches the three with Selected 1. The relation without a
  // code is logged and left out.
  EXPECT_EQ(3, Doc().GetRelationshipCodesSIMS7());
  EXPECT_EQ("CAR|Carer|1\nOTH|Other|0\nPAF|Father|1\nPAM|Mother|1\npar|lower|0\n",
            Local("SELECT RelCode, RelName, Selected FROM CMISRelations ORDER BY RelCode"));
  EXPECT_TRUE(Logged("Code:  Desc: No code ID: 10 Selected: 0\r\n"));
}

}  // namespace

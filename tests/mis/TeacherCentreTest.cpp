// TeacherCentre: the choice of a pupil's two contacts, their SEEMISParent rows, the
// contact limit, and the helper's command lines.
#include "mis/HelperReaders.h"
#include "tests/mis/MisDb.h"

namespace {

// Feeds CTeacherCenter small XML documents built by Contact and Students, then checks Temp2,
// SEEMISParent and the log. Other tests let the helper run, to compare the arguments it received
// or to follow a day through the document's own steps. A contact's names and mobile number are
// derived from its id, so A becomes FA, SA and 077A and can be recognised in whichever column it
// lands.
std::string Contact(const std::string& id, const std::string& responsibility, int priority) {
  return "<Contact><MisId>" + id + "</MisId><Title>Mx</Title><Forenames>F" + id +
         "</Forenames><Surname>S" + id + "</Surname><Relationship>Carer</Relationship>" +
         "<Priority>" + std::to_string(priority) + "</Priority><ParentalResponsibility>" +
         responsibility + "</ParentalResponsibility><TelephoneMobile>077" + id +
         "</TelephoneMobile></Contact>";
}

// Wraps the contacts in a document with a single pupil, T1. The text goes in unescaped, so it must
// already be well-formed XML.
std::string Students(const std::string& contacts) {
  return "<Students><DateGenerated>07/03/2024</DateGenerated><Student><MisId>T1</MisId>"
         "<Surname>Park</Surname><Forenames>Lee</Forenames><CurrentNcYear>7</CurrentNcYear>"
         "<Reg>7A</Reg><Contacts>" +
         contacts + "</Contacts></Student></Students>";
}

class TeacherCentre : public MisDb {
 protected:
  void SetUp() override {
    MisDb::SetUp();
    if (HasFatalFailure()) return;
    School(19);
    // The space in the user name and the quotes in the password test that each still reaches the
    // helper as one argument.
    Doc().G2Un = "tc user";
    Doc().G2Pw = "tc \"pw\"";
    Doc().G2Url = "SCH9";
  }
};

// The first contact's row carries the second too; the second has a row of its own, where
// the call list finds it.
TEST_F(TeacherCentre, TheChosenPairInPriorityOrderEachWithItsRow) {
  Doc().CallProgressoApp = 0;
  // B has priority 1 and A priority 3, so B must come first although A is first in the file. The
  // two spellings of true show that case does not matter.
  WriteProg("students.xml", Students(Contact("A", "true", 3) + Contact("B", "TRUE", 1)));
  CTeacherCenter(&Doc()).ReadStudents();
  EXPECT_EQ("B|A\n", Rows("SELECT ParentRecID,ParentRecID2 FROM Temp2"));
  // A's own row has no second contact, while B's row repeats A's details; the ContactNo columns
  // hold the priorities 3 and 1.
  EXPECT_EQ("A|FA|3|<null>|<null>|<null>|<null>\nB|FB|1|FA|SA|077A|3\n",
            Rows("SELECT RecID,Par1FirstName,Par1ContactNo,Par2FirstName,Par2LastName,"
                 "Par2MobileNo,Par2ContactNo FROM SEEMISParent ORDER BY RecID"));
}

TEST_F(TeacherCentre, OnlyTheFirst49ContactsOfAPupilAreRead) {
  Doc().CallProgressoApp = 0;
  Doc().ParResp = 1;
  std::string contacts;
  // Contact 49 has priority 2, contact 50 has priority 1 and the rest have 5. If the fiftieth were
  // read, C50 would take the first place from C49.
  for (int i = 1; i <= 60; ++i)
    contacts += Contact("C" + std::to_string(i), "true", i == 49 ? 2 : i == 50 ? 1 : 5);
  WriteProg("students.xml", Students(contacts));
  CTeacherCenter(&Doc()).ReadStudents();
  EXPECT_EQ("C49|\n", Rows("SELECT ParentRecID,ParentRecID2 FROM Temp2"));
}

TEST_F(TeacherCentre, CommandLinesCarryTheDayAndKeepTheLogInOutOfTheLog) {
  std::tm tm{};
  // Years count from 1900 and months from 0, so these fields give 5 March 2024; tm_isdst of -1
  // leaves daylight saving to mktime.
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 5;
  tm.tm_hour = 9;
  tm.tm_isdst = -1;
  clock.Set(std::mktime(&tm));
  // The helper's generated date is the clock's day, written day first.
  setenv("PV_FAKE_DATEGEN", "05/03/2024", 1);
  CTeacherCenter(&Doc()).ReadStudents();
  CTeacherCenter(&Doc()).ReadSessionAttendance(0);
  const auto runs = Runs();
  ASSERT_EQ(2u, runs.size());
  // The first two entries of a recorded run are not compared; the user name, password, address,
  // school and output file follow them.
  EXPECT_EQ((std::vector<std::string>{"tc user", "tc \"pw\"", "wonde/schools/SCH9/students", "SCH9",
                                      "students.xml"}),
            std::vector<std::string>(runs[0].begin() + 2, runs[0].end()));
  EXPECT_EQ((std::vector<std::string>{"tc user", "tc \"pw\"",
                                      "wonde/schools/SCH9/attendance/2024-03-05//2024-03-05",
                                      "SCH9", "attendance.xml"}),
            std::vector<std::string>(runs[1].begin() + 2, runs[1].end()));
  EXPECT_TRUE(Logged("wonde/schools/SCH9/attendance/2024-03-05//2024-03-05 SCH9 attendance.xml"));
  EXPECT_FALSE(Logged("tc \"pw\""));
  EXPECT_FALSE(Logged("tc user"));
}

// The statements run with their values bound, but a failing or rejected one reaches the
// log as the statement reads with the values in their quotes.
TEST_F(TeacherCentre, FailingStatementsAreLoggedWithTheirValues) {
  Doc().CallProgressoApp = 0;
  std::string students = Students(Contact("A", "true", 3) + Contact("B", "TRUE", 1));
  // 23 is the length of the replaced element: 9 for the opening tag, 4 for Park and 10 for the
  // closing tag. The empty surname is what gets the pupil rejected.
  students.replace(students.find("<Surname>Park</Surname>"), 23, "<Surname></Surname>");
  WriteProg("students.xml", students);
  // Without its table both contact statements fail, while the pupil's statement still has Temp2 to
  // go to.
  Exec("DROP TABLE SEEMISParent");
  CTeacherCenter(&Doc()).ReadStudents();
  // Logged looks for the exact text, so the tabs inside the statements have to be reproduced too.
  const std::string tabs5(5, '\t'), tabs13(13, '\t');
  for (const std::string& line :
       {std::string(
            "Student insert rejected: INSERT INTO Temp2 "
            "([Forename],[RecID],[Surname],[Yr_Reg],[Yr],"
            "[Reg],[House],[ParentRecID],[ParentRecID2],[Language]) VALUES('Lee','T1','','7A','7',"
            "'7A','','B','A','0')"),
        "Parent1 contact insert failed: INSERT INTO [SEEMISParent]([RecID],[Par1FirstName],"
        "[Par1LastName],[Par1Title],[Par1HomeNo], [Par1MobileNo], [Par1WorkNo], [Par1Email], "
        "[Par1Rel], [Par1ContactNo]) VALUES " +
            tabs5 + " ('B', 'FB','SB','Mx','','077B','','','Carer','1')",
        "Parent2 contact insert failed: UPDATE [SEEMISParent] SET [Par2FirstName]='FA',"
        "[Par2LastName]='SA',[Par2Title]='Mx',[Par2HomeNo]='', " +
            tabs13 + "[Par2MobileNo]='077A', [Par2WorkNo]='', [Par2Email]='', [Par2Rel]='Carer' " +
            tabs13 + ", [Par2ContactNo]='3' WHERE RecID='B'"})
    EXPECT_TRUE(Logged(line)) << line;
  EXPECT_EQ("", Rows("SELECT RecID FROM Temp2"));
}

TEST_F(TeacherCentre, TheDayThroughTheDocumentsSteps) {
  Doc().ConnectStartupServices();
  EXPECT_EQ(1, Doc().GetStudentData());
  EXPECT_EQ("C01|C02\n", Rows("SELECT ParentRecID,ParentRecID2 FROM Temp2 WHERE RecID='P01'"));
  // The first contact's row carries the second.
  EXPECT_EQ("Anne|Bob|Father\n",
            Rows("SELECT Par1FirstName,Par2FirstName,Par2Rel FROM SEEMISParent WHERE "
                 "RecID='C01'"));
  Doc().SearchAttendanceData(0);
  // Both contacts reach the call list: the reader finds each by its own row.
  EXPECT_EQ("P01|AM|Anne|Bob|07700 900002\n",
            Rows("SELECT RecID,Session,ContactFirstName,ContactFirstName2,Phone3 FROM CurrentDay "
                 "WHERE RecID='P01'"));
  // The file outlives the reading and goes when DeleteHelperXmlFiles is called; checking it here
  // gives the later absence its meaning.
  EXPECT_TRUE(Exists(Prog("students.xml")));
  Doc().m_DayServices.DeleteHelperXmlFiles(8);
  EXPECT_FALSE(Exists(Prog("students.xml")));
  EXPECT_FALSE(Exists(Prog("attendance.xml")));
}

}  // namespace

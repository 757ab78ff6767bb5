// Scholarpack: pupils, contacts and marks from attribute rows; a row without an attribute
// is left out and the rest read; the contact re-check; the default attendance codes.
#include <algorithm>

#include "mis/HelperReaders.h"
#include "tests/mis/MisDb.h"

namespace {

// Runs the pupil, contact and attendance steps against a test database and checks the rows, log
// lines and message boxes they leave. Through the document the order is ConnectStartupServices,
// GetStudentData, then SearchAttendanceData: pupils go to Temp2, contacts to SEEMISParent, and the
// day's absences and lates to CurrentDay. One test drives CScholarpack directly, on files it
// writes itself. SetUp stops early after a fatal failure in MisDb::SetUp, because a failed ASSERT
// there leaves only that function.
class Scholarpack : public MisDb {
 protected:
  void SetUp() override {
    MisDb::SetUp();
    if (HasFatalFailure()) return;
    School(17);
  }
};

TEST_F(Scholarpack, TheDayThroughTheDocumentsSteps) {
  Doc().ConnectStartupServices();
  EXPECT_EQ(15, Doc().GetStudentData());
  EXPECT_EQ("P01|Smith|7A|7|Red|C01|C02\n",
            Rows("SELECT RecID,Surname,Yr_Reg,Yr,House,ParentRecID,ParentRecID2 FROM Temp2 "
                 "WHERE RecID='P01'"));
  EXPECT_EQ("", Rows("SELECT RecID FROM Temp2 WHERE RecID IN ('P04','P05')"));
  EXPECT_TRUE(Logged(" Status: L"));
  // A pupil without contacts holds 0 in both contact columns, not an empty text.
  EXPECT_EQ("0|0\n", Rows("SELECT ParentRecID,ParentRecID2 FROM Temp2 WHERE RecID='P03'"));
  EXPECT_EQ("Red\r\n, 1 High Street\r\n, AB1 2CD\n",
            Rows("SELECT Addr1 FROM Address WHERE StudentID='P01'"));

  Doc().SearchAttendanceData(0);
  EXPECT_EQ("P01|AM\nP03|AM\nP06|AM\nP09|AM\nP02|PM\n",
            Rows("SELECT RecID,Session FROM CurrentDay ORDER BY DOSRecID"));
  EXPECT_EQ("Anne|Mother 1 Home\n",
            Rows("SELECT ContactFirstName,Phone1Desc FROM CurrentDay WHERE RecID='P01'"));

  // Lates: the absence switch PM decides the PM pass in both modes.
  struct Case {
    int pm, latePm;
    const char* lates;
  } const cases[] = {
      {0, 1, "P07|LATE AM\n"}, {1, 0, "P07|LATE AM\n"}, {1, 1, "P07|LATE AM\nP08|LATE PM\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pm) + std::to_string(c.latePm));
    // The late rows are deleted and P07 and P08 unmarked in Temp2, so that what one case added
    // cannot pass for the result of the next.
    Exec("DELETE FROM CurrentDay WHERE Session LIKE 'LATE%'");
    Exec("UPDATE Temp2 SET Selected=0 WHERE RecID IN ('P07','P08')");
    Doc().PM = c.pm;
    Doc().LATEPM = c.latePm;
    Doc().SearchAttendanceData(1);
    EXPECT_EQ(c.lates, Rows("SELECT RecID,Session FROM CurrentDay WHERE Session LIKE 'LATE%' "
                            "ORDER BY DOSRecID"));
  }
}

TEST_F(Scholarpack, ARowWithoutAnAttributeIsLeftOutAndTheRestRead) {
  Doc().ConnectStartupServices();
  Doc().GetStudentData();
  // With this at 0 the readers take the files written below as they stand.
  Doc().CallProgressoApp = 0;
  Exec("UPDATE Temp2 SET Selected=0");
  const std::string row =
      "<row RELATIONTOPUPIL=\"Mother\" CONTACTID=\"Z1\" PARENTALRESPONSIBILITY=\"1\" "
      "LEGALSURNAME=\"New\" FORENAME=\"Nia\" TITLE=\"Ms\" SOSPRIORITY=\"1\" PUPILID=\"P03\" "
      "TELEPHONENUMBER_MOBILE=\"077\" HOMEEMAIL=\"\" TELEPHONENUMBER_WORK=\"\" "
      "TELEPHONENUMBER_HOME=\"\"/>";
  // The first row is cut just before HOMEEMAIL, so it lacks the work and home numbers as well; the
  // log names HOMEEMAIL alone. The second row has HOMEEMAIL present but empty, and is read: an
  // empty value is not a missing attribute.
  WriteProg("ScholarPackContacts.xml",
            "<x>" + row.substr(0, row.find(" HOMEEMAIL")) + "/>" + row + "</x>");
  const std::string pupil =
      "<row PUPILID=\"Q0\" ENROLMENTSTATUS=\"C\" LEGALSURNAME=\"Quinn\" FORENAME=\"Quin\" "
      "YEARGROUP=\"7\" CLASS=\"7A\" HOUSENAME=\"\" SUBDWELLING=\"\" DWELLING=\"\" "
      "STREET=\"1 Q Road\" LOCALITY=\"\" TOWN=\"\" POSTTOWN=\"\" COUNTY=\"\" ZIPCODE=\"\"/>";
  // Q1 breaks off after LEGALSURNAME, so FORENAME is one of several attributes it lacks and the
  // one the log is expected to name. Q0 has them all, many of them empty.
  WriteProg("ScholarPackStudents.xml",
            "<x><DateGenerated>07/03/2024</DateGenerated>"
            "<row PUPILID=\"Q1\" ENROLMENTSTATUS=\"C\" "
            "LEGALSURNAME=\"Quinn\"/>" +
                pupil + "</x>");
  WriteProg("ScholarPackAttendanceDataAM.xml",
            "<x><DateGenerated>07/03/2024</DateGenerated><Session>AM</Session>"
            "<row CODE=\"N\"/><row CODE=\"N\" PUPILID=\"P10\"/></x>");
  CScholarpack reader(&Doc());
  // The count covers rows that were read: two rows in the file, one left out, gives 1.
  EXPECT_EQ(1, reader.ReadStudents());
  reader.ReadContacts();
  EXPECT_EQ(1, reader.ReadAttendance(0, "AM"));
  EXPECT_EQ("Quin|Quinn\n", Rows("SELECT Forename,Surname FROM Temp2 WHERE RecID='Q0'"));
  EXPECT_EQ("", Rows("SELECT RecID FROM Temp2 WHERE RecID='Q1'"));
  // P03 came from the earlier GetStudentData, so this also shows that ReadStudents added Q0
  // without removing the pupils already there.
  EXPECT_EQ("Nia|Z1\n", Rows("SELECT s.Par1FirstName,t.ParentRecID FROM SEEMISParent s, Temp2 t "
                             "WHERE s.RecID='Z1' AND t.RecID='P03'"));
  EXPECT_EQ("P10|AM\n", Rows("SELECT RecID,Session FROM CurrentDay"));
  struct Case {
    const char* file;
    const char* attribute;
  } const cases[] = {{"ScholarPackStudents.xml", "FORENAME"},
                     {"ScholarPackContacts.xml", "HOMEEMAIL"},
                     {"ScholarPackAttendanceDataAM.xml", "PUPILID"}};
  std::vector<std::string> shown;
  for (const auto& call : Prompter().Calls()) shown.push_back(call.text);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_TRUE(Logged(std::string(c.file) + ": row 1 skipped: the row lacks the attribute " +
                       c.attribute));
    const std::string told = std::string("1 row(s) of ") + c.file +
                             " could not be read and were left out\nThe log names each of them";
    // The whole text is compared, so the count of 1 and the file name must both be right for each
    // of the three files.
    EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(), told));
  }
}

// The re-check has the helper read the contacts again, then empties the staged contacts
// and stages what it read; when the staging cannot be emptied nothing is read into it,
// so no contact is staged twice.
TEST_F(Scholarpack, RecheckReadsTheContactsAgainOnlyIntoEmptiedStaging) {
  Doc().ConnectStartupServices();
  ASSERT_EQ(15, Doc().GetStudentData());
  Doc().SearchAttendanceData(0);
  Doc().ValidateData();
  // The planted name makes the refill visible; without it Anne would be there whether or not the
  // re-check wrote anything.
  Exec("UPDATE CurrentDay SET ContactFirstName='stale' WHERE RecID='P01'");
  Doc().OnRecheckParentContacts();
  EXPECT_EQ("Anne\n", Rows("SELECT ContactFirstName FROM CurrentDay WHERE RecID='P01'"));
  EXPECT_TRUE(Logged("Parent contact update for StudentID: P01 Parent1ID: C01 Parent2ID: C02"));

  const std::string staged = Rows("SELECT RecID FROM SEEMISParent ORDER BY RecID");
  // SQLite fires this trigger for a row about to be deleted and aborts the statement, so the
  // staging keeps its rows, as the list taken just before confirms.
  Exec("CREATE TRIGGER held BEFORE DELETE ON SEEMISParent BEGIN SELECT RAISE(ABORT, 'held'); END");
  Exec("UPDATE CurrentDay SET ContactFirstName='stale' WHERE RecID='P01'");
  Doc().OnRecheckParentContacts();
  EXPECT_EQ(staged, Rows("SELECT RecID FROM SEEMISParent ORDER BY RecID"));
  // The rows are filled from the staging as it was.
  EXPECT_EQ("Anne\n", Rows("SELECT ContactFirstName FROM CurrentDay WHERE RecID='P01'"));
}

TEST_F(Scholarpack, AnEmptyAttendanceCodeFileGetsTheDefaultList) {
  Doc().m_nMISKind = 9;
  WriteDriveS("Attcodes.ini", "");
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  // The default list is written back to the file as well as loaded, and must match the golden copy
  // in the source tree exactly.
  EXPECT_EQ(Read(std::string(PV_SOURCE_DIR) + "/tests/mis/golden/Attcodes.ini"),
            Read(DriveS("Attcodes.ini")));
  EXPECT_EQ("Q", Doc().m_AttCodes[8].Code);
  EXPECT_EQ("Not on roll", Doc().m_AttCodes[24].Name);
  // A file with codes is left as it is.
  WriteDriveS("Attcodes.ini", "N - No reason\r\n");
  Doc().CreateAttCodeArray();
  EXPECT_EQ("N - No reason\r\n", Read(DriveS("Attcodes.ini")));
  // The file now has one code, so a second entry here would be left over from the default list
  // loaded by the first call.
  EXPECT_EQ("", Doc().m_AttCodes[1].Code);
}

}  // namespace

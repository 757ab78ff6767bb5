// Scholarpack: pupils, contacts and marks from attribute rows; a row without an attribute
// leaves every table as it was; the default attendance codes.
#include "mis/HelperReaders.h"
#include "tests/mis/MisDb.h"

namespace {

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
  EXPECT_EQ(1, Doc().GetStudentData());
  EXPECT_EQ("P01|Smith|7A|7|Red|C01|C02\n",
            Rows("SELECT RecID,Surname,Yr_Reg,Yr,House,ParentRecID,ParentRecID2 FROM Temp2 "
                 "WHERE RecID='P01'"));
  EXPECT_EQ("", Rows("SELECT RecID FROM Temp2 WHERE RecID IN ('P04','P05')"));
  EXPECT_TRUE(Logged(" Status: L"));
  EXPECT_EQ("0|0\n", Rows("SELECT ParentRecID,ParentRecID2 FROM Temp2 WHERE RecID='P03'"));
  EXPECT_EQ("Red\r\n, 1 High Street\r\n, AB1 2CD\n",
            Rows("SELECT Addr1 FROM Address WHERE StudentID='P01'"));

  Doc().SearchAttendanceData(0);
  EXPECT_EQ("P01|AM\nP03|AM\nP06|AM\nP09|AM\nP02|PM\n",
            Rows("SELECT RecID,Session FROM CurrentDay ORDER BY DOSRecID"));
  EXPECT_EQ("Anne|Mother 1 Home\n",
            Rows("SELECT ContactFirstName,Phone1Desc FROM CurrentDay WHERE RecID='P01'"));

  // Lates: the PM file is read when the PM lates are on, whatever the PM absences.
  Doc().PM = 0;
  Doc().SearchAttendanceData(1);
  EXPECT_EQ("P07|LATE AM\nP08|LATE PM\n",
            Rows("SELECT RecID,Session FROM CurrentDay WHERE Session LIKE 'LATE%' ORDER BY "
                 "DOSRecID"));
}

TEST_F(Scholarpack, ARowWithoutAnAttributeLeavesEveryTableAsItWas) {
  Doc().ConnectStartupServices();
  Doc().GetStudentData();
  Doc().CallProgressoApp = 0;
  Exec("UPDATE Temp2 SET Selected=0");
  const std::string tables[] = {
      "SELECT * FROM Temp2 ORDER BY DOSRecID", "SELECT * FROM SEEMISParent ORDER BY RecID",
      "SELECT * FROM Address ORDER BY StudentID", "SELECT RecID FROM CurrentDay"};
  std::vector<std::string> before;
  for (const std::string& sql : tables) before.push_back(Rows(sql));
  const std::string row =
      "<row RELATIONTOPUPIL=\"Mother\" CONTACTID=\"Z1\" PARENTALRESPONSIBILITY=\"1\" "
      "LEGALSURNAME=\"New\" FORENAME=\"Nia\" TITLE=\"Ms\" SOSPRIORITY=\"1\" PUPILID=\"P03\" "
      "TELEPHONENUMBER_MOBILE=\"077\" HOMEEMAIL=\"\" TELEPHONENUMBER_WORK=\"\" "
      "TELEPHONENUMBER_HOME=\"\"/>";
  WriteProg("ScholarPackContacts.xml",
            "<x>" + row + row.substr(0, row.find(" HOMEEMAIL")) + "/>" + row + "</x>");
  const std::string pupil =
      "<row PUPILID=\"Q0\" ENROLMENTSTATUS=\"C\" LEGALSURNAME=\"Quinn\" FORENAME=\"Quin\" "
      "YEARGROUP=\"7\" CLASS=\"7A\" HOUSENAME=\"\" SUBDWELLING=\"\" DWELLING=\"\" "
      "STREET=\"1 Q Road\" LOCALITY=\"\" TOWN=\"\" POSTTOWN=\"\" COUNTY=\"\" ZIPCODE=\"\"/>";
  WriteProg("ScholarPackStudents.xml", "<x><DateGenerated>07/03/2024</DateGenerated>" + pupil +
                                           "<row PUPILID=\"Q1\" ENROLMENTSTATUS=\"C\" "
                                           "LEGALSURNAME=\"Quinn\"/></x>");
  WriteProg("ScholarPackAttendanceDataAM.xml",
            "<x><DateGenerated>07/03/2024</DateGenerated><Session>AM</Session>"
            "<row CODE=\"N\" PUPILID=\"P10\"/><row CODE=\"N\"/></x>");
  CScholarpack reader(&Doc());
  EXPECT_EQ(0, reader.ReadStudents());
  reader.ReadContacts();
  EXPECT_EQ(0, reader.ReadAttendance(0, "AM"));
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i], Rows(tables[i])) << tables[i];
  EXPECT_TRUE(Logged("a row lacks the attribute FORENAME"));
  EXPECT_TRUE(Logged("a row lacks the attribute HOMEEMAIL"));
  EXPECT_TRUE(Logged("a row lacks the attribute PUPILID"));
  EXPECT_EQ("Unspecified Error occured", Prompter().Calls().back().text);
}

TEST_F(Scholarpack, AnEmptyAttendanceCodeFileGetsTheDefaultList) {
  Doc().m_nMISKind = 9;
  WriteDriveS("Attcodes.ini", "");
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  EXPECT_EQ(Read(std::string(PV_SOURCE_DIR) + "/tests/mis/golden/Attcodes.ini"),
            Read(DriveS("Attcodes.ini")));
  EXPECT_EQ("Q", Doc().m_AttCodes[8].Code);
  EXPECT_EQ("Not on roll", Doc().m_AttCodes[24].Name);
  // A file with codes is left as it is.
  WriteDriveS("Attcodes.ini", "N - No reason\r\n");
  Doc().CreateAttCodeArray();
  EXPECT_EQ("N - No reason\r\n", Read(DriveS("Attcodes.ini")));
  EXPECT_EQ("", Doc().m_AttCodes[1].Code);
}

}  // namespace

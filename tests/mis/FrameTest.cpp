// What the helper-program readers share, on the DataShare and Scholarpack readers: the
// DateGenerated rule, reusing a file of the day, the argument vector, the time limit,
// cut, renamed and re-encoded files.
#include "mis/HelperReaders.h"
#include "tests/mis/MisDb.h"

namespace {

std::string StudentsFile(const std::string& date, const std::string& forename = "Amy",
                         const std::string& encoding = "utf-8") {
  return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?><ArrayOfStudentBasic>" +
         (date == "none" ? "" : "<DateGenerated>" + date + "</DateGenerated>") +
         "<StudentBasic><studentId>P01</studentId><firstName>" + forename +
         "</firstName><surname>Smith</surname><currentClass>A</currentClass>"
         "<currentyearGroup>7</currentyearGroup></StudentBasic></ArrayOfStudentBasic>";
}

class Frame : public MisDb {
 protected:
  void SetUp() override {
    MisDb::SetUp();
    if (HasFatalFailure()) return;
    School(20);
    Doc().G2Url = "ds-42";
  }
};

TEST_F(Frame, DateGeneratedMustBeTodayWithTwoDigitDayAndMonth) {
  Doc().CallProgressoApp = 0;
  struct Case {
    const char* date;
    bool staged;
    const char* logged;
  } const cases[] = {{"07/03/2024", true, nullptr},
                     {"7/3/2024", false, "Date on file invalid: 7/3/2024"},
                     {"06/03/2024", false, "Date on file invalid: 06/03/2024"},
                     // White space around the text is no part of it, as the DOM reads it.
                     {"\r\n  07/03/2024 ", true, nullptr},
                     {"07/03/2024 x", false, "Date on file invalid: 07/03/2024 x"},
                     {"none", false, "Date on file invalid: \r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    Exec("DELETE FROM Temp2");
    WriteProg("students.xml", StudentsFile(c.date));
    // A refused file is no pupil list: the day's start must not go on as if loaded.
    EXPECT_EQ(c.staged ? 1 : 0, CIntegrisDataShare(&Doc()).ReadStudents());
    EXPECT_EQ(c.staged ? "P01\n" : "", Rows("SELECT RecID FROM Temp2"));
    if (c.logged) {
      EXPECT_TRUE(Logged(c.logged));
    }
  }
}

TEST_F(Frame, AFileOfTheDayIsReusedUntilTheFilesAreDeleted) {
  WriteProg("Students.XML", StudentsFile("07/03/2024"));
  CIntegrisDataShare(&Doc()).ReadStudents();
  EXPECT_TRUE(Runs().empty());
  EXPECT_EQ("P01\n", Rows("SELECT RecID FROM Temp2"));

  CIntegrisDataShare(&Doc()).DeleteXmlFiles();
  EXPECT_FALSE(Exists(Prog("Students.XML")));
  Exec("DELETE FROM Temp2");
  CIntegrisDataShare(&Doc()).ReadStudents();
  const auto runs = Runs();
  ASSERT_EQ(1u, runs.size());
  EXPECT_EQ(Prog(""), runs[0][0] + "/");  // the program folder is the helper's
  EXPECT_EQ((std::vector<std::string>{"students", "ds-42"}),
            std::vector<std::string>(runs[0].begin() + 2, runs[0].end()));
  EXPECT_EQ(14, std::stoi(Rows("SELECT count(*) FROM Temp2")));
}

TEST_F(Frame, SettingsWithBlanksAndQuotesStayOneArgumentAndPasswordsStayOutOfTheLog) {
  School(17);
  Doc().G2Url = "school 7";
  Doc().G2Un = "o'neil \"admin\"";
  Doc().G2Pw = "pa ss\"word";
  Doc().G2Sc = "https://sp.example.org/a b";
  CScholarpack(&Doc()).ReadStudents();
  const auto runs = Runs();
  ASSERT_EQ(1u, runs.size());
  EXPECT_EQ((std::vector<std::string>{"school 7", "o'neil \"admin\"", "pa ss\"word", "students",
                                      "https://sp.example.org/a b"}),
            std::vector<std::string>(runs[0].begin() + 2, runs[0].end()));
  EXPECT_FALSE(Logged("pa ss\"word"));
  EXPECT_FALSE(Logged("o'neil"));
  EXPECT_TRUE(Logged("Gaskolin.exe students"));
}

TEST_F(Frame, AHelperPastItsTimeIsStoppedAndItsFileDeletedAndNothingChanges) {
  // The day's first attendance run left its file; the second run hangs.
  CIntegrisDataShare(&Doc()).ReadStudents();
  CIntegrisDataShare(&Doc()).ReadContacts();
  const std::string temp2 = Rows("SELECT * FROM Temp2 ORDER BY DOSRecID");
  const std::string parents = Rows("SELECT * FROM SEEMISParent ORDER BY RecID, Par1ContactNo");
  ASSERT_TRUE(Exists(Prog("contacts.xml")));
  Doc().m_nHelperWaitMs = 300;
  setenv("PV_FAKE_SLEEP_MS", "5000", 1);

  EXPECT_EQ(0, CIntegrisDataShare(&Doc()).ReadAttendance(0));
  EXPECT_TRUE(Logged("Helper program timed out: Delmarek.exe attendancesessions"));
  EXPECT_FALSE(Exists(Prog("attendancesessions.xml")));
  EXPECT_EQ("", Rows("SELECT RecID FROM CurrentDay"));

  // A re-check deletes the contacts file; the contacts run then hangs.
  Exec("DELETE FROM SEEMISParent");
  const std::string emptied = Rows("SELECT * FROM Temp2 ORDER BY DOSRecID");
  CIntegrisDataShare(&Doc()).DeleteXmlFiles();
  EXPECT_EQ(0, CIntegrisDataShare(&Doc()).ReadContacts());
  EXPECT_TRUE(Logged("Helper program timed out: Delmarek.exe contacts"));
  EXPECT_EQ(emptied, Rows("SELECT * FROM Temp2 ORDER BY DOSRecID"));
  EXPECT_EQ("", Rows("SELECT * FROM SEEMISParent"));
  EXPECT_EQ(temp2, emptied);
  EXPECT_FALSE(parents.empty());
  ASSERT_GE(Prompter().Calls().size(), 2u);
  EXPECT_EQ("Helper program timed out: Delmarek.exe contacts", Prompter().Calls().back().text);
}

TEST_F(Frame, CutEmptyOrMisnamedFilesAreHandledWholeOrNotAtAll) {
  struct Case {
    const char* name;
    const char* cut;
    const char* nameCase;
    bool staged;
  } const cases[] = {{"cut file", "400", nullptr, false},
                     {"empty file", "0", nullptr, false},
                     {"upper-case name", nullptr, "upper", true},
                     {"lower-case name", nullptr, "lower", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM Temp2");
    CIntegrisDataShare(&Doc()).DeleteXmlFiles();
    for (const char* name : {"STUDENTS.XML", "students.xml"}) std::filesystem::remove(Prog(name));
    c.cut ? setenv("PV_FAKE_CUT", c.cut, 1) : unsetenv("PV_FAKE_CUT");
    c.nameCase ? setenv("PV_FAKE_CASE", c.nameCase, 1) : unsetenv("PV_FAKE_CASE");
    CIntegrisDataShare(&Doc()).ReadStudents();
    EXPECT_EQ(c.staged ? 14 : 0, std::stoi(Rows("SELECT count(*) FROM Temp2")));
    if (!c.staged) {
      EXPECT_TRUE(Logged("students.xml could not be read: "));
    }
  }
}

TEST_F(Frame, DeclaredEncodingsBecomeUtf8) {
  Doc().CallProgressoApp = 0;
  struct Case {
    const char* encoding;
    std::string forename;  // as the file holds it
  } const cases[] = {{"windows-1252", "Zo\xEB"}, {"ISO-8859-1", "Zo\xEB"}, {"utf-8", "Zo\xC3\xAB"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    Exec("DELETE FROM Temp2");
    WriteProg("students.xml", StudentsFile("07/03/2024", c.forename, c.encoding));
    CIntegrisDataShare(&Doc()).ReadStudents();
    EXPECT_EQ("Zo\xC3\xAB\n", Rows("SELECT Forename FROM Temp2"));
  }
}

}  // namespace

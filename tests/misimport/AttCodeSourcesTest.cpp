// The attendance-code table filled from the MIS itself: SIMS .net (with or without the
// school's own Attcodes.ini, the SIMS folder chosen when its connect file is missing),
// the SIMS 7 bridge with its Lesson Monitor settings, the Integris G2 link with its error
// rows, and the Progresso helper's AttendanceCodes.xml.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/ParvistoPDoc.h"
#include "mis/MisComponents.h"
#include "testing/misstandins/MisStandIns.h"
#include "tests/core/DocFixture.h"

namespace {

class AttCodeSourcesTest : public ::testing::Test, public DocFixture {
 protected:
  void SetUp() override {
    Doc().DataFilePath = "S:\\Data";
    Doc().LogFilePath = "S:\\Logs";
    Doc().SIMSServer = "S:\\SIMS";
    Doc().SIMSQLLogin = "simsuser";
    Doc().SIMSQLPassword = "simspw";
    std::filesystem::create_directories(DriveS("Logs"));
    std::filesystem::create_directories(DriveS("Data"));
    std::filesystem::create_directories(DriveS("SIMS/Parvisto"));
    WriteDriveS("SIMS/connect.ini", "[Connect]\r\n");
    Doc().OpenLog();
    components = standin::CFixtureMisComponents::FromFile(PV_FIXTURE_SCHOOL);
    ASSERT_EQ("", components->LoadError());
    pv::SetMisComponents(components.get());
  }
  void TearDown() override { pv::SetMisComponents(nullptr); }
  void Use(int interfaceType, int kind, int sims7 = 0) {
    Doc().InterfaceType = interfaceType;
    Doc().m_nMISKind = kind;
    Doc().SIMSAttendance7 = sims7;
  }
  // The table as "code=description;" entries.
  std::string Table() {
    std::string out;
    for (int i = 0; i < kAttendanceCodeCapacity && !Doc().m_AttCodes[i].Code.empty(); ++i)
      out += Doc().m_AttCodes[i].Code + "=" + Doc().m_AttCodes[i].Name + ";";
    return out;
  }
  std::string Log() {
    std::string text;
    for (const auto& e : std::filesystem::directory_iterator(DriveS("Logs")))
      text += Read(e.path().string());
    return text;
  }
  bool Logged(const std::string& line) { return Log().find(line) != std::string::npos; }
  size_t Calls(const std::string& name) { return components->state().CallsOf(name).size(); }
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& c : Prompter().Calls())
      if (c.kind == "MessageBox") out.push_back(c.text);
    return out;
  }

  std::unique_ptr<standin::CFixtureMisComponents> components;
};

const char kFixtureCodes[] =
    "/=Present (AM);\\=Present (PM);N=No reason;O=Unauthorised absence;"
    "L=Late (Before registers closed);";

}  // namespace

TEST_F(AttCodeSourcesTest, SimsNet) {
  Use(1, 0);
  // No file of the school's own: log in, codes from the SIMS reply.
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  EXPECT_EQ(kFixtureCodes, Table());
  EXPECT_EQ(1u, Calls("sims.Login"));
  // The SIMS session value (the stand-in hands out 4100) is never logged.
  EXPECT_TRUE(Logged("SIMS ConnSignature: received"));
  EXPECT_FALSE(Logged("4100"));
  EXPECT_TRUE(Logged("Logged into SIMS SQL ok"));
  EXPECT_TRUE(Logged("Path to SIMS server: S:\\SIMS"));
  // Logged in already: no second log-in.
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  EXPECT_EQ(1u, Calls("sims.Login"));

  // ReadINICodes with a new, empty file: the codes from SIMS are written into it.
  Doc().ReadINICodes = 1;
  WriteDriveS("SIMS/Parvisto/Attcodes.ini", "");
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  EXPECT_EQ(kFixtureCodes, Table());
  EXPECT_EQ(
      "/ - Present (AM)\r\n\\ - Present (PM)\r\nN - No reason\r\nO - Unauthorised absence\r\n"
      "L - Late (Before registers closed)\r\n",
      Read(DriveS("SIMS/Parvisto/Attcodes.ini")));

  // The school's own file: its codes, SIMS not asked for codes, still logged in.
  const size_t requests = Calls("sims.XmlRequest") + Calls("sims.attendance.XmlRequest");
  Doc().m_nSIMSLoginHandle = 0;
  WriteDriveS("SIMS/Parvisto/Attcodes.ini", "X - Exam\r\nY - Away\r\n");
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  EXPECT_EQ("X=Exam;Y=Away;", Table());
  EXPECT_EQ(2u, Calls("sims.Login"));
  EXPECT_EQ(requests, Calls("sims.XmlRequest") + Calls("sims.attendance.XmlRequest"));

  // Only rejected lines: each logged, then the codes come from SIMS.
  WriteDriveS("SIMS/Parvisto/Attcodes.ini", "X - \r\nY -\r\n");
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  EXPECT_TRUE(Logged("Rejected Code : X Name: "));
  EXPECT_TRUE(Logged("Rejected Code : Y Name: "));
  EXPECT_EQ(kFixtureCodes, Table());
  EXPECT_TRUE(Prompter().Calls().empty());
}

TEST_F(AttCodeSourcesTest, SimsNetRefusedLogInAndTheSimsFolder) {
  Use(1, 0);
  components->Fail("sims.Login", "refuse-login");
  EXPECT_EQ(1, Doc().CreateAttCodeArray());
  EXPECT_EQ(2u, Calls("sims.Login"));
  EXPECT_TRUE(Logged("Failed to log into SIMS SQL usingsimsuser"));
  EXPECT_EQ("", Table());
  components->state().faults.clear();

  // No connect file: a wrong folder, then the right one.
  Doc().SIMSServer = "S:\\Elsewhere";
  std::filesystem::create_directories(DriveS("Wrong"));
  // Each message takes its OK from the queue before the folder browser.
  Prompter().Push(IDOK);
  Prompter().PushPath("S:\\Wrong");
  Prompter().Push(IDOK);
  Prompter().Push(IDOK);
  Prompter().PushPath("S:\\SIMS");
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  EXPECT_EQ("S:\\SIMS", Doc().SIMSServer);
  EXPECT_EQ((std::vector<std::string>{
                "Please browse to your 'SIMS' folder, on your SIMS server",
                "Invalid path to SIMS server(eg S:\\SIMS)\nPlease check & try again",
                "Please browse to your 'SIMS' folder, on your SIMS server"}),
            Messages());
  EXPECT_EQ("Pick a Drive", Prompter().Calls()[1].text);

  // The browser cancelled: no folder, and the log-in still runs.
  Doc().SIMSServer = "S:\\Elsewhere";
  Doc().m_nSIMSLoginHandle = 0;
  const size_t logins = Calls("sims.Login");
  Prompter().Push(IDOK);
  Prompter().PushPath("", IDCANCEL);
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  EXPECT_EQ("", Doc().SIMSServer);
  EXPECT_EQ(logins + 1, Calls("sims.Login"));
  EXPECT_EQ(kFixtureCodes, Table());
}

TEST_F(AttCodeSourcesTest, Sims7) {
  Use(1, 0, 1);
  Doc().m_nMaxLessons = 0;
  // The mappings are emptied up to and including the number of periods, then read.
  WriteDriveS("Data/Parvisto/LessonMapping.INI", "P1:LESSON 1\r\n");
  Doc().m_LessonMappings[5] = {"5", "five"};
  Doc().m_LessonMappings[6] = {"6", "six"};
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  EXPECT_EQ(kFixtureCodes, Table());
  EXPECT_EQ(5, Doc().m_nMaxLessons);
  EXPECT_EQ("LESSON 1", Doc().m_LessonMappings[0].Two);
  EXPECT_EQ("", Doc().m_LessonMappings[5].One);
  EXPECT_EQ("six", Doc().m_LessonMappings[6].Two);
  const std::string log = Log();
  for (const char* line :
       {"Lesson Monitor Settings START: ", "Copy Reason For Absence from Sessions to Lessons: T",
        "No of Periods: 5 CopyLessonMarks AM: T CopyLessonMarks PM: T",
        "SessionAutoupdate AM: F SessionAutoupdate PM: F",
        "SessionAutoupdate Mark AM:  SessionAutoupdate Mark PM: ", "Lesson Monitor Settings END: ",
        "*** TP7 Attendance codes - start ***", "N No reason",
        "*** TP7 Attendance codes - end ***"})
    EXPECT_NE(std::string::npos, log.find(line)) << line;
  EXPECT_FALSE(Doc().IsWaitOpen());

  // A new, empty Attcodes.ini stays empty for a SIMS 7 school.
  Doc().ReadINICodes = 1;
  WriteDriveS("SIMS/Parvisto/Attcodes.ini", "");
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  EXPECT_EQ("", Read(DriveS("SIMS/Parvisto/Attcodes.ini")));
  Doc().ReadINICodes = 0;

  // The log-in refused twice: logged, no codes, start-up goes on.
  components->Fail("sims7.LoginToSIMS", "refuse-login", 2);
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  EXPECT_TRUE(Logged("Failed to log in - trying again"));
  EXPECT_TRUE(Logged("Error logging into SIMS: Message: Login failed"));
  EXPECT_EQ("", Table());

  // No code array.
  components->Fail("sims7.GetAttCodeArray", "no-result", 1);
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  EXPECT_TRUE(Logged("No data found on TP7_getAttCodeArray"));
  EXPECT_EQ("", Table());
}

TEST_F(AttCodeSourcesTest, IntegrisG2) {
  Use(12, 2);
  Doc().G2Url = "https://g2.example/link";
  Doc().G2Sc = "SC1";
  Doc().G2Un = "user";
  Doc().G2Pw = "pw";
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  EXPECT_EQ(kFixtureCodes, Table());
  EXPECT_EQ("https://g2.example/link|SC1|user|pw|0||||20",
            components->state().CallsOf("g2.GetAttendanceCodes")[0].args[0]);

  // Error rows, "error" in any case or holding "exception": one message each, the rest
  // loaded.
  for (const char* code : {"ERROR", "eRRor 17", "Link exception"}) {
    SCOPED_TRACE(code);
    const size_t before = Messages().size();
    components->ErrorRow("g2.GetAttendanceCodes", {code, "Scope not found"}, 1);
    EXPECT_EQ(0, Doc().CreateAttCodeArray());
    EXPECT_EQ(kFixtureCodes, Table());
    ASSERT_EQ(before + 1, Messages().size());
    EXPECT_EQ(std::string("An error has occured whilst connecting to Integris G2\n\n") + code +
                  "\nScope not found",
              Messages().back());
    EXPECT_TRUE(Logged(std::string("G2 error in CreateAttCodeArray: ") + code));
  }

  // No table: a failure result of its own.
  components->Fail("g2.GetAttendanceCodes", "no-result", 1);
  EXPECT_EQ(3, Doc().CreateAttCodeArray());
  components->state().unavailable.push_back("g2");
  EXPECT_EQ(3, Doc().CreateAttCodeArray());
}

TEST_F(AttCodeSourcesTest, ProgressoHelperFile) {
  Use(16, 5);
  Doc().G2Un = "PRG 42";
  std::filesystem::create_directories(Prog("Progresso"));
  std::filesystem::copy_file(PV_FAKE_FENNIMOR, Prog("Progresso/Fennimor.exe"));
  setenv("PV_FIXTURE_SCHOOL", PV_FIXTURE_SCHOOL, 1);
  setenv("PV_FAKE_RECORD", Prog("runs.txt").c_str(), 1);
  unsetenv("PV_FAKE_HANG_MS");
  unsetenv("PV_FAKE_BROKEN");
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  EXPECT_EQ(kFixtureCodes, Table());
  EXPECT_TRUE(Logged("AttendanceCodes.xml load ok"));
  // Run in the program folder with the argument text split at blanks.
  const std::string run = Prog("").substr(0, Prog("").size() - 1) + "\tPRG\t42\tattcodes\n";
  EXPECT_EQ(run, Read(Prog("runs.txt")));
  // The file is there: the helper is not run again.
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  EXPECT_EQ(kFixtureCodes, Table());
  EXPECT_EQ(run, Read(Prog("runs.txt")));

  // A file of another writer: codes cleaned, other elements and attributes passed over; a
  // broken file loads nothing.
  WriteProg("attendancecodes.XML",
            "<?xml version=\"1.0\"?><Codes><AttendanceCode id=\"1\"><Name>Dentist's</Name>"
            "<Other>x</Other><Code>M</Code></AttendanceCode></Codes>");
  std::filesystem::remove(Prog("AttendanceCodes.xml"));
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  EXPECT_EQ("M=Dentist s;", Table());
  WriteProg("attendancecodes.XML", "<Codes><AttendanceCode><Code>M</Co");
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  EXPECT_EQ("", Table());
  EXPECT_TRUE(Logged("AttendanceCodes.xml could not be read: "));
}

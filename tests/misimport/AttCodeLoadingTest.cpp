// The attendance-code table filled for the interface types that read Attcodes.ini of the
// shared data folder: the built-in lists written into a new file, the school's own file,
// and files with lines the reader leaves out.
#include <gtest/gtest.h>

#include "core/ParvistoPDoc.h"
#include "tests/core/DocFixture.h"

namespace {

class AttCodeLoadingTest : public ::testing::Test, public DocFixture {
 protected:
  void SetUp() override {
    Doc().DataFilePath = "S:\\Data";
    Doc().LogFilePath = "S:\\Logs";
    std::filesystem::create_directories(DriveS("Logs"));
    std::filesystem::create_directories(DriveS("Data"));
    Doc().OpenLog();
  }
  void Use(int interfaceType, int kind) {
    Doc().InterfaceType = interfaceType;
    Doc().m_nMISKind = kind;
  }
  int Count() {
    int n = 0;
    while (n < kAttendanceCodeCapacity && !Doc().m_AttCodes[n].Code.empty()) ++n;
    return n;
  }
  std::string Log() {
    std::string text;
    for (const auto& e : std::filesystem::directory_iterator(DriveS("Logs")))
      text += Read(e.path().string());
    return text;
  }
};

}  // namespace

TEST_F(AttCodeLoadingTest, NewFileGetsTheInterfaceTypesList) {
  const struct {
    int type, kind, count;
    const char *first, *last, *head, *tail;
  } cases[] = {
      {8, 3, 23, "---", "wrk", "--- = Present\r\nabs = Absent\r\n", "wrk = Work Experience\r\n"},
      {10, 10, 20, "H", "W", "H - Annual Family Holiday (Agreed)\r\n",
       "O - Unauthorised Absent "
       "/Parvisto\r\nW - Work "
       "Experience"},
      {11, 4, 25, "H", "Z", "H - Annual Family Holiday (Agreed)\r\nP - ",
       "W - Work Experience\r\nD - Dual registration\r\nF - Extended Family Holiday\r\nG - "
       "Familiy Holiday (not agreed)\r\nX - Non-compulsory absence\r\nZ - Pupil not yet on roll"},
      // Progresso REST, Scholarpack, TeacherCentre and DataShare: the Scholarpack list.
      {18, 6, 25, "/", "Z", "/ - Present (AM)\r\n\\ - Present (PM)\r\n", "Z - Not on roll\r\n"},
      {17, 7, 25, "/", "Z", "/ - Present (AM)\r\n", "Z - Not on roll\r\n"},
      {19, 8, 25, "/", "Z", "/ - Present (AM)\r\n", "Z - Not on roll\r\n"},
      {20, 9, 25, "/", "Z", "/ - Present (AM)\r\n", "Z - Not on roll\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    std::filesystem::remove(DriveS("Data/Attcodes.ini"));
    Use(c.type, c.kind);
    EXPECT_EQ(0, Doc().CreateAttCodeArray());
    EXPECT_EQ(c.count, Count());
    EXPECT_EQ(c.first, Doc().m_AttCodes[0].Code);
    EXPECT_EQ(c.last, Doc().m_AttCodes[c.count - 1].Code);
    if (c.type == 8) {
      EXPECT_EQ("Present", Doc().m_AttCodes[0].Name);
    }
    const std::string file = Read(DriveS("Data/Attcodes.ini"));
    EXPECT_EQ(0u, file.find(c.head));
    EXPECT_EQ(file.size() - std::string(c.tail).size(), file.rfind(c.tail));
    // A second start reads the file it wrote.
    EXPECT_EQ(0, Doc().CreateAttCodeArray());
    EXPECT_EQ(c.count, Count());
    EXPECT_EQ(file, Read(DriveS("Data/Attcodes.ini")));
  }
  EXPECT_EQ(0u, Prompter().Calls().size());
}

TEST_F(AttCodeLoadingTest, TheSchoolsOwnFileAndItsBadLines) {
  Use(10, 10);
  WriteDriveS("Data/Attcodes.ini", "N - No reason\r\nno separator here\r\n" +
                                       std::string(1100, 'x') +
                                       " - too long\r\nB - Off\x96site\r\n"
                                       "  \r\nE - Excluded");
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  ASSERT_EQ(3, Count());
  EXPECT_EQ("B", Doc().m_AttCodes[1].Code);
  EXPECT_EQ("Off\xE2\x80\x93site", Doc().m_AttCodes[1].Name);  // Windows-1252 en dash
  EXPECT_EQ("E", Doc().m_AttCodes[2].Code);
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("(no separator): no separator here"));
  EXPECT_NE(std::string::npos, log.find("(line too long)"));
  EXPECT_NE(std::string::npos, log.find("**** INI FILE ATTENDANCE CODES ****"));
  // The office is told which lines were left out and that the rest are in use.
  ASSERT_EQ(1u, Prompter().Calls().size());
  const std::string told = Prompter().Calls()[0].text;
  EXPECT_EQ(0u, told.find("Attcodes.ini: 2 line(s) could not be used and were left out:"))
      << told;
  EXPECT_NE(std::string::npos, told.find("line 2 (no separator): no separator here")) << told;
  EXPECT_NE(std::string::npos, told.find("line 3 (line too long)")) << told;
  EXPECT_NE(std::string::npos, told.find("The other 3 code(s) are in use.")) << told;

  // A code given twice: the first stands, the rest of the file is read, the office told.
  WriteDriveS("Data/Attcodes.ini", "N - No reason\r\nB - Off\r\nN - Again\r\nE - Excluded\r\n");
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  ASSERT_EQ(3, Count());
  EXPECT_EQ("No reason", Doc().m_AttCodes[0].Name);
  EXPECT_EQ("E", Doc().m_AttCodes[2].Code);
  ASSERT_EQ(2u, Prompter().Calls().size());
  EXPECT_NE(std::string::npos, Prompter().Calls()[1].text.find("line 3 (duplicate code): N - Again"))
      << Prompter().Calls()[1].text;

  // A folder that cannot hold the file: the message, an empty table.
  Doc().DataFilePath = "S:\\Missing\\Folder";
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  EXPECT_EQ(0, Count());
  ASSERT_EQ(3u, Prompter().Calls().size());
  EXPECT_EQ("Failed to open attendance code file", Prompter().Calls()[2].text);
}

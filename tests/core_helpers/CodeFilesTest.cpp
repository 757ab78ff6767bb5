#include "core/AttendanceCodeFile.h"
#include "core/LessonMappingFile.h"
#include "core/SideFiles.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace {

struct Logged {
  std::vector<std::string> lines;
  LogLineFn fn() {
    return [this](const std::string& s) { lines.push_back(s); };
  }
};

class CodeFilesTest : public ::testing::Test {
 protected:
  std::array<AttendanceCodeEntry, kAttendanceCodeCapacity> codes{};
  std::array<TwoStringRecord, kLessonMappingCapacity> lessons{};
  Logged log;
  TestFolder dir;

  // Writes Attcodes.ini, opens it as the document does and reads it.
  int ReadCodes(const std::string& bytes, int interfaceType,
                std::vector<SkippedLine>* skipped = nullptr) {
    WriteWholeFile(dir.Sub("Attcodes.ini"), bytes);
    std::unique_ptr<CPlainFile> file;
    EXPECT_EQ(OpenAttCodesFile(dir.Path(), file), static_cast<std::int64_t>(bytes.size()));
    const int n = CAttendanceCodeFile::Read(file, interfaceType, codes.data(),
                                            kAttendanceCodeCapacity, log.fn(), skipped);
    EXPECT_EQ(file, nullptr);
    return n;
  }
};

TEST_F(CodeFilesTest, AttendanceCodeLines) {
  struct Case {
    int interfaceType;
    std::string file;
    std::vector<std::pair<std::string, std::string>> expected;
    std::vector<std::string> skippedReasons;
  };
  const std::vector<Case> cases = {
      {1,
       "B - Educated off site\r\nG - Family holiday - not agreed\r\n",
       {{"B", "Educated off site"}, {"G", "Family holiday - not agreed"}},
       {}},
      {1, "B -Educated\r\n", {{"B", "Educated"}}, {}},
      {8,
       "--- = Present\r\nabs = Absent\r\nL = Late = after 9:30\r\n",
       {{"---", "Present"}, {"abs", "Absent"}, {"L", "Late = after 9:30"}},
       {}},
      {1, "--- = Present\r\nabs - Absent\r\n", {{"abs", "Absent"}}, {"empty code"}},
      {1,
       "\r\n  \t\r\n\t  C  -  Sick  \r\n\r\nD - Dentist",
       {{"C", "Sick  "}, {"D", "Dentist"}},
       {}},
      {1,
       "A - One\r\nno separator here\r\nB - Two\r\ntrailing comment\r\n",
       {{"A", "One"}, {"B", "Two"}},
       {"no separator", "no separator"}},
      {1,
       "A - One\r\n" + std::string(1100, 'Z') + " - long\r\nB - Two\r\n",
       {{"A", "One"}, {"B", "Two"}},
       {"line too long"}},
      {1, "A - One\nB - Two\n", {{"A", "One"}, {"B", "Two"}}, {}},
      {1,
       "W - Wei\xDF \x96 Trip\r\n",
       {{"W", "Wei\xC3\x9F \xE2\x80\x93 Trip"}},
       {}},  // Windows-1252
      {1, "", {}, {}},
      // Saved by an editor that marks its encoding: the mark is no part of the first code.
      {1,
       "\xEF\xBB\xBFN - No reason\r\nW - Wei\xC3\x9F\r\n",
       {{"N", "No reason"}, {"W", "Wei\xC3\x9F"}},
       {}},
      {1, std::string("\xFF\xFEN\0 \0-\0 \0S\0i\0c\0k\0\r\0\n\0", 22), {{"N", "Sick"}}, {}},
      // A code given twice: the first line stands, the rest of the file is read.
      {1,
       "A - One\r\nB - Two\r\nA - Again\r\nC - Three\r\n",
       {{"A", "One"}, {"B", "Two"}, {"C", "Three"}},
       {"duplicate code"}},
  };
  for (const Case& c : cases) {
    codes.fill(AttendanceCodeEntry());
    log.lines.clear();
    std::vector<SkippedLine> skipped;
    const int n = ReadCodes(c.file, c.interfaceType, &skipped);
    ASSERT_EQ(n, static_cast<int>(c.expected.size())) << c.file;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(codes[i].Code, c.expected[i].first) << c.file;
      EXPECT_EQ(codes[i].Name, c.expected[i].second) << c.file;
    }
    EXPECT_TRUE(codes[n].Code.empty()) << "the table ends after the last code";
    ASSERT_EQ(skipped.size(), c.skippedReasons.size()) << c.file;
    for (size_t i = 0; i < skipped.size(); ++i) EXPECT_EQ(skipped[i].Reason, c.skippedReasons[i]);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.front(), "**** INI FILE ATTENDANCE CODES ****");
  }
}

TEST_F(CodeFilesTest, EmptyFourthCodeDoesNotEndTheTable) {
  std::vector<SkippedLine> skipped;
  const int n =
      ReadCodes("A - One\r\nB - Two\r\nC - Three\r\n - Nothing\r\nE - Five\r\n", 1, &skipped);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(codes[3].Code, "E");
  EXPECT_TRUE(codes[4].Code.empty());
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].LineNumber, 4);
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "**** INI FILE ATTENDANCE CODES ****", "A One", "B Two", "C Three",
                           "Attcodes.ini line 4 skipped (empty code): - Nothing", "E Five"}));
}

TEST_F(CodeFilesTest, CodeTableHoldsAtMost200AndKeepsOtherFields) {
  std::string file;
  for (int i = 1; i <= 201; ++i)
    file += "C" + std::to_string(i) + " - code " + std::to_string(i) + "\r\n";
  codes[0].CatMapValue = "kept";
  EXPECT_EQ(ReadCodes(file, 1), 200);
  EXPECT_EQ(codes[199].Code, "C200");
  EXPECT_EQ(codes[0].CatMapValue, "kept");
}

TEST_F(CodeFilesTest, AttCodesFileIsCreatedWhenMissing) {
  std::unique_ptr<CPlainFile> file;
  EXPECT_EQ(OpenAttCodesFile(dir.Path(), file), 0);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->Write(CAttendanceCodeFile::FormatLine("B", "Educated off site", 1) +
                          CAttendanceCodeFile::FormatLine("abs",
                                                          "Stra\xC3\x9F"
                                                          "e",
                                                          8)));
  EXPECT_EQ(ReadWholeFile(dir.Sub("Attcodes.ini")),
            "B - Educated off site\r\nabs = Stra\xDF"
            "e\r\n");
  std::unique_ptr<CPlainFile> same = std::move(file);
  EXPECT_EQ(OpenAttCodesFile(dir.Sub("missing"), same), -1);
  EXPECT_NE(same, nullptr) << "a failed open leaves the member as it was";
}

TEST_F(CodeFilesTest, LessonMappings) {
  const std::string data = dir.Path();
  std::filesystem::create_directory(dir.Sub("Parvisto"));
  WriteWholeFile(
      dir.Sub("Parvisto/LessonMapping.INI"),
      "P1:LESSON 1\r\n  P2 : LESSON 2 \r\n\r\nP3:\r\nno colon\r\n:orphan\r\nP4:A:B\r\nP5:Last");
  lessons[10] = {"stale", "stale"};
  int flag = 7;
  EXPECT_EQ(CLessonMappingFile::Read(data, lessons.data(), kLessonMappingCapacity, flag, log.fn()),
            "");
  EXPECT_EQ(flag, 1);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"P1", "LESSON 1"}, {"P2", "LESSON 2 "}, {"P4", "A:B"}, {"P5", "Last"}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(lessons[i].One, expected[i].first);
    EXPECT_EQ(lessons[i].Two, expected[i].second);
  }
  EXPECT_TRUE(lessons[4].One.empty());
  EXPECT_TRUE(lessons[10].One.empty()) << "the table is emptied before reading";
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "**** LESSON MAPPINGS ****", "P1 LESSON 1", "P2 LESSON 2 ",
                           "Rejected Mapping In: P3 Name: ", "Rejected Mapping In: no colon Name: ",
                           "Rejected Mapping In:  Name: orphan", "P4 A:B", "P5 Last",
                           "**** LESSON MAPPINGS ****"}));
}

TEST_F(CodeFilesTest, LessonMappingFileWithAnEncodingMark) {
  std::filesystem::create_directory(dir.Sub("Parvisto"));
  WriteWholeFile(dir.Sub("Parvisto/LessonMapping.INI"),
                 "\xEF\xBB\xBFP1:LESSON 1\r\nP2:LESSON 2\r\n");
  int flag = 0;
  EXPECT_EQ(
      CLessonMappingFile::Read(dir.Path(), lessons.data(), kLessonMappingCapacity, flag, log.fn()),
      "");
  EXPECT_EQ("P1", lessons[0].One);
  EXPECT_EQ("LESSON 1", lessons[0].Two);
  EXPECT_EQ("P2", lessons[1].One);
}

TEST_F(CodeFilesTest, LessonMappingsAtMost50) {
  std::filesystem::create_directory(dir.Sub("Parvisto"));
  std::string file;
  for (int i = 1; i <= 51; ++i) file += "P" + std::to_string(i) + ":L" + std::to_string(i) + "\r\n";
  WriteWholeFile(dir.Sub("Parvisto/LessonMapping.INI"), file);
  int flag = 0;
  int cleared = 0;
  CLessonMappingFile::Read(dir.Path(), lessons.data(), kLessonMappingCapacity, flag, log.fn(),
                           [&] { ++cleared; });
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(lessons[49].One, "P50");
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "P51 L51"), 0);
}

TEST_F(CodeFilesTest, MissingOrEmptyLessonMappingFileKeepsTheTable) {
  for (bool empty : {false, true}) {
    if (empty) {
      std::filesystem::create_directory(dir.Sub("Parvisto"));
      WriteWholeFile(dir.Sub("Parvisto/LessonMapping.INI"), "");
    }
    lessons[0] = {"P1", "kept"};
    log.lines.clear();
    int flag = 1;
    EXPECT_EQ(CLessonMappingFile::Read(dir.Path(), lessons.data(), kLessonMappingCapacity, flag,
                                       log.fn()),
              "");
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(lessons[0].Two, "kept");
    EXPECT_EQ(log.lines, std::vector<std::string>{"No lesson mapping file found"});
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Sub("LessonMapping.INI")));
}

TEST_F(CodeFilesTest, SideFileOpenModes) {
  std::unique_ptr<CPlainFile> file;
  EXPECT_EQ(OpenLessonMappingFile(dir.Path(), file), -1);
  EXPECT_EQ(OpenDetailRewriteFile(dir.Path(), file), -1);
  EXPECT_EQ(file, nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir.Sub("Parvisto")));

  std::filesystem::create_directory(dir.Sub("Parvisto"));
  WriteWholeFile(dir.Sub("Parvisto/detailrewrite.ini"),
                 "2,Col,,a,b\r\n");  // found without regard to case
  EXPECT_EQ(OpenDetailRewriteFile(dir.Path(), file), 12);
  ASSERT_NE(file, nullptr);

  WriteWholeFile(dir.Sub("NoParents.txt"), std::string(500, 'n'));
  std::unique_ptr<CPlainFile> noParents;
  EXPECT_EQ(CreateNoParentsFile(dir.Path(), noParents), 0);
  EXPECT_EQ(std::filesystem::file_size(dir.Sub("NoParents.txt")), 0u);
  EXPECT_EQ(CreateNoParentsFile(dir.Sub("missing"), noParents), -1);
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/controls/ControlFixtures.h"
#include "controls/RtfDocument.h"

namespace {

// The run holding `text`, or nullptr.
const rtf::Run* RunWith(const rtf::Document& doc, const std::string& text) {
  for (const rtf::Run& run : doc.runs)
    if (run.text.find(text) != std::string::npos) return &run;
  return nullptr;
}

TEST(RtfDocument, TwoLettersReadWrittenAndReadAgainUnchanged) {
  std::vector<std::string> log;
  const rtf::Document doc = rtf::Read(ReadControlFixture("letters.rtf"),
                                      [&](const std::string& line) { log.push_back(line); });
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(
      "Dear Mrs Smith,\nAttendance at Hill School\nThe trip costs \xC2\xA3"
      "5.00 and the caf\xC3\xA9 is open.\tThank you.\vYours,\n\fDear Mr Jones,\nPlease call "
      "01632 960000.\n",
      doc.PlainText());

  struct Expect {
    const char* text;
    const char* face;
    int halfPoints;
    bool bold, italic, underline, autoColour;
    uint32_t colour;
  } expected[] = {
      {"Dear Mrs Smith", "Calibri", 24, false, false, false, true, 0},
      {"Attendance", "Calibri", 24, true, false, false, true, 0},
      {"Hill School", "Calibri", 24, false, true, false, true, 0},
      {"\xC2\xA3"
       "5.00",
       "Calibri", 24, false, false, false, false, 0xFF0000},
      {"Please", "Calibri", 24, false, false, true, true, 0},
      {"01632 960000", "Arial", 20, false, false, false, false, 0x0000FF},
  };
  for (const Expect& e : expected) {
    const rtf::Run* run = RunWith(doc, e.text);
    ASSERT_NE(nullptr, run) << e.text;
    EXPECT_EQ(e.face, run->format.face) << e.text;
    EXPECT_EQ(e.halfPoints, run->format.halfPoints) << e.text;
    EXPECT_EQ(e.bold, run->format.bold) << e.text;
    EXPECT_EQ(e.italic, run->format.italic) << e.text;
    EXPECT_EQ(e.underline, run->format.underline) << e.text;
    EXPECT_EQ(e.autoColour, run->format.autoColour) << e.text;
    if (!e.autoColour) {
      EXPECT_EQ(e.colour, run->format.colour) << e.text;
    }
  }

  const std::string written = rtf::Write(doc);
  EXPECT_EQ(0u, written.find("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl"));
  EXPECT_NE(std::string::npos, written.find("\\'a3"));
  EXPECT_NE(std::string::npos, written.find("caf\\'e9"));
  EXPECT_NE(std::string::npos, written.find("\\page"));
  const rtf::Document again = rtf::Read(written);
  EXPECT_EQ(doc, again);
  EXPECT_EQ(written, rtf::Write(again));
}

TEST(RtfDocument, BadInputKeepsItsTextAndIsLogged) {
  struct Case {
    const char* rtf;
    const char* text;
    bool logged;
  } cases[] = {
      {"{\\rtf1 Hello}} world", "Hello world", true},          // a brace too many
      {"{\\rtf1 {\\b Hello", "Hello", true},                   // groups never closed
      {"{\\rtf1 caf\\'zz\\'e9}", "cafzz\xC3\xA9", true},       // a bad \'hh
      {"{\\rtf1 \\madeupword12 text\\foo}", "text", false},    // unknown words
      {"{\\rtf1 {\\*\\custom hidden}shown}", "shown", false},  // ignorable groups
      {"{\\rtf1 {\\info{\\title T}}body}", "body", false},
      {"{\\rtf1 euro \\u8364?.}", "euro \xE2\x82\xAC.", false},
      {"{\\rtf1\\uc0 \\u233\\'e9}", "\xC3\xA9\xC3\xA9", false},
      {"{\\rtf1 \\u-10179?\\u-8704?}", "\xF0\x9F\x98\x80", false},
      {"{\\rtf1 a\\\\b\\{c\\}}", "a\\b{c}", false},
      {"{\\rtf1 end\\", "end", true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    const rtf::Document doc = rtf::Read(c.rtf, [&](const std::string& l) { log.push_back(l); });
    EXPECT_EQ(c.text, doc.PlainText()) << c.rtf;
    EXPECT_EQ(c.logged, !log.empty()) << c.rtf;
  }

  // A huge body and deep nesting are read whole.
  std::string body = "{\\rtf1 ";
  for (int i = 0; i < 200000; ++i) body += "word ";
  EXPECT_EQ(1000000u, rtf::Read(body + "}").PlainText().size());
  const std::string deep = std::string(5000, '{') + "deep" + std::string(5000, '}');
  EXPECT_EQ("deep", rtf::Read(deep, [](const std::string&) {}).PlainText());
}

TEST(RtfDocument, WriterEscapesAndKeepsEveryCharacter) {
  rtf::Document doc;
  rtf::CharFormat plain;
  plain.face = "Times New Roman";
  doc.Append("a{b}\\c \xE2\x82\xAC \xC5\x82 \xF0\x9F\x98\x80", plain);
  rtf::CharFormat bold = plain;
  bold.bold = true;
  bold.halfPoints = 36;
  doc.Append("\nBig", bold);
  const std::string written = rtf::Write(doc);
  EXPECT_NE(std::string::npos, written.find("a\\{b\\}\\\\c"));
  EXPECT_NE(std::string::npos, written.find("\\'80"));    // the euro sign in Windows-1252
  EXPECT_NE(std::string::npos, written.find("\\u322?"));  // a letter it lacks
  EXPECT_NE(std::string::npos, written.find("\\fs36\\b"));
  EXPECT_EQ(doc, rtf::Read(written));
}

}  // namespace

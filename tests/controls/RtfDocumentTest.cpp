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
  // The document's information group is kept for the writer, and so is a font's detail
  // (its panose number) with its font: nothing is left out.
  EXPECT_TRUE(log.empty()) << log.front();
  EXPECT_EQ("{\\*\\panose 020f0502020204030204}", doc.fonts.at(1).extra);
  ASSERT_EQ(2u, doc.prolog.size());
  EXPECT_EQ(0u, doc.prolog[1].find("{\\info"));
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
  EXPECT_NE(std::string::npos,
            written.find("{\\f1\\fnil\\fcharset0 Calibri{\\*\\panose 020f0502020204030204};}"));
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
      {"{\\rtf1 {\\*\\custom hidden}shown}", "shown", false},  // ignorable groups, kept
      {"{\\rtf1 {\\info{\\title T}}body}", "body", false},
      {"{\\rtf1 {\\b a\\*\\custom hidden}shown}", "ashown", true},  // \\* mid-group: left out
      {"{\\rtf1 a{\\pict\\pngblip 89504e47", "a", true},            // a picture never closed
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
  EXPECT_NE(std::string::npos, written.find("\\u322\\'3f"));  // a letter it lacks
  EXPECT_NE(std::string::npos, written.find("\\fs36\\b"));
  EXPECT_EQ(doc, rtf::Read(written));
}

// Documents that must come back the same after write, read and write again.
TEST(RtfDocument, FormattedDocumentsSurviveWriteReadWrite) {
  rtf::CharFormat base;
  base.face = "Arial";
  rtf::CharFormat bold = base, red = base, times = base, big = base;
  bold.bold = true;
  bold.italic = true;
  bold.underline = true;
  red.autoColour = false;
  red.colour = 0xC00000;
  times.face = "Times New Roman";
  big.halfPoints = 48;
  rtf::ParaFormat centred, indented, right, justified, newPage;
  centred.align = rtf::ParaFormat::kCentre;
  newPage.pageBreakBefore = true;
  indented.leftIndent = 720;
  indented.firstIndent = -360;
  indented.rightIndent = 1440;
  indented.spaceBefore = 120;
  indented.spaceAfter = 240;
  right.align = rtf::ParaFormat::kRight;
  justified.align = rtf::ParaFormat::kJustify;
  struct Piece {
    const char* text;
    rtf::CharFormat format;
    rtf::ParaFormat para;
  };
  const std::vector<std::vector<Piece>> documents = {
      {{"plain text\n", base, {}}},
      {{"Heading\n", big, centred}, {"body ", base, {}}, {"bold", bold, {}}, {"\n", base, {}}},
      {{"caf\xC3\xA9 costs \xE2\x82\xAC"
        "5 {or} \\ more\n",
        times, indented}},
      {{"red", red, right}, {" and not\n", base, right}, {"\fnext page\n", base, justified}},
      {{"tab\there\vline\n", base, {}}, {"\xE2\x82\xAC\xC5\x82\n", red, centred}},
      {{"first page\n", base, {}}, {"starts the second\n", bold, newPage}, {"on it\n", base, {}}},
  };
  for (const auto& pieces : documents) {
    rtf::Document doc;
    for (const Piece& p : pieces) doc.Append(p.text, p.format, p.para);
    const std::string once = rtf::Write(doc);
    std::vector<std::string> log;
    const rtf::Document back = rtf::Read(once, [&](const std::string& l) { log.push_back(l); });
    EXPECT_EQ(doc, back) << once;
    EXPECT_EQ(once, rtf::Write(back));
    EXPECT_TRUE(log.empty()) << once;
    // One font table, one colour table, braces balanced.
    size_t fontTables = 0, colourTables = 0;
    for (size_t at = once.find("\\fonttbl"); at != std::string::npos;
         at = once.find("\\fonttbl", at + 1))
      ++fontTables;
    for (size_t at = once.find("\\colortbl"); at != std::string::npos;
         at = once.find("\\colortbl", at + 1))
      ++colourTables;
    EXPECT_EQ(1u, fontTables);
    EXPECT_EQ(1u, colourTables);
    int depth = 0;
    for (size_t i = 0; i < once.size(); ++i) {
      if (once[i] == '\\') {
        ++i;
        continue;
      }
      depth += once[i] == '{' ? 1 : once[i] == '}' ? -1 : 0;
      ASSERT_GE(depth, 0) << once;
    }
    EXPECT_EQ(0, depth) << once;
  }
}

TEST(RtfDocument, WordProcessorFileKeepsTextAndFormatting) {
  std::vector<std::string> log;
  const rtf::Document doc = rtf::Read(ReadControlFixture("styled-letter.rtf"),
                                      [&](const std::string& line) { log.push_back(line); });
  EXPECT_EQ("Hill School\nDear Parent,\nYour child was absent on Monday.\nYours faithfully\n",
            doc.PlainText());
  const rtf::Run* heading = RunWith(doc, "Hill School");
  ASSERT_NE(nullptr, heading);
  EXPECT_EQ(rtf::ParaFormat::kCentre, heading->para.align);
  EXPECT_TRUE(heading->format.bold);
  EXPECT_EQ(32, heading->format.halfPoints);
  EXPECT_EQ("Georgia", heading->format.face);
  const rtf::Run* absent = RunWith(doc, "absent");
  ASSERT_NE(nullptr, absent);
  EXPECT_FALSE(absent->format.autoColour);
  EXPECT_EQ(0xFF0000u, absent->format.colour);
  EXPECT_EQ(720, absent->para.leftIndent);
  EXPECT_EQ(240, absent->para.spaceAfter);
  // Nothing is left out: the parts the box does not show are kept as they stood.
  EXPECT_TRUE(log.empty()) << log.front();
  const std::string fixture = ReadControlFixture("styled-letter.rtf");
  const std::string written = rtf::Write(doc);
  for (const char* part :
       {"{\\*\\generator Riched20 10.0.19041}", "{\\info{\\author Office}{\\title Absence}}",
        "{\\stylesheet{\\s0\\snext0 Normal;}{\\s1\\b\\fs32 Heading 1;}}",
        "{\\header\\pard\\plain Page header text\\par}",
        "{\\pict\\wmetafile8\\picw2000\\pich2000 0100090000036e00000000004500000000000400}",
        "{\\f1\\froman\\fprq2\\fcharset0 Georgia;}"}) {
    ASSERT_NE(std::string::npos, fixture.find(part)) << part;
    EXPECT_NE(std::string::npos, written.find(part)) << part;
  }
  EXPECT_EQ(doc, rtf::Read(written));
}

// Every kept part of a letterhead as it stood in the file.
std::vector<std::string> KeptParts(const rtf::Document& doc) {
  std::vector<std::string> parts = doc.prolog;
  for (const rtf::Run& run : doc.runs)
    if (!run.kept.empty()) parts.push_back(run.kept);
  return parts;
}

TEST(RtfDocument, LetterheadKeepsEveryPartItDoesNotModelByteForByte) {
  const std::string fixture = ReadControlFixture("letterhead.rtf");
  std::vector<std::string> log;
  const rtf::Document doc =
      rtf::Read(fixture, [&](const std::string& line) { log.push_back(line); });
  EXPECT_TRUE(log.empty()) << log.front();
  const std::vector<std::string> parts = KeptParts(doc);
  // Style sheet, generator, information; header, footer, logo, two table rows, list text.
  const char* const starts[] = {"{\\stylesheet", "{\\*\\generator", "{\\info",
                                "{\\header",     "{\\footer",       "{\\pict\\pngblip",
                                "\\trowd",       "\\trowd",         "{\\listtext"};
  ASSERT_EQ(std::size(starts), parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(0u, parts[i].find(starts[i])) << parts[i];
    EXPECT_NE(std::string::npos, fixture.find(parts[i])) << parts[i];
  }
  EXPECT_EQ(3u, doc.prolog.size());
  EXPECT_NE(std::string::npos, parts[4].find("{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}"));
  EXPECT_EQ(
      "\\trowd\\trgaph108\\cellx4500\\cellx9000\r\n\\pard\\intbl\\plain\\f0\\fs22 Pupil\\cell "
      "[firstname] [lastname]\\cell\\row",
      parts[6]);
  // The text around them is read as before.
  EXPECT_NE(std::string::npos, doc.PlainText().find("Dear [parentsalutation],\n"));
  EXPECT_NE(std::string::npos, doc.PlainText().find("Absent on [dateabsent]\n"));

  // Written and read again: every part unchanged, the fonts and colours under their numbers.
  const std::string written = rtf::Write(doc);
  for (const std::string& part : parts) EXPECT_NE(std::string::npos, written.find(part)) << part;
  EXPECT_NE(std::string::npos, written.find("{\\f1\\froman\\fprq2\\fcharset0 Georgia;}"));
  EXPECT_NE(std::string::npos,
            written.find("{\\colortbl ;\\red31\\green78\\blue154;\\red128\\green128\\blue128;}"));
  const rtf::Document again = rtf::Read(written);
  EXPECT_EQ(doc, again);
  EXPECT_EQ(written, rtf::Write(again));
}

TEST(RtfDocument, KeptPartsOfBadInput) {
  struct Case {
    std::string rtf;
    std::vector<std::string> kept;  // runs' kept parts, in order
    const char* text;
    const char* logged;  // what the log names, or nullptr
  } cases[] = {
      // A row whose group closes before its \row is ended there.
      {"{\\rtf1 {\\trowd\\cellx100 A\\cell}B}", {"\\trowd\\cellx100 A\\cell\\row "}, "B", nullptr},
      // Word's rows: properties again in a group of their own that holds the \row.
      {"{\\rtf1 \\trowd\\cellx9 A\\cell{\\trowd\\cellx9\\row }after}",
       {"\\trowd\\cellx9 A\\cell{\\trowd\\cellx9\\row }"},
       "after",
       nullptr},
      // A paragraph's words before \intbl belong to the row.
      {"{\\rtf1 x\\pard\\qc\\intbl A\\cell\\row y}",
       {"\\pard\\qc\\intbl A\\cell\\row "},
       "xy",
       nullptr},
      // Braces in a picture's binary data do not end it.
      {"{\\rtf1 {\\pict\\bin3 }{}}z}", {"{\\pict\\bin3 }{}}"}, "z", nullptr},
      // Unbalanced: a header never closed is left out and named; its text is not lost to
      // the letter before it.
      {"{\\rtf1 before{\\header head", {}, "before", "\\header (not closed at the end)"},
      // A code page this system cannot read: the header is kept as it stood.
      {"{\\rtf1\\ansi\\ansicpg932 {\\header \\'82\\'a0}t}",
       {"{\\header \\'82\\'a0}"},
       "t",
       "code page 932"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    const rtf::Document doc = rtf::Read(c.rtf, [&](const std::string& l) { log.push_back(l); });
    std::vector<std::string> kept;
    for (const rtf::Run& run : doc.runs)
      if (!run.kept.empty()) kept.push_back(run.kept);
    EXPECT_EQ(c.kept, kept) << c.rtf;
    EXPECT_EQ(c.text, doc.PlainText()) << c.rtf;
    std::string lines;
    for (const std::string& l : log) lines += l + "\n";
    if (c.logged) {
      EXPECT_NE(std::string::npos, lines.find(c.logged)) << c.rtf << "\n" << lines;
    }
    const std::string written = rtf::Write(doc);
    EXPECT_EQ(doc, rtf::Read(written)) << written;
  }
  // The code page stays for the kept parts; text goes as \u, read the same under it.
  const rtf::Document japanese = rtf::Read(
      "{\\rtf1\\ansi\\ansicpg932 {\\header \\'82\\'a0}\\u233?t}", [](const std::string&) {});
  const std::string written = rtf::Write(japanese);
  EXPECT_NE(std::string::npos, written.find("\\ansicpg932"));
  EXPECT_NE(std::string::npos, written.find("\\u233\\'3ft"));

  // A picture of 2 MB is kept whole.
  std::string big = "{\\rtf1 logo:{\\pict\\pngblip ";
  big.append(4 * 1024 * 1024, 'a');
  big += "}}";
  const rtf::Document withPicture = rtf::Read(big);
  ASSERT_EQ(2u, withPicture.runs.size());
  EXPECT_EQ(4 * 1024 * 1024 + 16u, withPicture.runs[1].kept.size());
}

TEST(RtfDocument, BytesReadInTheDeclaredCodePage) {
  // \'e9 is é in Windows-1252 and й in Windows-1251; a code page of two bytes per
  // character falls back to Windows-1252 with a log line.
  EXPECT_EQ("caf\xC3\xA9", rtf::Read("{\\rtf1\\ansi\\ansicpg1252 caf\\'e9}").PlainText());
  EXPECT_EQ("\xD0\xB9", rtf::Read("{\\rtf1\\ansi\\ansicpg1251 \\'e9}").PlainText());
  std::vector<std::string> log;
  EXPECT_EQ("\xC3\xA9", rtf::Read("{\\rtf1\\ansi\\ansicpg932 \\'e9}", [&](const std::string& l) {
                          log.push_back(l);
                        }).PlainText());
  EXPECT_EQ(1u, log.size());
  // A placeholder's value reads the same whatever page the template declares.
  EXPECT_EQ("O'Brien \\{Jr\\} Zo\\u235\\'3f", rtf::EscapeText("O'Brien {Jr} Zo\xC3\xAB"));
  for (const char* page : {"1252", "1251", "932"})
    EXPECT_EQ("Zo\xC3\xAB \xE2\x82\xAC",
              rtf::Read(std::string("{\\rtf1\\ansi\\ansicpg") + page + " " +
                            rtf::EscapeText("Zo\xC3\xAB \xE2\x82\xAC") + "}",
                        [](const std::string&) {})
                  .PlainText())
        << page;
}

// A letter saved by a word processor on A4 with its own margins, whose second page starts
// at a paragraph set to begin a page: paper, margins and the first section's set-up are
// read as they stood and written back before the text, and the paragraph still starts a
// page. Later sections keep their break and set-up where they stand.
TEST(RtfDocument, PageSetupSectionsAndParagraphsThatStartAPageAreKept) {
  const std::string saved = ReadControlFixture("saved-a4-break-before.rtf");
  ASSERT_FALSE(saved.empty());
  std::vector<std::string> log;
  const rtf::Document doc = rtf::Read(saved, [&](const std::string& line) { log.push_back(line); });
  EXPECT_TRUE(log.empty()) << log.front();
  EXPECT_EQ("\\paperh16838\\paperw11906\\margl1701\\margr1134\\margt1417\\margb1417",
            doc.pageSetup);
  // The first section's "no break" says nothing and is not kept.
  EXPECT_EQ(0u, doc.sectionSetup.find("\\sectd\\pgndec"));
  for (const char* word : {"\\pgwsxn11906", "\\pghsxn16838", "\\marglsxn1701", "\\margbsxn1417"})
    EXPECT_NE(std::string::npos, doc.sectionSetup.find(word)) << word;
  for (const rtf::Run& run : doc.runs)
    EXPECT_EQ(run.text.find("Attendance policy") != std::string::npos, run.para.pageBreakBefore)
        << run.text;
  const std::string written = rtf::Write(doc);
  EXPECT_NE(std::string::npos, written.find("}" + doc.pageSetup + doc.sectionSetup + "\\pard"))
      << written;
  EXPECT_NE(std::string::npos, written.find("\\pagebb Attendance policy\\par"));
  // The other face to use that a font names comes back with its font.
  EXPECT_NE(
      std::string::npos,
      written.find("{\\f3\\froman\\fprq2\\fcharset0 Liberation Serif{\\*\\falt Times New Roman};}"))
      << written;
  EXPECT_EQ(doc, rtf::Read(written));

  struct Case {
    const char* name;
    std::string rtf;
    std::vector<std::string> kept;  // the section breaks, in order
    std::string text;
  } cases[] = {
      {"landscape second section",
       "{\\rtf1\\paperw11906\\sectd\\pgwsxn11906 A\\par\\sect\\sectd\\lndscpsxn\\pgwsxn16838"
       "\\pghsxn11906\\sbkpage\\pard B\\par}",
       {"\\sect\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906\\sbkpage"},
       "A\nB\n"},
      {"every section no break: the first one's says nothing",
       "{\\rtf1\\sectd\\sbknone\\pgwsxn11906 A\\par\\sect\\sectd\\sbknone\\cols2 B\\par}",
       {"\\sect\\sectd\\sbknone\\cols2"},
       "A\nB\n"},
      {"a break with no new set-up, and one set up after a header",
       "{\\rtf1 A\\sect B\\sect{\\header H}\\margtsxn720 C}",
       {"\\sect", "\\sect", "\\margtsxn720"},
       "ABC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const rtf::Document d = rtf::Read(c.rtf);
    std::vector<std::string> kept;
    for (const rtf::Run& run : d.runs)
      if (!run.kept.empty() && run.kept[0] == '\\') kept.push_back(run.kept);
    EXPECT_EQ(c.kept, kept);
    EXPECT_EQ(c.text, d.PlainText());
    EXPECT_EQ(d, rtf::Read(rtf::Write(d)));
    EXPECT_EQ("Section break", rtf::KeptLabel(kept.front()));
    EXPECT_EQ(std::string::npos, d.sectionSetup.find("\\sbk")) << d.sectionSetup;
  }
}

// A field that counts pages becomes a reference to a bookmark's page, however the word
// processor wrote it, its last result read as the given number; other fields stay.
TEST(RtfDocument, PageCountFieldsBecomeReferencesToABookmark) {
  struct Case {
    const char* kept;
    const char* turned;
  } cases[] = {
      // As the office suite writes it.
      {"{\\footer Page {\\field{\\*\\fldinst \\fs20 PAGE }{\\fldrslt {\\fs20 1}}} of "
       "{\\field{\\*\\fldinst \\fs20 NUMPAGES }{\\fldrslt {\\fs20 12}}}\\par}",
       "{\\footer Page {\\field{\\*\\fldinst \\fs20 PAGE }{\\fldrslt {\\fs20 1}}} of "
       "{\\field{\\*\\fldinst \\fs20 PAGEREF End1 }{\\fldrslt {\\fs20 3}}}\\par}"},
      // As Word writes it: the instruction in a group of its own, a switch after it.
      {"{\\footer{\\field{\\*\\fldinst {\\insrsid1  numPages   \\\\* MERGEFORMAT }}{\\fldrslt "
       "{\\lang1024 2}}}}",
       "{\\footer{\\field{\\*\\fldinst {\\insrsid1  PAGEREF End1   \\\\* MERGEFORMAT }}{\\fldrslt "
       "{\\lang1024 3}}}}"},
      // No result: one is given.
      {"{\\footer{\\field{\\*\\fldinst NUMPAGES}}}",
       "{\\footer{\\field{\\*\\fldinst PAGEREF End1}{\\fldrslt 3}}}"},
      // A page number alone, and a section's count asked for another type, stay.
      {"{\\header{\\field{\\*\\fldinst PAGE}{\\fldrslt 4}} {\\field{\\*\\fldinst SECTIONPAGES}"
       "{\\fldrslt 4}}}",
       "{\\header{\\field{\\*\\fldinst PAGE}{\\fldrslt 4}} {\\field{\\*\\fldinst SECTIONPAGES}"
       "{\\fldrslt 4}}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    EXPECT_EQ(c.turned, rtf::FieldsToPageRef(c.kept, "NUMPAGES", "End1", "3"));
  }
  EXPECT_EQ((std::vector<std::string>{"PAGE", "SECTIONPAGES"}), rtf::FieldTypes(cases[3].kept));
}

// The pages a document's own breaks make, and its end's bookmark on the last of them.
TEST(RtfDocument, PagesByTheDocumentsBreaksAndTheBookmarkOfItsEnd) {
  struct Case {
    const char* rtf;
    int pages;
    const char* text;  // with the bookmark as "#"
  } cases[] = {
      {"{\\rtf1{\\header H}A\\par}", 1, "A#\n"},
      {"{\\rtf1 A\\par\\page B\\par\\pard\\pagebb C\\par\\pard D}", 3, "A\n\fB\nC\nD#"},
      // A paragraph that starts a page at the top of one starts no other; a section that
      // says "no break" none.
      {"{\\rtf1\\pard\\pagebb A\\par\\pard\\sect\\sectd\\sbknone B\\par\\sect\\sectd C\\par}", 2,
       "A\nB\nC#\n"},
      {"{\\rtf1 A\\par\\par}", 1, "A\n#\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtf);
    rtf::Document d = rtf::Read(c.rtf);
    EXPECT_EQ(c.pages, rtf::PageCount(d));
    rtf::BookmarkAtEnd(d, "End");
    std::string text;
    for (const rtf::Run& run : d.runs) {
      if (run.kept.find("bkmkstart End}") != std::string::npos) text += "#";
      text += run.text;
    }
    EXPECT_EQ(c.text, text);
    EXPECT_NE(std::string::npos, rtf::Write(d).find("{\\*\\bkmkstart End}{\\*\\bkmkend End}"));
  }
}

}  // namespace

// Create Letters against the simulator's default letter template.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "controls/RtfDocument.h"
#include "tests/controls/ControlFixtures.h"
#include "tests/controls/PdfReader.h"
#include "reports/CreateLetterDlg.h"
#include "reports/MessageTemplate.h"
#include "reports/NewTemplateDlg.h"
#include "tests/reports/LetterPages.h"
#include "tests/reports/ReportsFixture.h"

namespace {

// The section breaks of an RTF file (not the words that begin with "sect").
size_t SectionBreaks(const std::string& rtf) {
  const std::regex sect("\\\\sect(?![a-z])");
  return static_cast<size_t>(
      std::distance(std::sregex_iterator(rtf.begin(), rtf.end(), sect), std::sregex_iterator()));
}

// The files a Create left in the program folder that are not letters or their audit.
std::vector<std::string> StrayFiles(const std::string& folder) {
  std::vector<std::string> stray;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".part") != std::string::npos) stray.push_back(name);
  }
  return stray;
}

class LettersTest : public ReportsFixture {
 protected:
  void SetUp() override {
    ReportsFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(sim->SetSchoolDetails({{"school_name", "Hill School"},
                                       {"s_address1", "1 Hill Road"},
                                       {"s_address2", ""},
                                       {"s_county", "Shire"},
                                       {"s_post_code", "AB1 2CD"},
                                       {"s_telephone", "01632960000"},
                                       {"headtitle", "Head Teacher"},
                                       {"title", "Mrs"},
                                       {"response_firstname", "Ada"},
                                       {"response_lastname", "Byron"},
                                       {"s_email", "office@hill.example"}}));
    Exec("INSERT INTO Address VALUES ('1001','2 Low Lane, Hill Town','Mr and Mrs Adams',5)");
    Exec("INSERT INTO Address VALUES ('1002','3 Mid Way','',5)");
    dlg.Init(&Doc(), {{"1001", "Amy", "Adams", "7", "7B", "Red", "04/03/2024"},
                      {"1002", "Zo\xC3\xAB", "O'Brien {Jr}", "8", "8A", "Blue", "01/03/2024"},
                      {"1003", "Cal", "Cole", "9", "9C", "Green", "29/02/2024"}});
  }
  void ChooseLetter(const std::string& title) {
    for (size_t i = 0; i < dlg.m_LetterList.size(); ++i)
      if (dlg.m_LetterList[i] == title) dlg.OnLetterChange(static_cast<int>(i));
  }
  CCreateLetterDlg dlg;
};

TEST_F(LettersTest, ThreeLettersOneFileAuditedOnYes) {
  dlg.OnInitDialog();
  ASSERT_EQ(2u, dlg.m_LetterList.size());
  EXPECT_EQ("How to use the Create Letters function : ", dlg.m_strPreviewCaption);
  ChooseLetter("Absence letter");
  EXPECT_NE(std::string::npos, dlg.m_strPreviewRtf.find("Dear Mr and Mrs Adams"));
  Prompter().Push(IDYES);
  ASSERT_EQ(1, dlg.CreateLetters());
  EXPECT_EQ(Prog("Absence letter_04032024_101500.rtf"), dlg.m_strLettersPath);

  std::vector<std::string> log;
  const rtf::Document doc =
      rtf::Read(Read(dlg.m_strLettersPath), [&](const std::string& l) { log.push_back(l); });
  EXPECT_TRUE(log.empty()) << log.front();
  const std::string text = doc.PlainText();
  std::vector<std::string> letters(1);
  for (char c : text) {
    if (c == rtf::kPage)
      letters.emplace_back();
    else
      letters.back() += c;
  }
  ASSERT_EQ(3u, letters.size());
  EXPECT_NE(std::string::npos, letters[0].find("1 Hill Road, Testtown, Shire, AB1 2CD"))
      << letters[0];
  EXPECT_NE(std::string::npos, letters[0].find("2 Low Lane\nHill Town"));
  EXPECT_NE(std::string::npos, letters[0].find("Dear Mr and Mrs Adams,"));
  EXPECT_NE(std::string::npos, letters[0].find("Amy Adams (7 7B) was absent on 04/03/2024."));
  EXPECT_NE(std::string::npos, letters[0].find("Mrs Ada Byron\nHead Teacher"));
  // An Address row without a salutation: the default one.
  EXPECT_NE(std::string::npos,
            letters[1].find("Dear The parent(s) or carer(s) of Zo\xC3\xAB O'Brien {Jr},"));
  EXPECT_NE(std::string::npos,
            letters[1].find("Zo\xC3\xAB O'Brien {Jr} (8 8A) was absent on 01/03/2024."));
  // No row at all: address and salutation stay empty.
  EXPECT_NE(std::string::npos, letters[2].find("Dear ,"));
  EXPECT_NE(std::string::npos, letters[2].find("was absent on 29/02/2024."));
  EXPECT_NE(std::string::npos, letters[2].find("04/03/2024"));  // [getdate]

  const std::string xml = Read(Prog("letters.xml"));
  std::regex letter(
      "<Letter StudentID=\"([^\"]*)\" SchoolID=\"5\" LetterID=\"9\" Yr=\"[^\"]*\" "
      "Reg=\"[^\"]*\" House=\"[^\"]*\" FirstName=\"[^\"]*\" LastName=\"[^\"]*\"/>");
  EXPECT_EQ(3, std::distance(std::sregex_iterator(xml.begin(), xml.end(), letter),
                             std::sregex_iterator()));
  const auto audits = SentTo("AddLetterAuditTrail");
  ASSERT_EQ(1u, audits.size());
  EXPECT_NE(std::string::npos, audits[0].Form("xmlMsg").find("LastName=\"O&apos;Brien {Jr}\""));
  ASSERT_EQ(1u, opener.Targets().size());
  EXPECT_EQ(dlg.m_strLettersPath, opener.Targets()[0]);
}

// Pupils named in five alphabets: each letter names its pupil whole, and the audit trail
// reaches the service's strict reader with every name.
TEST_F(LettersTest, NamesInEveryAlphabetInTheLettersAndTheAuditTrail) {
  const std::vector<std::pair<std::string, std::string>> names = {
      {"\xC5\x81ukasz", "Wi\xC5\x9Bniewski"},
      {"Zo\xC3\xAB", "M\xC3\xBCller"},
      {"Jos\xC3\xA9",
       "N\xC3\xBA\xC3\xB1"
       "ez"},
      {"\xCE\x91\xCE\xBB\xCE\xAD\xCE\xBE\xCE\xB7\xCF\x82",
       "\xCE\xA0\xCE\xB1\xCF\x80\xCF\x80\xCE\xAC\xCF\x82"},
      {"\xE8\x8A\xB3", "\xE7\x8E\x8B"}};
  CCreateLetterDlg letters;
  std::vector<LetterPupil> pupils;
  for (size_t i = 0; i < names.size(); ++i)
    pupils.push_back({std::to_string(2001 + i), names[i].first, names[i].second, "7", "7B", "Red",
                      "04/03/2024"});
  letters.Init(&Doc(), pupils);
  letters.OnInitDialog();
  for (size_t i = 0; i < letters.m_LetterList.size(); ++i)
    if (letters.m_LetterList[i] == "Absence letter") letters.OnLetterChange(static_cast<int>(i));
  Prompter().Push(IDYES);
  ASSERT_EQ(1, letters.CreateLetters());
  const std::string text = rtf::Read(Read(letters.m_strLettersPath)).PlainText();
  for (const auto& [forename, surname] : names)
    EXPECT_NE(std::string::npos, text.find(forename + " " + surname + " (7 7B) was absent"))
        << forename << " " << surname << "\n"
        << text;
  // Readers nobody here wrote: each name whole, the letter after it kept.
  // (the stand-alone converter's text output gives "?" for any letter beyond ASCII: its
  // HTML names each, read here as text)
  const std::string unescape =
      " | python3 -c 'import html,sys; sys.stdout.write(html.unescape(sys.stdin.read()))'";
  for (const std::string reader : {"pandoc -f rtf -t plain --wrap=none", "unrtf --html --nopict"}) {
    SCOPED_TRACE(reader);
    const bool html = reader.find("html") != std::string::npos;
    const std::string out = Prog("read.txt");
    const std::string command = reader + " '" + letters.m_strLettersPath + "' 2>/dev/null" +
                                (html ? unescape : "") + " > '" + out + "'";
    ASSERT_EQ(0, std::system(command.c_str())) << "scripts/install-deps.sh --tests";
    const std::string read = Read(out);
    for (const auto& [forename, surname] : names)
      EXPECT_NE(std::string::npos, read.find(forename + " " + surname + " (7 7B)"))
          << forename << " " << surname << "\n"
          << read;
  }
  const auto audits = SentTo("AddLetterAuditTrail");
  ASSERT_EQ(1u, audits.size());
  EXPECT_EQ("", audits[0].note);
  EXPECT_EQ(200, audits[0].status);
  const std::string xml = audits[0].Form("xmlMsg");
  EXPECT_NE(std::string::npos, xml.find("FirstName=\"&#321;ukasz\" LastName=\"Wi&#347;niewski\""))
      << xml;
  EXPECT_NE(std::string::npos, xml.find("FirstName=\"&#33459;\" LastName=\"&#29579;\"")) << xml;
}

// A letterhead: logo, header, footer with a page field, a table of two columns, a list
// line. Each letter keeps them all with its own values, in a section of its own.
TEST_F(LettersTest, LetterheadKeptWholeInEveryLetter) {
  const std::string letterhead = ReadControlFixture("letterhead.rtf");
  ASSERT_FALSE(letterhead.empty());
  ASSERT_TRUE(sim->AddMessage("template", {{"MessageID", "40"},
                                           {"MessageType", "3"},
                                           {"MessageBody", templates::TextToBody(letterhead)},
                                           {"MessageTitle", "Letterhead"},
                                           {"SchoolID", "5"}}));
  dlg.OnInitDialog();
  ChooseLetter("Letterhead");
  Prompter().Push(IDNO);
  ASSERT_EQ(1, dlg.CreateLetters());
  EXPECT_EQ(std::string::npos, DayLog().find("left out")) << DayLog();
  const std::string file = Read(dlg.m_strLettersPath);
  // The stored template reads back as it was written.
  const rtf::Document template_ = rtf::Read(letterhead);
  const rtf::Document letters = rtf::Read(file);
  // The template's tables and groups, each once and as they stood.
  EXPECT_EQ(template_.prolog, letters.prolog);
  EXPECT_NE(std::string::npos, file.find("{\\f1\\froman\\fprq2\\fcharset0 Georgia;}"));
  std::vector<std::string> kept;
  for (const rtf::Run& run : letters.runs)
    if (!run.kept.empty() && !rtf::IsSectionBreak(run.kept)) kept.push_back(run.kept);
  // Per letter: header, footer, logo, two rows, list line, the bookmark of its end (for
  // the page count, though this footer has none); a section break between.
  ASSERT_EQ(3u * 8, kept.size());
  EXPECT_EQ(2u, SectionBreaks(file));
  const std::string logo = template_.runs[2].kept;
  ASSERT_EQ(0u, logo.find("{\\pict\\pngblip"));
  const char* const names[3][2] = {
      {"Amy Adams", "7 7B"}, {"Zo\\u235\\'3f O'Brien \\{Jr\\}", "8 8A"}, {"Cal Cole", "9 9C"}};
  for (size_t letter = 0; letter < 3; ++letter) {
    const size_t at = letter * 8;
    EXPECT_EQ("{\\*\\bkmkstart PvLetterEnd" + std::to_string(letter + 1) + "}", kept[at + 6]);
    EXPECT_EQ("{\\header\\pard\\qr\\plain\\f1\\fs20\\cf2 Hill School - 01632960000\\par}",
              kept[at]);
    EXPECT_EQ(
        "{\\footer\\pard\\qc\\plain\\f0\\fs16\\cf2 Page {\\field{\\*\\fldinst PAGE}{\\fldrslt "
        "1}} - office@hill.example\\par}",
        kept[at + 1]);
    EXPECT_EQ(logo, kept[at + 2]);
    EXPECT_NE(std::string::npos,
              kept[at + 3].find(std::string("Pupil\\cell ") + names[letter][0] + "\\cell\\row"))
        << kept[at + 3];
    EXPECT_NE(std::string::npos,
              kept[at + 4].find(std::string("Year\\cell ") + names[letter][1] + "\\cell\\row"));
    EXPECT_EQ(0u, kept[at + 5].find("{\\listtext"));
  }

  // A second reader: the stand-alone converter finds the logo as it was, and the table.
  const std::string dir = Prog("unrtf");
  std::filesystem::create_directories(dir);
  const std::string command =
      "cd '" + dir + "' && unrtf --html '" + dlg.m_strLettersPath + "' > letters.html 2>/dev/null";
  ASSERT_EQ(0, std::system(command.c_str())) << "unrtf (scripts/install-deps.sh) is missing";
  const std::string html = Read(dir + "/letters.html");
  size_t images = 0, rows = 0;
  for (size_t at = html.find("<img"); at != std::string::npos; at = html.find("<img", at + 1))
    ++images;
  for (size_t at = html.find("<tr>"); at != std::string::npos; at = html.find("<tr>", at + 1))
    ++rows;
  EXPECT_EQ(3u, images);
  EXPECT_LE(6u, rows);
  EXPECT_NE(std::string::npos, html.find("Amy Adams</td>")) << html;
  EXPECT_NE(std::string::npos, html.find("9 9C</td>"));
  rtf::Picture picture;
  ASSERT_TRUE(rtf::FindPicture(logo, &picture));
  EXPECT_EQ(picture.bytes, Read(dir + "/pict001.png"));
}

// A letter stored as the service gives it back (each line end a backslash-n pair), with a
// picture whose data lines begin with letters and paragraphs written on lines of their
// own as the office suite writes them: every letter keeps the picture's bytes and each
// paragraph's first word, and the template's words stay words.
TEST_F(LettersTest, AStoredLetterKeepsItsPictureAndEveryWord) {
  const std::string written = ReadControlFixture("picture-and-small-letter-lines.rtf");
  ASSERT_FALSE(written.empty());
  ASSERT_TRUE(sim->AddMessage("template", {{"MessageID", "43"},
                                           {"MessageType", "3"},
                                           {"MessageBody", templates::TextToBody(written)},
                                           {"MessageTitle", "Office suite letter"},
                                           {"SchoolID", "5"}}));
  dlg.OnInitDialog();
  ChooseLetter("Office suite letter");
  Prompter().Push(IDNO);
  ASSERT_EQ(1, dlg.CreateLetters());
  rtf::Picture original;
  const rtf::Document source = rtf::Read(written);
  for (const rtf::Run& run : source.runs)
    if (rtf::FindPicture(run.kept, &original)) break;
  ASSERT_EQ(83u, original.bytes.size());
  const rtf::Document letters = rtf::Read(Read(dlg.m_strLettersPath));
  size_t pictures = 0;
  for (const rtf::Run& run : letters.runs) {
    rtf::Picture picture;
    if (!rtf::FindPicture(run.kept, &picture)) continue;
    ++pictures;
    EXPECT_EQ(original.bytes, picture.bytes);
  }
  EXPECT_EQ(3u, pictures);
  const std::string text = letters.PlainText();
  for (const char* name : {"Amy Adams", "Zo\xC3\xAB O'Brien {Jr}", "Cal Cole"})
    EXPECT_NE(std::string::npos,
              text.find(std::string("and the quick brown fox writes to ") + name))
        << text;
  size_t due = 0;
  for (size_t at = text.find("nothing else is due"); at != std::string::npos;
       at = text.find("nothing else is due", at + 1))
    ++due;
  EXPECT_EQ(3u, due);
  for (const char* word : {"owidctlpar", "ouicompat", "ofpages"})
    EXPECT_EQ(std::string::npos, text.find(word)) << text;
}

// Each parent's letter is a section of its own whenever the template has a header or a
// footer (a page number in the footer then counts that letter's pages from 1), and a
// template of several pages keeps its own page breaks inside each letter.
TEST_F(LettersTest, EachLetterWithAHeaderOrFooterIsASectionNumberedFromOne) {
  const std::string footer =
      "{\\footer\\pard\\qc Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}";
  struct Case {
    const char* title;
    std::string body;
    size_t pagesPerLetter;
    bool numbered;  // a header or footer numbers the pages
  } cases[] = {
      {"Letterhead", ReadControlFixture("letterhead.rtf"), 1, true},
      {"Footer only",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + footer +
           "\\pard Dear [parentsalutation],\\par [firstname] [lastname]\\par}",
       1, true},
      {"Header only",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\header\\pard [schoolname]\\par}"
       "\\pard Dear [parentsalutation],\\par}",
       1, false},
      {"Three pages",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + footer +
           "\\pard One [lastname]\\par\\page Two\\par\\page Three\\par}",
       3, true},
  };
  int id = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ASSERT_TRUE(sim->AddMessage("template", {{"MessageID", std::to_string(id++)},
                                             {"MessageType", "3"},
                                             {"MessageBody", c.body},
                                             {"MessageTitle", c.title},
                                             {"SchoolID", "5"}}));
  }
  dlg.OnInitDialog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ChooseLetter(c.title);
    Prompter().Push(IDNO);
    ASSERT_EQ(1, dlg.CreateLetters());
    const std::string file = Read(dlg.m_strLettersPath);
    // Three parents: two breaks between their letters, each restarting the numbering
    // where the template numbers its pages.
    EXPECT_EQ(2u, SectionBreaks(file));
    // A section after the break starts as the template's first one did, on a new page.
    const std::regex restart("\\\\sect(\\\\[a-z]+[0-9]*)*\\\\pgnrestart\\\\pgnstarts1[ \\\\]");
    EXPECT_EQ(c.numbered ? 2 : 0,
              std::distance(std::sregex_iterator(file.begin(), file.end(), restart),
                            std::sregex_iterator()))
        << file.substr(0, 2000);
    // The template's page breaks, and one closing each letter but the last.
    const std::string text = rtf::Read(file).PlainText();
    EXPECT_EQ(3 * (c.pagesPerLetter - 1) + 2,
              static_cast<size_t>(std::count(text.begin(), text.end(), rtf::kPage)));
    EXPECT_TRUE(StrayFiles(Prog("")).empty()) << StrayFiles(Prog("")).front();
  }
}

// The pages of an RTF document as the project's reader finds them: a page break, and a
// paragraph set to start a page (unless it already stands at the top of one), begin one.
std::vector<std::string> PagesOf(const rtf::Document& doc) {
  std::vector<std::string> pages(1);
  bool paragraphStart = true;
  for (const rtf::Run& run : doc.runs) {
    if (!run.kept.empty() && rtf::IsSectionBreak(run.kept)) pages.emplace_back();
    for (char c : run.text) {
      if (paragraphStart && run.para.pageBreakBefore && !pages.back().empty()) pages.emplace_back();
      paragraphStart = c == rtf::kParagraph;
      if (c == rtf::kPage)
        pages.emplace_back();
      else
        pages.back() += c;
    }
  }
  return pages;
}

// A letter template saved by a word processor on A4 with its own margins, whose second
// page starts at a paragraph set to begin a page: the letters keep the template's paper,
// margins and section set-up, and each parent's letter has both pages. Read back with a
// word processor where one is installed (paper size and page count of the PDF it makes),
// and with the project's own reader.
TEST_F(LettersTest, LettersKeepTheTemplatesPaperMarginsAndPages) {
  const std::string saved = ReadControlFixture("saved-a4-break-before.rtf");
  ASSERT_FALSE(saved.empty());
  ASSERT_TRUE(sim->AddMessage("template", {{"MessageID", "44"},
                                           {"MessageType", "3"},
                                           {"MessageBody", saved},
                                           {"MessageTitle", "Two pages on A4"},
                                           {"SchoolID", "5"}}));
  dlg.OnInitDialog();
  ChooseLetter("Two pages on A4");
  Prompter().Push(IDNO);
  ASSERT_EQ(1, dlg.CreateLetters());
  // Where the letters went is said above the letters shown.
  EXPECT_NE(std::string::npos, dlg.m_strPreviewCaption.find(dlg.m_strLettersPath))
      << dlg.m_strPreviewCaption;
  const rtf::Document template_ = rtf::Read(saved);
  const rtf::Document letters = rtf::Read(Read(dlg.m_strLettersPath));
  EXPECT_EQ("\\paperh16838\\paperw11906\\margl1701\\margr1134\\margt1417\\margb1417",
            letters.pageSetup);
  EXPECT_EQ(template_.sectionSetup, letters.sectionSetup);
  const std::vector<std::string> pages = PagesOf(letters);
  EXPECT_EQ(6u, pages.size());
  const char* const names[] = {"Amy Adams", "Zo\xC3\xAB O'Brien {Jr}", "Cal Cole"};
  for (size_t letter = 0; letter < 3 && pages.size() == 6; ++letter) {
    EXPECT_NE(std::string::npos, pages[2 * letter].find(names[letter])) << pages[2 * letter];
    EXPECT_EQ(0u, pages[2 * letter + 1].find("Attendance policy")) << pages[2 * letter + 1];
  }

  if (std::system("command -v soffice >/dev/null 2>&1") != 0) return;
  const std::string dir = Prog("office");
  std::filesystem::create_directories(dir);
  const std::string command = "cd '" + dir + "' && HOME='" + dir +
                              "' timeout 300 soffice -env:UserInstallation=file://" + dir +
                              "/profile --headless --convert-to pdf --outdir '" + dir + "' '" +
                              dlg.m_strLettersPath + "' >/dev/null 2>&1";
  ASSERT_EQ(0, std::system(command.c_str()));
  const std::string pdfFile =
      dir + "/" + std::filesystem::path(dlg.m_strLettersPath).stem().string() + ".pdf";
  ASSERT_TRUE(std::filesystem::exists(pdfFile));
  letters::KeepWhenAsked({dlg.m_strLettersPath, pdfFile});
  const std::string paper = pdf::Info(pdfFile, "Page size");
  EXPECT_EQ(0u, paper.find("595.")) << paper;
  EXPECT_NE(std::string::npos, paper.find("x 841.")) << paper;
  const int printed = pdf::Pages(pdfFile);
  EXPECT_EQ(6, printed) << paper;
  for (int letter = 0; letter < 3 && printed == 6; ++letter) {
    const std::string first = pdf::Text(pdfFile, 2 * letter + 1);
    EXPECT_NE(std::string::npos, first.find(letter == 1 ? "O'Brien" : names[letter])) << first;
    EXPECT_NE(std::string::npos, pdf::Text(pdfFile, 2 * letter + 2).find("Attendance policy"));
  }
  // The left margin of 3 cm (85 points) and the top one of 2.5 cm.
  const std::vector<pdf::Word> words = pdf::Words(pdfFile);
  if (printed != 6) return;
  const pdf::Word policy = pdf::Find(words, "Attendance");
  EXPECT_EQ(2, policy.page);
  EXPECT_NEAR(85.0, policy.x, 2.0);
  EXPECT_NEAR(70.9, policy.y, 6.0);
}

// Each parent's letter starts on a new page and prints the template's pages, whatever
// word processor saved the template and whatever its sections say about how they start:
// the word processor gives three parents three times one letter's pages, in the same
// shapes, each letter's pages numbered from 1, and no page holds another pupil's name.
TEST_F(LettersTest, EveryParentsLetterStartsOnANewPageWhateverSavedTheTemplate) {
  struct Case {
    const char* title;
    const char* fixture;
    std::vector<std::string> pages;  // of one letter, as printed
    bool numbered;                   // the footer says "Page n"
    bool slip;                       // the last page names the pupil again
    // The pages AbiWord prints of the template alone: it keeps neither a paragraph that
    // starts a page nor a section that does, only page breaks.
    size_t abiword;
    // The words of a letterhead that belongs on each letter's first page only.
    const char* letterhead = "";
    // AbiWord makes the letterhead a few points taller than the room its header had, and
    // a letter that nearly fills its page (the second, which it starts a line lower) runs
    // onto a page more: its pages are not the template's.
    bool abiwordRunsOver = false;
  } cases[] = {
      // Logo, table, a paragraph that starts a page, a landscape reply slip.
      {"Saved by the office suite", "saved-landscape-slip.rtf", {"A4", "A4", "A4L"}, true, true, 1},
      // A first section that says "no break", a page break, a landscape reply slip.
      {"First section no break", "first-section-no-break.rtf", {"A4", "A4", "A4L"}, true, true, 2},
      // The same with the reply slip's section "no break" too.
      {"Every section no break", "sections-no-break.rtf", {"A4", "A4", "A4L"}, true, true, 2},
      // No paper, margins or sections at all: the word processor's own paper.
      {"No section words", "no-section-words.rtf", {"612x792", "612x792"}, false, false, 2},
      // Paragraphs in groups of their own and nothing else, as pandoc writes a letter.
      {"Saved by pandoc", "pandoc-no-sections.rtf", {"612x792"}, false, false, 1},
      // A last section that says "no break" and starts with a page break, as a word
      // processor that keeps its own page breaks saves every section ...
      {"Saved continuous, page break", "abiword-continuous-page.rtf", {"A4", "A4"}, true, true, 2},
      // ... and as another saves a continuous section break followed by a page break.
      {"Continuous break, page break", "word-continuous-page.rtf", {"A4", "A4"}, true, true, 2},
      // A page break inside the continuous last section's last paragraph.
      {"Page break mid-section", "continuous-page-mid-section.rtf", {"A4", "A4"}, true, true, 2},
      // The same shape as AbiWord 3.0.5 itself wrote it, from its own document of two
      // continuous sections, a footer with the page number and a page break.
      {"Saved by AbiWord 3.0.5", "abiword-3.0.5-saved.rtf", {"A4", "A4"}, true, true, 2},
      // Word 2010's prolog (words that begin with "n" among them), placeholders split
      // between revision groups and a bracket typed bold, "Page X of Y" by NUMPAGES.
      {"Saved by Word 2010", "word-2010-prolog-split.rtf", {"A4", "A4"}, true, true, 2},
      // "Page X of Y" as the office suite saves it, three pages a letter.
      {"Page X of Y", "page-x-of-y.rtf", {"A4", "A4", "A4"}, true, true, 1},
      // Three pages a letter and a header, no page number: no letter needs its numbers
      // restarted, and none is preceded by a blank page.
      {"Header, three pages", "header-three-pages.rtf", {"A4", "A4", "A4"}, false, true, 3},
      // A letterhead with a logo on the office suite's first page style, a plain header on
      // the pages after, "Page X of Y", a table across the page break and two columns.
      {"First page letterhead, office suite",
       "office-first-page-letterhead.rtf",
       {"A4", "A4"},
       true,
       false,
       2,
       "HILL SCHOOL LETTERHEAD"},
      // The same letterhead on a letter that nearly fills its only page: the letterhead
      // takes none of the room of the text.
      {"First page letterhead, full page",
       "office-letterhead-full-page.rtf",
       {"A4"},
       true,
       false,
       1,
       "HILL SCHOOL LETTERHEAD",
       true},
      // A letterhead on AbiWord's own first page header, which it says before the section's
      // words start (and so takes back for every other reader).
      {"First page letterhead, AbiWord",
       "abiword-first-page-letterhead.rtf",
       {"A4", "A4"},
       true,
       false,
       2,
       "HILL SCHOOL LETTERHEAD"},
  };
  int id = 60;
  for (const Case& c : cases) {
    const std::string body = ReadControlFixture(c.fixture);
    ASSERT_FALSE(body.empty()) << c.fixture;
    // Stored as the service keeps a body: each line break as backslash-n.
    ASSERT_TRUE(sim->AddMessage("template", {{"MessageID", std::to_string(id++)},
                                             {"MessageType", "3"},
                                             {"MessageBody", templates::TextToBody(body)},
                                             {"MessageTitle", c.title},
                                             {"SchoolID", "5"}}));
  }
  dlg.OnInitDialog();
  std::vector<std::string> files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ChooseLetter(c.title);
    Prompter().Push(IDNO);
    ASSERT_EQ(1, dlg.CreateLetters());
    files.push_back(dlg.m_strLettersPath);
    std::vector<std::string> log;
    rtf::Read(Read(dlg.m_strLettersPath), [&](const std::string& l) { log.push_back(l); });
    EXPECT_TRUE(log.empty()) << log.front();
  }
  letters::KeepWhenAsked(files);
  // Every placeholder filled, whole, and no word of a template's prolog printed.
  const auto expectFilled = [](const std::string& pdfFile) {
    const std::string text = pdf::Text(pdfFile);
    for (const char* unfilled : {"[", "]", "ewtblstyruls", "ofeaturethrottle", "oindnmbrts"})
      EXPECT_EQ(std::string::npos, text.find(unfilled)) << unfilled << "\n" << text;
    EXPECT_NE(std::string::npos, text.find("Adams")) << text;
  };
  const std::string dir = Prog("office");
  if (letters::PrintWithOffice(files, dir)) {
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(std::string("office suite: ") + cases[i].title);
      letters::ExpectLetterPages(letters::PdfOf(files[i], dir), cases[i].pages,
                                 {"Adams", "O'Brien", "Cole"}, cases[i].numbered, cases[i].slip);
      letters::ExpectLetterheadsAndTotals(letters::PdfOf(files[i], dir), cases[i].pages.size(),
                                          cases[i].letterhead);
      expectFilled(letters::PdfOf(files[i], dir));
    }
    // With the blank pages it puts in to give a page number its side of the paper: a
    // letter whose template numbers no page restarts no numbers, and gets none.
    std::vector<std::string> unnumbered;
    for (size_t i = 0; i < files.size(); ++i)
      if (!cases[i].numbered) unnumbered.push_back(files[i]);
    const std::string blank = Prog("office-blank");
    letters::PrintWithOffice(unnumbered, blank, true);
    for (size_t i = 0; i < files.size(); ++i) {
      if (cases[i].numbered) continue;
      SCOPED_TRACE(std::string("office suite, blank pages: ") + cases[i].title);
      EXPECT_EQ(static_cast<int>(3 * cases[i].pages.size()),
                pdf::Pages(letters::PdfOf(files[i], blank)));
    }
  }
  // AbiWord keeps no section's paper, nor a restart of the page numbers: each letter
  // starts a page and has as many as the template alone, each naming only its pupil.
  const std::string abiword = Prog("abiword");
  ASSERT_TRUE(letters::PrintWithAbiWord(files, abiword))
      << "abiword (scripts/install-deps.sh --tests) is missing";
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(std::string("AbiWord: ") + cases[i].title);
    if (!cases[i].abiwordRunsOver)
      letters::ExpectLetterPages(
          letters::PdfOf(files[i], abiword), std::vector<std::string>(cases[i].abiword),
          {"Adams", "O'Brien", "Cole"}, false, cases[i].slip && cases[i].abiword > 1, true);
    // It numbers the pages through the whole file and cannot work out a letter's total:
    // it shows none rather than a false one.
    letters::ExpectLetterheadsAndTotals(letters::PdfOf(files[i], abiword), cases[i].abiword, "");
    if (*cases[i].letterhead)
      letters::ExpectLetterheadOpensEachLetter(letters::PdfOf(files[i], abiword),
                                               {"Adams", "O'Brien", "Cole"}, cases[i].letterhead);
    expectFilled(letters::PdfOf(files[i], abiword));
  }
  // The readers that lay out no pages give each letter's letterhead ahead of it.
  for (size_t i = 0; i < files.size(); ++i) {
    if (!*cases[i].letterhead) continue;
    for (const std::string reader :
         {"pandoc -f rtf -t plain --wrap=none", "unrtf --text --nopict"}) {
      SCOPED_TRACE(reader + ": " + cases[i].title);
      const std::string out = Prog("read.txt");
      ASSERT_EQ(0,
                std::system((reader + " '" + files[i] + "' 2>/dev/null > '" + out + "'").c_str()))
          << "scripts/install-deps.sh --tests";
      EXPECT_EQ("L 0 L 1 L 2", letters::ReadingOrder(Read(out), cases[i].letterhead,
                                                     {"Adams", "O'Brien", "Cole"}));
    }
  }
}

// The demo's letter template and a letter begun in the program's own editor print on A4
// with margins of 2.54 cm, whatever paper the word processor would take by itself.
TEST_F(LettersTest, TheDemosAndTheEditorsLettersPrintOnA4) {
  const std::string begun = CNewTemplateDlg::LetterRtf(
      rtf::Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Dear [parentsalutation],\\par "
                "[firstname] [lastname] was absent on [dateabsent].\\par}"));
  ASSERT_TRUE(sim->AddMessage("template", {{"MessageID", "45"},
                                           {"MessageType", "3"},
                                           {"MessageBody", begun},
                                           {"MessageTitle", "Begun in the editor"},
                                           {"SchoolID", "5"}}));
  dlg.OnInitDialog();
  std::vector<std::string> files;
  for (const char* title : {"Absence letter", "Begun in the editor"}) {
    SCOPED_TRACE(title);
    ChooseLetter(title);
    Prompter().Push(IDNO);
    ASSERT_EQ(1, dlg.CreateLetters());
    files.push_back(dlg.m_strLettersPath);
    EXPECT_EQ(rtf::kA4PageSetup, rtf::Read(Read(dlg.m_strLettersPath)).pageSetup);
  }
  const std::string dir = Prog("office");
  if (!letters::PrintWithOffice(files, dir)) return;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string pdfFile = letters::PdfOf(file, dir);
    letters::ExpectLetterPages(pdfFile, {"A4"}, {"Adams", "O'Brien", "Cole"}, false, false);
    // The text starts 2.54 cm (72 points) in from the left and from the top.
    const pdf::Word dear = pdf::Find(pdf::Words(pdfFile), "Dear");
    EXPECT_NEAR(72.0, dear.x, 2.0);
    const pdf::Word first = pdf::Words(pdfFile).front();
    EXPECT_NEAR(72.0, first.y, 8.0) << first.text;
  }
}

// A letters file that cannot be written whole (here: the disk's limit for the process
// reached) is said, never logged as created, and leaves neither letters nor part file.
TEST_F(LettersTest, AFailedWriteIsSaidAndLeavesNothing) {
  const std::string picture = "{\\pict\\pngblip " + std::string(300000, 'a') + "}";
  ASSERT_TRUE(sim->AddMessage("template", {{"MessageID", "43"},
                                           {"MessageType", "3"},
                                           {"MessageBody", "{\\rtf1 " + picture + " [lastname]}"},
                                           {"MessageTitle", "Big logo"},
                                           {"SchoolID", "5"}}));
  dlg.OnInitDialog();
  ChooseLetter("Big logo");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {1 << 18, 1 << 18};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int made = dlg.CreateLetters();
    int fault = 0;
    if (made != 0) fault |= 1;
    if (DayLog().find("Letters created") != std::string::npos) fault |= 2;
    if (Prompter().Calls().empty() ||
        Prompter().Calls().back().text.find("could not be written") == std::string::npos)
      fault |= 4;
    if (!StrayFiles(Prog("")).empty()) fault |= 8;
    if (std::filesystem::exists(Prog("Big logo_04032024_101500.rtf"))) fault |= 16;
    _exit(fault);
  }
  int status = 0;
  for (int waited = 0; waited < 300 && waitpid(child, &status, WNOHANG) == 0; ++waited)
    usleep(100000);
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the Create did not end";
  }
  ASSERT_TRUE(WIFEXITED(status)) << status;
  // 1 reported made, 2 logged as created, 4 not said, 8 part file left, 16 letters left.
  EXPECT_EQ(0, WEXITSTATUS(status));
}

// A Create cut short while the letters are written (here: the file size limit of the
// process, which ends it) leaves no cut letters file under the letters' name, where the
// word processor or the user would take it as whole.
TEST_F(LettersTest, CreateCutShortLeavesNoLettersFile) {
  const std::string picture = "{\\pict\\pngblip " + std::string(1500000, 'a') + "}";
  ASSERT_TRUE(sim->AddMessage("template", {{"MessageID", "41"},
                                           {"MessageType", "3"},
                                           {"MessageBody", "{\\rtf1 " + picture + " [lastname]}"},
                                           {"MessageTitle", "Big logo"},
                                           {"SchoolID", "5"}}));
  dlg.OnInitDialog();
  ChooseLetter("Big logo");
  const std::string path = Prog("Big logo_04032024_101500.rtf");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit = {1 << 20, 1 << 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    Prompter().Push(IDNO);
    dlg.CreateLetters();
    _exit(0);
  }
  int status = 0;
  // Only a Create that hangs reaches the limit; a busy machine may take long to end it.
  for (int waited = 0; waited < 1200 && waitpid(child, &status, WNOHANG) == 0; ++waited)
    usleep(100000);
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the Create did not end";
  }
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Create asks its questions, each saying what its answer does, before the letters open:
// nothing of this program then comes up over them in the word processor.
TEST_F(LettersTest, TheQuestionsComeBeforeTheLettersOpen) {
  // Answers as the scripted prompter does, noting what had been opened by then.
  class NotingPrompter : public pv::CScriptedPrompter {
   public:
    explicit NotingPrompter(const pv::CRecordingOpener& opener) : m_opener(opener) {}
    int MessageBox(const std::string& text, const std::string& caption, unsigned style) override {
      openedBefore.push_back(m_opener.Targets().size());
      return CScriptedPrompter::MessageBox(text, caption, style);
    }
    std::vector<size_t> openedBefore;

   private:
    const pv::CRecordingOpener& m_opener;
  } prompter(opener);
  Doc().SetPrompter(&prompter);
  dlg.m_bAskCalls = true;
  dlg.OnInitDialog();
  ChooseLetter("Absence letter");
  prompter.Push(IDNO);   // no audit
  prompter.Push(IDNO);   // the calls give way to the letters
  prompter.Push(IDYES);  // a second Create: only the audit is asked
  const int made = dlg.CreateLetters();
  const int again = dlg.CreateLetters();
  Doc().SetPrompter(&Prompter());
  ASSERT_EQ(1, made);
  ASSERT_EQ(1, again);
  ASSERT_EQ(3u, prompter.Calls().size());
  EXPECT_EQ("Audit Trail", prompter.Calls()[0].caption);
  EXPECT_EQ(0u, prompter.Calls()[0].text.find(
                    "Would you like to keep a record that these letters have been sent?\n\nYes "));
  EXPECT_EQ("Alter status of selected calls", prompter.Calls()[1].caption);
  EXPECT_EQ(0u, prompter.Calls()[1].text.find(
                    "Do you still want to send calls for the selected students?\n\n"));
  EXPECT_EQ("Audit Trail", prompter.Calls()[2].caption);
  EXPECT_EQ((std::vector<size_t>{0, 0, 1}), prompter.openedBefore);
  EXPECT_EQ(IDNO, dlg.m_nCallsAnswer);
  EXPECT_EQ(2u, opener.Targets().size());
}

TEST_F(LettersTest, NoAuditOnNoAndASecondFileInTheSameSecond) {
  dlg.OnInitDialog();
  ChooseLetter("Absence letter");
  Prompter().Push(IDNO);
  ASSERT_EQ(1, dlg.CreateLetters());
  const std::string first = dlg.m_strLettersPath;
  Prompter().Push(IDNO);
  ASSERT_EQ(1, dlg.CreateLetters());
  EXPECT_EQ(Prog("Absence letter_04032024_101500_2.rtf"), dlg.m_strLettersPath);
  EXPECT_EQ(Read(first), Read(dlg.m_strLettersPath));
  // Letters and their audit name pupils and parents: the group's, never every user's; an
  // audit file that exists keeps its mode.
  struct stat st {};
  for (const std::string& file : {first, dlg.m_strLettersPath, Prog("letters.xml")}) {
    ASSERT_EQ(0, stat(file.c_str(), &st)) << file;
    EXPECT_EQ(0660u, st.st_mode & 0777) << file;
  }
  ASSERT_EQ(0, chmod(Prog("letters.xml").c_str(), 0640));
  Prompter().Push(IDNO);
  ASSERT_EQ(1, dlg.CreateLetters());
  ASSERT_EQ(0, stat(Prog("letters.xml").c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 0777);
  EXPECT_TRUE(SentTo("AddLetterAuditTrail").empty());
  EXPECT_NE(std::string::npos, DayLog().find("User has indicated letters are not ok"));
}

TEST_F(LettersTest, NothingChosenOrNoFileMakesNothing) {
  // A template the service returns empty: no file, and the office is told which.
  ASSERT_TRUE(sim->AddMessage("template", {{"MessageID", "42"},
                                           {"MessageType", "3"},
                                           {"MessageBody", ""},
                                           {"MessageTitle", "Empty letter"},
                                           {"SchoolID", "5"}}));
  dlg.OnInitDialog();
  EXPECT_EQ(0, dlg.CreateLetters());
  EXPECT_EQ("Please select a letter to create", Prompter().Calls().back().text);
  ChooseLetter("Empty letter");
  EXPECT_EQ(0, dlg.CreateLetters());
  EXPECT_EQ(
      "The letter template 'Empty letter' has no text\n\nPlease check it in "
      ">Settings>Configure>Templates tab",
      Prompter().Calls().back().text);
  EXPECT_NE(std::string::npos, DayLog().find("Letter template \"Empty letter\" has no text"));
  EXPECT_FALSE(std::filesystem::exists(Prog("Empty letter_04032024_101500.rtf")));
  ChooseLetter("Absence letter");
  Doc().SetProgramFolder(Prog("no such folder"));
  const size_t asked = Prompter().Calls().size();
  EXPECT_EQ(0, dlg.CreateLetters());
  ASSERT_EQ(asked + 1, Prompter().Calls().size());
  EXPECT_EQ("The file cannot be created", Prompter().Calls().back().text);
  EXPECT_TRUE(opener.Targets().empty());
  EXPECT_TRUE(SentTo("AddLetterAuditTrail").empty());
}

TEST(LetterFileTitle, KeepsOnlyWhatANameMayHold) {
  struct Case {
    const char* title;
    const char* file;
  } cases[] = {{"Absence letter", "Absence letter"},
               {"../../etc/passwd", "etcpasswd"},
               {"a\\b:c*d?e\"f<g>h|i", "abcdefghi"},
               {"///", "Letters"}};
  for (const Case& c : cases) EXPECT_EQ(c.file, CCreateLetterDlg::FileTitle(c.title)) << c.title;
}

}  // namespace

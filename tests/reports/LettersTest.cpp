// Create Letters against the simulator's default letter template.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>

#include "controls/RtfDocument.h"
#include "reports/CreateLetterDlg.h"
#include "tests/reports/ReportsFixture.h"

namespace {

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
  dlg.OnInitDialog();
  EXPECT_EQ(0, dlg.CreateLetters());
  EXPECT_EQ("Please select a letter to create", Prompter().Calls().back().text);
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

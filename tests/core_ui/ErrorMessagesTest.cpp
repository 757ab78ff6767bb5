/*
 * Checks the numbered error messages from the table lookup up to the box the user sees. The first
 * tests call the free functions directly and compare the filled content, the log line, the sound
 * alias and the system error text. The DocErrorsTest cases then send numbers through the document,
 * with a prompter that plays back a pushed answer, an opener that records links, and a log read
 * back from disk. A test that expects a box pushes the answer before the call that shows it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "core/ErrorMessages.h"
#include "platform/Opener.h"
#include "tests/core/DocFixture.h"

namespace {

// Fixed part of the help link for the host help.example; the tests append the number, so 195 ends
// in "text_to_search=195". It matches only where that same host is passed in.
const char kKb[] =
    "https://help.example/2006/help/logged_in/knowledge_base/direct_search.cfm?text_to_search=";

TEST(CoreErrors, TableGivesTypeTitleQuestionAndLink) {
  struct Case {
    int number;
    int type;
    const char* title;
    // Compared only as a prefix, so the rest of a long explanation is not pinned down here.
    const char* explanationStart;
    // Compared whole: a single space (408) and an empty string (401) are different results.
    const char* question;
  };
  // Type 2 is kMessageWarning: number 0 is expected to have that constant below and to reach the
  // box as "2".
  const Case cases[] = {
      {123, 2, "Important Update to Parvisto",
       "This version of Parvisto is compatable with SIMS Attendance 7\n\nThis gives", " "},
      {124, 2, "Important Update to Parvisto", "This version of Parvisto is compatable", " "},
      {125, 2, "Important Update to Parvisto",
       "The application has detected an update to files which work with SIMS Attendance 7", " "},
      {126, 2, "Important Update to Parvisto",
       "The application has detected an update to files which work with Integris G2", " "},
      {191, 1, "Problem with internet connection",
       "Parvisto is being denied access to the internet\nIf your school",
       "Click 'Yes' for help in fixing this"},
      {195, 1, "Database needs to be repaired",
       "Parvisto's own database at your school is damaged.\nThis can occur if the progam was "
       "closed",
       "Click 'Yes' for help in fixing this"},
      {290, 1, "Absence Report is out of date",
       "Parvisto checks to see if the report is for todays absences\n\nPlease export your reports "
       "from SEEMIS Click and Go",
       "Click 'Yes' for help in fixing this"},
      {327, 1, "Problem with Windows Media Player",
       "The version of Windows Media Player installed on your machine\nis not compatable",
       "Click 'Yes' for help in fixing this"},
      {336, 1, "Unable to connect to Parvisto",
       "Please ensure your internet connection is working and try again.",
       "Click 'Yes' for help in fixing this"},
      {339, 1, "Unable to connect to e1",
       "If this problem persists consult your schools IT contact\nAdditional information: ",
       "Click 'Yes' for help in fixing this"},
      {366, 1, "Absence Report is out of date",
       "Parvisto checks to see if the report is for todays absences\n\nPlease export your reports "
       "from Apollo for today",
       "Click here for help in fixing this"},
      {399, 2, "Please refer to upgrade checklist",
       "To proceed with upgrade, please close down and restart Parvisto now\n\n\nPlease review",
       "Click 'Yes' below for upgrade checklist"},
      {400, 2, "Administrator access rights required",
       "It has been detected that you do not have sufficient access rights to upgrade.",
       "Click 'Yes' below for upgrade checklist"},
      {401, 2, "Important Update to Parvisto",
       "Parvisto needs to download new files to allow future updates to work properly\n\nThe "
       "process should only take a minute - sorry for the inconvenience",
       ""},
      {408, 2, "Problem detected with update",
       "Parvisto needs to download new files to allow future updates to work properly\n\nPlease "
       "have your IT contact",
       " "},
      {448, 1, "Report files are out of date",
       "Parvisto checks to see if the report is for todays data\n\nPlease export your reports from "
       "Waulton Samuel for today",
       "Click here for help in fixing this"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // New for each case, so a field that BuildErrorMessage leaves unset cannot pass on the value
    // of the case before.
    ErrorMessageContent m;
    // A failed ASSERT leaves the whole test, so the later cases do not run; SCOPED_TRACE names the
    // number that stopped it.
    ASSERT_TRUE(BuildErrorMessage(c.number, "", "", "help.example", m));
    EXPECT_EQ(c.type, m.type);
    EXPECT_EQ(c.title, m.title);
    // find gives 0 only when the text stands at the very start; a match further on fails too.
    EXPECT_EQ(0u, m.explanation.find(c.explanationStart)) << m.explanation;
    EXPECT_EQ(c.question, m.question);
    EXPECT_EQ(kKb + std::to_string(c.number), m.link);
  }
  // A number without an entry must return false and leave the caller's content as it was, so one
  // object serves all five numbers.
  ErrorMessageContent untouched;
  untouched.title = "kept";
  for (int number : {1, 122, 461, -1, 999}) {
    EXPECT_FALSE(BuildErrorMessage(number, "x", "y", "help.example", untouched)) << number;
    EXPECT_EQ("kept", untouched.title);
  }
}

TEST(CoreErrors, DetailAndCallerTitle) {
  struct Case {
    int number;
    const char* detail;
    const char* title;
    const char* wantTitle;
    const char* wantExplanation;
  };
  // Each row shows where the caller's detail goes. 336 and 339 append it, or "none" when it is
  // empty; 0 takes both detail and title from the caller; 195 uses neither.
  const Case cases[] = {
      {336, "", "ignored", "Unable to connect to Parvisto",
       "Please ensure your internet connection is working and try again.\nIf this problem persists "
       "consult your schools IT contact\nAdditional information: none"},
      {336, "HTTP 407", "", "Unable to connect to Parvisto",
       "Please ensure your internet connection is working and try again.\nIf this problem persists "
       "consult your schools IT contact\nAdditional information: HTTP 407"},
      {339, "", "", "Unable to connect to e1",
       "If this problem persists consult your schools IT contact\nAdditional information: none"},
      {0, "Caller detail", "Caller title", "Caller title", "Caller detail"},
      {195, "unused detail", "unused title", "Database needs to be repaired",
       "Parvisto's own database at your school is damaged.\nThis can occur if the progam was "
       "closed whilst it was busy,\nor if there have been network problems in school."},
  };
  for (const Case& c : cases) {
    ErrorMessageContent m;
    // The link is not compared here, so any host will do.
    ASSERT_TRUE(BuildErrorMessage(c.number, c.detail, c.title, "h", m));
    EXPECT_EQ(c.wantTitle, m.title);
    EXPECT_EQ(c.wantExplanation, m.explanation);
  }
  ErrorMessageContent zero;
  BuildErrorMessage(0, "d", "t", "h", zero);
  EXPECT_EQ(kMessageWarning, zero.type);
  EXPECT_EQ("", zero.question);
}

TEST(CoreErrors, LogLinesSoundsAndHelpRule) {
  // The wording follows the number, not the title: 408 has another title but gets the update line,
  // while 126 has the update title and gets the general line below.
  for (int n : {123, 124, 125, 401, 408})
    EXPECT_EQ("Important Update to Parvisto error msg displayed (" + std::to_string(n) + ")",
              ErrorMessageLogLine(n));
  // 461 has no entry in the table and still gets a line, so the text does not depend on the
  // lookup.
  for (int n : {0, 126, 195, 461})
    EXPECT_EQ("Error MsgBox displaying KB" + std::to_string(n), ErrorMessageLogLine(n));
  EXPECT_STREQ("SystemHand", MessageBoxSoundAlias(1));
  EXPECT_STREQ("SystemExclamation", MessageBoxSoundAlias(2));
  EXPECT_STREQ("SystemAsterisk", MessageBoxSoundAlias(3));
  // An unlisted type gives an empty string and not a null pointer, which EXPECT_STREQ would tell
  // apart.
  EXPECT_STREQ("", MessageBoxSoundAlias(4));
  EXPECT_FALSE(YesOpensHelpPage("Important Update to Parvisto"));
  EXPECT_TRUE(YesOpensHelpPage("Problem detected with update"));
  // The title is compared exactly: one trailing space makes it a different title, and Yes opens
  // the page again.
  EXPECT_TRUE(YesOpensHelpPage("Important Update to Parvisto "));
}

TEST(CoreErrors, SystemErrorTexts) {
  EXPECT_EQ("No such file or directory", SystemErrorText(ENOENT));
  // A code the system does not know is shown in upper-case hex: 123456 is 0x1E240.
  EXPECT_EQ("Unknown error 0x1E240", SystemErrorText(123456));
  // Long enough to show that the operation name is kept whole, not cut to a small fixed buffer.
  const std::string longOp(3000, 'o');
  const std::string text = SystemErrorMessage(longOp, ENOENT);
  EXPECT_EQ(longOp + " failed with error 2: No such file or directory", text);
}

class DocErrorsTest : public ::testing::Test {
 protected:
  DocErrorsTest() {
    // Set before OpenLog, so that the log lands in the fixture's own folder, where Log() looks for
    // it.
    fix.Doc().LogFilePath = fix.Prog("Logs");
    fix.Doc().OpenLog();
    fix.Doc().m_strHelpHost = "help.example";
    fix.Doc().m_nHelpPageWaitMs = 0;
    fix.Doc().SetOpener(&opener);
  }
  // Joins the text of every file in the folder, so the tests need not know the log's file name.
  std::string Log() {
    std::string all;
    for (auto& e : std::filesystem::directory_iterator(fix.Prog("Logs")))
      all += DocFixture::Read(e.path().string());
    return all;
  }
  DocFixture fix;
  pv::CRecordingOpener opener;
};

// Yes returns 1 in each case but opens the page only if the title allows it: 195 and 408 open it,
// 125 has the update title and does not. No and Cancel both return 0 and log the same line.
TEST_F(DocErrorsTest, AnswersOpenHelpOnlyForProblemsAndAreLogged) {
  struct Case {
    int number;
    int answer;  // what the box returns
    int result;
    bool opens;
    const char* answerLine;  // expected log line after the box, "" for none
  };
  const Case cases[] = {
      {195, IDYES, 1, true, "Yes for help pressed"},
      {125, IDYES, 1, false, "Yes for help pressed"},
      {408, IDYES, 1, true, "Yes for help pressed"},
      {191, IDNO, 0, false, "No to help pressed"},
      {336, IDCANCEL, 0, false, "No to help pressed"},
      {401, IDOK, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // The opener, prompter and log carry over from case to case, so each check compares with the
    // state just before the call.
    const size_t before = opener.Targets().size();
    const size_t calls = fix.Prompter().Calls().size();
    const std::string logBefore = Log();
    fix.Prompter().Push(c.answer);
    EXPECT_EQ(c.result, fix.Doc().ShowErrorMessage(c.number, "", ""));
    ASSERT_EQ(calls + 1, fix.Prompter().Calls().size());
    const auto& call = fix.Prompter().Calls().back();
    EXPECT_EQ("CMessageBox", call.name);
    EXPECT_EQ(kKb + std::to_string(c.number), call.fields.at("link"));
    EXPECT_EQ(c.opens ? before + 1 : before, opener.Targets().size());
    if (c.opens) {
      EXPECT_EQ(kKb + std::to_string(c.number), opener.Targets().back());
    }
    // Cuts off the text that was there before, which works as long as the log only grows at its
    // end.
    const std::string added = Log().substr(logBefore.size());
    EXPECT_NE(std::string::npos, added.find(ErrorMessageLogLine(c.number)));
    // For 401, answered with OK, no "pressed" line of either kind may appear.
    EXPECT_EQ(*c.answerLine != 0, added.find("pressed") != std::string::npos) << added;
    if (*c.answerLine) {
      EXPECT_NE(std::string::npos, added.find(c.answerLine));
    }
  }
}

// The log line is written even though the lookup fails. No answer is pushed, because no box may
// open.
TEST_F(DocErrorsTest, NumberWithoutEntryIsLoggedAndShowsNothing) {
  EXPECT_EQ(0, fix.Doc().ShowErrorMessage(461, "x", "y"));
  EXPECT_TRUE(fix.Prompter().Calls().empty());
  EXPECT_NE(std::string::npos, Log().find("Error MsgBox displaying KB461"));
}

TEST_F(DocErrorsTest, FieldsCarryTheBoxContent) {
  fix.Prompter().Push(IDOK);
  fix.Doc().ShowErrorMessage(0, "Detail text", "Own title");
  const auto& f = fix.Prompter().Calls().back().fields;
  // The fields travel as text, so the type arrives as "2" and not as a number.
  EXPECT_EQ("2", f.at("type"));
  EXPECT_EQ("Own title", f.at("title"));
  EXPECT_EQ("Detail text", f.at("explanation"));
  EXPECT_EQ("", f.at("question"));
}

TEST_F(DocErrorsTest, SystemErrorShowsOperationCodeAndText) {
  // ShowSystemError is given only the operation name and takes the code from errno, so nothing
  // between this line and that call may change errno.
  errno = ENOENT;
  fix.Prompter().Push(IDOK);
  fix.Doc().ShowSystemError("CopyFile");
  ASSERT_EQ(1u, fix.Prompter().Calls().size());
  EXPECT_EQ("CopyFile failed with error 2: No such file or directory",
            fix.Prompter().Calls()[0].text);
  EXPECT_EQ("Error", fix.Prompter().Calls()[0].caption);
  errno = EACCES;
  // Called on the class, without a document: the text depends on errno alone.
  EXPECT_EQ("Permission denied", CParvistoPDoc::GetLastErrorText());
}

}  // namespace

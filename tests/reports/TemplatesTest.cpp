// The Templates page and the template editor against the service simulator.
#include <gtest/gtest.h>

#include <string>

#include "reports/MessageTemplate.h"
#include "reports/NewTemplateDlg.h"
#include "reports/TemplateDlg.h"
#include "tests/reports/ReportsFixture.h"

namespace {

class TemplatesTest : public ReportsFixture {
 protected:
  void SetUp() override {
    ReportsFixture::SetUp();
    if (HasFatalFailure()) return;
    Doc().SchEmail = "office@hill.example";
    page.SetDocument(&Doc());
  }
  void AddTemplate(const std::string& id, const std::string& type, const std::string& title,
                   const std::string& school, pv::testing::SimFields flags = {}) {
    pv::testing::SimFields f = {{"MessageID", id},
                                {"MessageType", type},
                                {"MessageBody", "Body of " + title + "\\nline two"},
                                {"MessageTitle", title},
                                {"SchoolID", school}};
    f.insert(f.end(), flags.begin(), flags.end());
    ASSERT_TRUE(sim->AddMessage("template", f));
  }
  // The editor as the user fills it, then OK; the window's part.
  void EditorAnswers(const std::string& title, const std::string& body) {
    page.m_fnRunEditor = [title, body](CNewTemplateDlg& editor) {
      if (!title.empty()) editor.m_strTitle = title;
      if (!body.empty()) editor.m_strBody = body;
      editor.UpdateSmsCount();
      return editor.OnOK() ? IDOK : IDCANCEL;
    };
  }
  CTemplateDlg page;
};

TEST_F(TemplatesTest, WithoutTemplatesOkSendsTheDefaults) {
  ASSERT_TRUE(sim->AddMessage("no_templates"));
  page.OnInitDialog();
  for (const auto& list : page.m_Lists) EXPECT_TRUE(list.items.empty());
  EXPECT_EQ("Preview of AM Email message", page.m_strPreviewCaption);
  page.OnOK();
  const auto sent = SentTo("SetMessageTemplates");
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ("ID=5&emailAM=1&emailPM=3&emailLATE=2&txtAM=5&txtPM=5&txtLATE=7", sent[0].body);
  EXPECT_EQ(0, page.m_bModified);
  EXPECT_TRUE(Exists(Prog("template.xml")));
  EXPECT_FALSE(Doc().IsWaitOpen());
}

// Templates that could not be read leave the school's choices on the service as they are.
TEST_F(TemplatesTest, FailedFetchSendsNoChoices) {
  AddTemplate("20", "1", "School AM", "5", {{"EmailAM", "1"}});
  for (const char* mode : {"status", "badxml"}) {
    ASSERT_TRUE(sim->SetFailure(mode, 500, 0, "GetMessageTemplates"));
    Prompter().Push(IDOK);
    page = CTemplateDlg();
    page.SetDocument(&Doc());
    page.OnInitDialog();
    page.m_bModified = 1;
    page.OnOK();
    EXPECT_TRUE(SentTo("SetMessageTemplates").empty()) << mode;
    EXPECT_NE(std::string::npos,
              DayLog().find("Template choices not sent: the school's templates could not be read"))
        << mode;
  }
  // Read again, the page sends what the school chose.
  ASSERT_TRUE(sim->ClearFailure());
  page = CTemplateDlg();
  page.SetDocument(&Doc());
  page.OnInitDialog();
  page.OnOK();
  const auto sent = SentTo("SetMessageTemplates");
  ASSERT_EQ(1u, sent.size());
  EXPECT_NE(std::string::npos, sent[0].body.find("emailAM=20"));
}

TEST_F(TemplatesTest, FirstFlaggedTemplatePreselectedAndSent) {
  AddTemplate("20", "1", "School AM", "5", {{"EmailAM", "1"}});
  AddTemplate("21", "1", "Other AM", "5", {{"EmailAM", "1"}, {"EmailLATE", "1"}});
  AddTemplate("30", "2", "Text PM", "5", {{"SMSPM", "1"}});
  page.OnInitDialog();
  // The service's three e-mail defaults come first.
  ASSERT_EQ(5u, page.m_Lists[0].items.size());
  EXPECT_EQ(3, page.m_Lists[0].selection);
  EXPECT_EQ(-1, page.m_Lists[1].selection);
  EXPECT_EQ(4, page.m_Lists[2].selection);
  EXPECT_EQ("Body of School AM\r\nline two", page.m_strPreviewBody);

  page.OnTypeChange(CTemplateDlg::kSms);
  EXPECT_EQ("Preview of AM SMS message", page.m_strPreviewCaption);
  EXPECT_EQ(2, page.m_Lists[1].selection);  // the two defaults, then Text PM
  page.OnOK();
  const auto sent = SentTo("SetMessageTemplates");
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ("ID=5&emailAM=20&emailPM=3&emailLATE=21&txtAM=5&txtPM=30&txtLATE=7", sent[0].body);
}

TEST_F(TemplatesTest, DeletingADefaultCallsNothingASchoolTemplateRefetches) {
  AddTemplate("20", "1", "School AM", "5");
  page.OnInitDialog();
  Prompter().Push(IDYES);
  page.OnListChange(0, 0);  // "Absence AM", a default
  page.OnDelete();
  EXPECT_TRUE(SentTo("DeleteMessageTemplate").empty());
  EXPECT_EQ("Sorry - cannot delete this message\nThis is one of the default Parvisto templates",
            Prompter().Calls().back().text);

  ASSERT_TRUE(sim->ClearRequests());
  Prompter().Push(IDYES);
  page.OnListChange(0, 3);
  page.OnDelete();
  const auto deleted = SentTo("DeleteMessageTemplate");
  ASSERT_EQ(1u, deleted.size());
  EXPECT_EQ("MessageID=20", deleted[0].body);
  EXPECT_EQ(1u, SentTo("GetMessageTemplates").size());
  EXPECT_EQ(3u, page.m_Lists[0].items.size());

  // No keeps everything.
  ASSERT_TRUE(sim->ClearRequests());
  Prompter().Push(IDNO);
  page.OnDelete();
  EXPECT_TRUE(SentTo("DeleteMessageTemplate").empty());
  EXPECT_NE(std::string::npos, DayLog().find("No selected at delete template"));
}

TEST_F(TemplatesTest, TitleCheckHasFourResults) {
  AddTemplate("20", "1", "School AM", "5");
  page.OnInitDialog();
  EXPECT_EQ("", page.CheckDuplicateTitle("New title"));
  EXPECT_EQ("", page.CheckDuplicateTitle("school am"));  // exact, case-sensitive
  Prompter().Push(IDYES);
  EXPECT_EQ("20", page.CheckDuplicateTitle("School AM"));
  Prompter().Push(IDNO);
  EXPECT_EQ("-1", page.CheckDuplicateTitle("School AM"));
  Prompter().Push(IDYES);
  EXPECT_EQ("-2", page.CheckDuplicateTitle("Absence AM"));
  EXPECT_EQ(
      "Sorry - this template cannot be overwritten - please rename the template and press 'Save'",
      Prompter().Calls().back().text);
}

TEST_F(TemplatesTest, RepliesWithoutAReadableCodeFail) {
  struct Case {
    const char* reply;
    bool ok;
    int status;
  } cases[] = {
      {"<?xml version=\"1.0\"?><r xmlns=\"urn:x\">0</r>", true, 0},
      {"<?xml version=\"1.0\"?><r xmlns=\"urn:x\">-1</r>", true, -1},
      {"OK!", false, -1},
      {"", false, -1},
      {"<r>0</r> and a long tail of text", false, -1},
  };
  for (const Case& c : cases) {
    int status = 99;
    EXPECT_EQ(c.ok, templates::ReadStatus(c.reply, &status)) << c.reply;
    if (c.ok) {
      EXPECT_EQ(c.status, status) << c.reply;
    }
  }
  // The page logs a failure for the transport's bare "OK!".
  page.OnInitDialog();
  ASSERT_TRUE(sim->SetReply("SetMessageTemplates", ""));
  page.OnOK();
  EXPECT_NE(std::string::npos, DayLog().find("SetMessageTemplates error"));
  EXPECT_EQ(std::string::npos, DayLog().find("SetMessageTemplates change ok"));
}

TEST_F(TemplatesTest, LengthEstimate) {
  const std::string plain160(160, 'x');
  struct Case {
    std::string body;
    int estimate, messages;
  } cases[] = {{"[firstname]", 30, 1},
               {plain160, 160, 2},
               {std::string(159, 'x'), 159, 1},
               {"", 0, 1},
               {"[session] and [session]", 16, 1},
               {"[schoolname][lastname][getdate]", 69, 1}};
  for (const Case& c : cases) {
    CNewTemplateDlg editor;
    editor.m_strBody = c.body;
    editor.UpdateSmsCount();
    EXPECT_EQ(c.estimate, editor.m_nEstimate) << c.body;
    EXPECT_EQ("No of SMS: " + std::to_string(c.messages), editor.m_strSmsCount) << c.body;
    EXPECT_EQ("SMS length " + std::to_string(c.estimate), editor.m_strSmsLength) << c.body;
  }
  EXPECT_EQ(12u, CNewTemplateDlg::PlaceholderList(0).size());
  EXPECT_EQ("<select placeholder>", CNewTemplateDlg::PlaceholderList(1).back());
  EXPECT_EQ("[reggroup] ", CNewTemplateDlg::PlaceholderList(2).back());
  EXPECT_EQ("", CNewTemplateDlg::PlaceholderText("<select placeholder>"));
}

TEST_F(TemplatesTest, CreatedTextsLoseLineBreaksEmailsKeepThem) {
  page.OnInitDialog();
  EditorAnswers("Fish & chips", "Line one\r\nLine two");
  page.OnCreateNew();
  page.OnTypeChange(CTemplateDlg::kSms);
  EditorAnswers("Short text", "Hello\r\n[firstname]");
  page.OnCreateNew();
  const auto created = SentTo("CreateMessageTemplate");
  ASSERT_EQ(2u, created.size());
  EXPECT_EQ("1", created[0].Form("type"));
  EXPECT_EQ("Line one\\nLine two", created[0].Form("msgbody"));
  EXPECT_EQ("Fish & chips", created[0].Form("msgtitle"));
  EXPECT_EQ("2", created[1].Form("type"));
  EXPECT_EQ("Hello[firstname]", created[1].Form("msgbody"));
  // Each save fetches the list again.
  EXPECT_NE(page.FindTemplateByTitle("Short text"), -1);
}

TEST_F(TemplatesTest, EditingKeepsTheIdOnlyUnderTheSameTitle) {
  AddTemplate("20", "1", "School AM", "5");
  page.OnInitDialog();
  page.OnListChange(0, 3);
  Prompter().Push(IDYES);  // overwrite?
  EditorAnswers("", "Changed body");
  page.OnEdit();
  auto edited = SentTo("EditMessageTemplate");
  ASSERT_EQ(1u, edited.size());
  EXPECT_EQ("20", edited[0].Form("MessageID"));

  // A default kept under its title is refused and the editor stays open.
  page.OnListChange(0, 0);
  Prompter().Push(IDYES);
  int runs = 0;
  page.m_fnRunEditor = [&runs](CNewTemplateDlg& editor) {
    ++runs;
    EXPECT_FALSE(editor.OnOK());
    EXPECT_EQ("-2", editor.m_strMessageID);
    return IDCANCEL;
  };
  page.OnEdit();
  EXPECT_EQ(1, runs);
  EXPECT_EQ(1u, SentTo("EditMessageTemplate").size());
}

TEST(TemplateBodies, LineBreakPairs) {
  struct Case {
    const char* body;
    bool letter;
    const char* text;
  } cases[] = {
      {"a\\nb", false, "a\r\nb"},
      {"\\nowidctlpar x", false, "\r\nowidctlpar x"},
      {"{\\rtf1\\pard\\nowidctlpar x\\par\\n}", true, "{\\rtf1\\pard\\nowidctlpar x\\par\r\n}"},
      {"C:\\\\new\\n", true, "C:\\\\new\r\n"},
      // Word 2010's prolog: every word that begins with "n" stays a word, whichever.
      {"\\rsidroot1\\newtblstyruls\\nogrowautofit\\noindnmbrts\\nocxsptable\\noafcnsttbl"
       "\\notvatxbx\\n{\\*\\wgrffmtfilter 2450}\\nofeaturethrottle1 Dear",
       true,
       "\\rsidroot1\\newtblstyruls\\nogrowautofit\\noindnmbrts\\nocxsptable\\noafcnsttbl"
       "\\notvatxbx\r\n{\\*\\wgrffmtfilter 2450}\\nofeaturethrottle1 Dear"},
      {"\\nothing to report", true, "\r\nothing to report"},
      // A line that starts with text: after this program's own \par, or with a capital.
      {"x\\par\\nnext week\\nNotes\\n\\pard", true, "x\\par\r\nnext week\r\nNotes\r\n\\pard"}};
  for (const Case& c : cases) EXPECT_EQ(c.text, templates::BodyToText(c.body, c.letter)) << c.body;
  EXPECT_EQ("a\\nb\\nc", templates::TextToBody("a\r\nb\nc"));
}

// Letters as word processors and this program write them, with their real line ends:
// stored as the service keeps them (each line end a backslash-n pair), they read back
// byte for byte.
TEST(TemplateBodies, LettersReadBackAsWritten) {
  const char* const letters[] = {
      // A picture whose hex lines begin with a letter.
      "{\\rtf1{\\pict\\pngblip\\picw2\\pich2\r\n89504e47\r\nc2000000\r\nbd8a90f4\r\n"
      "a0\r\nffd8}\\par\r\n}",
      // Paragraph text on a line of its own, as the office suite writes it.
      "{\\rtf1\\pard\\plain{\\rtlch \\ltrch\\loch\r\nand the quick brown fox}\\par\r\n"
      "{\\loch\r\nnext week}\\par\r\n{\\loch\r\nnowhere else}\\par}",
      // This program's own paragraphs, whatever their first word.
      "{\\rtf1\\pard Dear\\par\r\nnowrap is a word too\\par\r\n}",
      // Word's prolog and paragraph words, at a line start or not.
      "{\\rtf1\\nouicompat\\newtblstyruls\\nogrowautofit\r\n\\nofeaturethrottle1\\nowidctlpar\r\n"
      "\\pard\\nowidctlpar\\nosupersub x\\par}",
      // Binary data: a backslash byte before a line end byte is no escape.
      "{\\rtf1{\\pict\\wmetafile8\\bin10 ab\\\r\ncdefg}\\par\r\n}",
      // Escaped backslashes in the text.
      "{\\rtf1 C:\\\\new\\\\nowrap\\par\r\n}"};
  for (const char* letter : letters) {
    const std::string stored = templates::TextToBody(letter);
    ASSERT_EQ(std::string::npos, stored.find('\n'));
    EXPECT_EQ(letter, templates::BodyToText(stored, true)) << stored;
  }
}

TEST(TemplateReply, RecordsAndTheEndRecord) {
  TemplateArray a;
  ASSERT_TRUE(templates::ReadTemplates(
      "<xml><Template><Other>x</Other><MessageTitle>T</MessageTitle><MessageID>4</MessageID>"
      "</Template><Template><MessageID>5</MessageID></Template></xml>",
      &a));
  ASSERT_EQ(3u, a.size());
  EXPECT_EQ("4", a[0].MessageID);
  EXPECT_EQ("T", a[0].MessageTitle);
  EXPECT_EQ("", a[1].MessageTitle);
  EXPECT_TRUE(a[2].MessageID.empty());
  EXPECT_FALSE(templates::ReadTemplates("not xml", &a));
  EXPECT_EQ(1u, a.size());
}

}  // namespace

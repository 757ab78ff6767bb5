// The SIMS 7 write-back on the bridge's stand-in: what is written for each session and
// range, the session question, protected marks, refused writes, and the service report that
// follows accepted writes only.
#include <gtest/gtest.h>

#include "core/ParvistoPDoc.h"
#include "mis/MisComponents.h"
#include "platform/Clock.h"
#include "tests/core/DocFixture.h"

namespace {

std::time_t Day(int month, int day) {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

pv::CScriptedPrompter::Answer Button(int result) {
  pv::CScriptedPrompter::Answer a;
  a.result = result;
  return a;
}

pv::CScriptedPrompter::Answer Chosen(const std::string& session) {
  pv::CScriptedPrompter::Answer a;
  a.hasFields = true;
  a.fields["Session"] = session;
  return a;
}

class WriteBackSIMS7Test : public ::testing::Test, public DocFixture {
 protected:
  void SetUp() override {
    pv::SetMisComponents(&bridge);
    Doc().InterfaceType = 1;
    Doc().SIMSAttendance7 = 1;
    Doc().WritebackConf = 0;
    Doc().LogFilePath = "S:\\Logs";
    // The service report goes to a closed port: its failure line shows that it was sent.
    Doc().XMLMode = 1;
    Doc().Timeout = 1;
    Doc().BaseUrl = "127.0.0.1:1";
    Doc().m_strServiceHost = "127.0.0.1:1";
    std::filesystem::create_directories(DriveS("Logs"));
    Doc().OpenLog();
  }
  void TearDown() override { pv::SetMisComponents(nullptr); }
  std::string Log() {
    std::string text;
    for (const auto& e : std::filesystem::directory_iterator(DriveS("Logs")))
      text += Read(e.path().string());
    return text;
  }
  std::string Writes() {
    std::string out;
    for (const std::string& w : bridge.sims7Writes) out += w + "\n";
    return out;
  }

  CMisComponentsStandIn bridge;
};

}  // namespace

TEST_F(WriteBackSIMS7Test, WritesOfEachSessionAndRange) {
  const struct {
    const char* name;
    std::time_t day, expected;
    const char* session;
    std::vector<pv::CScriptedPrompter::Answer> answers;
    const char* writes;
    bool reported;
  } cases[] = {
      {"Monday to Friday: Monday to Thursday, both sessions",
       Day(3, 2),
       Day(3, 6),
       "AM",
       {},
       "12|ALL|N|2/3/2026|5/3/2026||0\n",
       true},
      {"Saturday: nothing written, nothing reported", Day(3, 7), 0, "AM", {}, "", false},
      {"LATE AM, Yes to the PM question",
       Day(3, 5),
       0,
       "LATE AM",
       {Button(IDYES)},
       "12|ALL|N|5/3/2026|5/3/2026||0\n",
       true},
      {"LATE AM, No",
       Day(3, 5),
       0,
       "LATE AM",
       {Button(IDNO)},
       "12|AM|N|5/3/2026|5/3/2026||0\n",
       true},
      {"LATE PM: no question", Day(3, 5), 0, "LATE PM", {}, "12|PM|N|5/3/2026|5/3/2026||0\n", true},
      {"LESSON 3: the sessions asked, Both",
       Day(3, 5),
       0,
       "LESSON 3",
       {Chosen("ALL")},
       "12|ALL|N|5/3/2026|5/3/2026||0\n",
       true},
      {"LATE LESSON 2 is asked like a lesson",
       Day(3, 5),
       0,
       "LATE LESSON 2",
       {Chosen("PM")},
       "12|PM|N|5/3/2026|5/3/2026||0\n",
       true},
      {"PM from Monday to Thursday: PM Monday, both Tuesday to Wednesday",
       Day(3, 2),
       Day(3, 5),
       "PM",
       {},
       "12|PM|N|2/3/2026|2/3/2026||0\n12|ALL|N|3/3/2026|4/3/2026||0\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bridge.sims7Writes.clear();
    for (const auto& a : c.answers) Prompter().Push(a);
    const size_t before = Log().size();
    Doc().WriteBackMarkSIMS7("12", "N", c.day, c.expected, c.session, "", 0, "Ann Smith");
    EXPECT_EQ(c.writes, Writes());
    EXPECT_EQ(0u, Prompter().Pending());
    EXPECT_FALSE(Prompter().RanDry());
    EXPECT_EQ(c.reported, Log().find("in: /AddWritebackInfo", before) != std::string::npos);
    EXPECT_FALSE(Doc().IsWaitOpen());
  }
}

TEST_F(WriteBackSIMS7Test, CancelRefusalsProtectedMarksAndTheConfirmation) {
  // The session question cancelled: the message, nothing written.
  Prompter().Push(IDCANCEL);
  Doc().WriteBackMarkSIMS7("12", "N", Day(3, 5), 0, "LESSON 1", "", 0, "Ann");
  EXPECT_EQ("", Writes());
  ASSERT_EQ(2u, Prompter().Calls().size());
  EXPECT_EQ("CWritebackAsk", Prompter().Calls()[0].name);
  EXPECT_EQ("Writeback cancelled", Prompter().Calls()[1].text);
  EXPECT_NE(std::string::npos, Log().find("Writeback Cancelled by user at WriteBackAsk dlg"));

  // A pupil id that is not a whole number: refused.
  Doc().WriteBackMarkSIMS7("12 OR 1", "N", Day(3, 5), 0, "PM", "", 0, "Ann");
  EXPECT_EQ("", Writes());
  EXPECT_EQ("The mark could not be written back: the pupil's SIMS id is not a whole number",
            Prompter().Calls().back().text);

  // SIMS refuses the write: logged, not reported.
  bridge.acceptWrites = false;
  size_t before = Log().size();
  Doc().WriteBackMarkSIMS7("12", "N", Day(3, 5), 0, "PM", "", 0, "Ann");
  EXPECT_NE(std::string::npos, Log().find("Failed to writeback mark: PM N for recid: 12", before));
  EXPECT_EQ(std::string::npos, Log().find("in: /AddWritebackInfo", before));
  bridge.acceptWrites = true;
  bridge.sims7Writes.clear();

  // A protected current mark keeps its session; the comment stays out without the setting.
  Doc().NoWriteback = "O";
  bridge.sessionMarks = {{"O", "12", "AM"}, {"", "12", "PM"}};
  Prompter().Push(IDYES);
  Doc().WriteBackMarkSIMS7("12", "N", Day(3, 5), 0, "AM", "Dentist", 10, "Ann");
  EXPECT_EQ("12|PM|N|5/3/2026|5/3/2026||0\n", Writes());
  EXPECT_NE(std::string::npos,
            Log().find("Skipped writeback - cannot writeover protected mark (NoWriteback): AM"));

  // With the confirmation: the marks before and after reach the dialog, also on a Saturday.
  Doc().WritebackConf = 1;
  Doc().NoWriteback = "";
  bridge.lessonMarks = {{"12", "N", "1"}, {"12", "L", "2"}};
  bridge.sims7Writes.clear();
  before = Log().size();
  Doc().WriteBackMarkSIMS7("12", "N", Day(3, 7), 0, "AM", "", 0, "Ann Smith");
  EXPECT_EQ("", Writes());
  const auto& confirm = Prompter().Calls().back();
  EXPECT_EQ("CWritebackConfirm", confirm.name);
  EXPECT_EQ("AM: O PM:", confirm.fields.at("SessionBefore"));
  EXPECT_EQ("N L", confirm.fields.at("LessonAfter"));
  EXPECT_EQ("Ann Smith", confirm.fields.at("Name"));
  EXPECT_NE(std::string::npos, Log().find("Current Marks for : 12 N L  AM: O PM:", before));
}

TEST_F(WriteBackSIMS7Test, LessonWriteBack) {
  Doc().ReportLessonWriteback("12", "N", Day(3, 5), Day(3, 5), 2, 4, "note", 5);
  EXPECT_EQ("12|LESSON 2-4|N|5/3/2026|5/3/2026||0\n", Writes());
  EXPECT_NE(std::string::npos, Log().find("in: /AddWritebackInfo"));
  bridge.acceptWrites = false;
  const size_t before = Log().size();
  Doc().ReportLessonWriteback("12", "L", Day(3, 5), Day(3, 5), 1, 1, "", 0);
  EXPECT_NE(std::string::npos, Log().find("Failed to writeback lesson mark: L for recid: 12"));
  EXPECT_EQ(std::string::npos, Log().find("in: /AddWritebackInfo", before));
}

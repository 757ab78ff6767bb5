// The SIMS write-backs on the component stand-ins: what is written for each session and
// range through the SIMS .net objects and the SIMS 7 bridge, the session questions,
// protected marks, refused writes and log-ins, and the service report (which the simulator
// records) that follows accepted SIMS 7 writes only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "core/ParvistoPDoc.h"
#include "mis/MisComponents.h"
#include "mis/SIMS.h"
#include "platform/Clock.h"
#include "testing/misstandins/MisStandIns.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/core/DocFixture.h"

namespace {

// Local midnight of a day in 2026, with summer time left to mktime. The year is fixed because the
// cases lean on its weekdays: 2 March is a Monday and 7 March a Saturday.
std::time_t Day(int month, int day) {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// An answer that presses one button, such as IDYES to the question about the PM session.
pv::CScriptedPrompter::Answer Button(int result) {
  pv::CScriptedPrompter::Answer a;
  a.result = result;
  return a;
}

// An answer that fills in the session field of the dialog asking for the sessions, in place of a
// button result.
pv::CScriptedPrompter::Answer Chosen(const std::string& session) {
  pv::CScriptedPrompter::Answer a;
  a.hasFields = true;
  a.fields["Session"] = session;
  return a;
}

// The simulator is one process shared by the whole suite, while the bridge is a member and so new
// for each test. Marks, faults and writes therefore start afresh with a test, but the simulator's
// requests pile up, and tests compare report counts from before and after a step.
class WriteBackSIMSTest : public ::testing::Test, public DocFixture {
 protected:
  static void SetUpTestSuite() {
    pv::testing::SimProcess::ExportCaFile();
    // The simulator is reached by host and port, and a proxy set in the environment could take the
    // requests elsewhere.
    for (const char* v :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
      unsetenv(v);
    sim = new pv::testing::SimProcess();
    ASSERT_TRUE(sim->Start());
  }
  static void TearDownTestSuite() {
    delete sim;
    sim = nullptr;
  }
  // Sets up a SIMS 7 school with one pupil, id 12, whom the writes are addressed to. The SIMS .net
  // tests start from the same settings, then turn the SIMS 7 flag off and log in themselves.
  void SetUp() override {
    fixture::Pupil pupil;
    pupil.id = "12";
    bridge.state().school.pupils.push_back(pupil);
    pv::SetMisComponents(&bridge);
    Doc().InterfaceType = 1;
    Doc().SIMSAttendance7 = 1;
    // The confirmation dialog is off by default, since it would add a prompt to the cases that
    // count their answers. One test turns it on.
    Doc().WritebackConf = 0;
    Doc().SIMSQLLogin = "simsuser";
    Doc().SIMSQLPassword = "simspw";
    Doc().LogFilePath = "S:\\Logs";
    Doc().XMLMode = 1;
    Doc().ProxyType = 0;
    Doc().Timeout = 10;
    Doc().m_bSecureLink = 1;
    Doc().ServiceUN = "school";
    Doc().ServicePW = "pw";
    Doc().SchID = 1234;
    // Both addresses lead to the simulator, so the reports sent by the document end up in the list
    // that Reports() counts.
    Doc().BaseUrl = sim->HostPort();
    Doc().m_strServiceHost = sim->HostPort();
    // The folder must exist before the log is opened, and Log() lists it, which throws for a
    // missing directory.
    std::filesystem::create_directories(DriveS("Logs"));
    Doc().OpenLog();
  }
  void TearDown() override {
    // The bridge is destroyed with the fixture, so the global pointer to it is taken back first
    // and cannot dangle into the next test.
    pv::SetMisComponents(nullptr);
    Doc().DeleteInternetSession();
  }
  // The write-back reports the simulator has received so far.
  static size_t Reports() {
    // Counts from the start of the suite, earlier tests included, so the number means something
    // only against one taken before.
    size_t n = 0;
    for (const auto& r : sim->Requests())
      if (r.method == "AddWritebackInfo") ++n;
    return n;
  }
  // Joins the text of all files in the log folder. Callers take its size before a step and search
  // from that position, so that a line logged by an earlier step cannot satisfy the check.
  std::string Log() {
    std::string text;
    for (const auto& e : std::filesystem::directory_iterator(DriveS("Logs")))
      text += Read(e.path().string());
    return text;
  }
  // Each write the bridge took: "pupil|session|mark|first day|last day|comment|minutes"
  // (lessons: "LESSON a-b" in the session's place).
  std::string Writes() {
    // A SIMS 7 write of one session gives "12|PM|N|2026-03-05|2026-03-05||0" and a SIMS .net write
    // the same with nothing after the last bar. Comparing the whole string also checks the order
    // of the writes and that there are no extra ones.
    std::string out;
    for (const standin::WrittenMark& w : bridge.state().written)
      out += w.personId + "|" + (w.lessons.empty() ? w.session : "LESSON " + w.lessons) + "|" +
             w.mark + "|" + w.from + "|" + w.to + "|" + w.comment + "|" + w.minutesLate + "\n";
    return out;
  }
  // The bridge refuses every write (no COM error, the write simply not taken).
  void RefuseWrites(bool refuse) {
    // Drops all faults, not just the refusals set here, so a call with false also ends faults set
    // by other means.
    bridge.state().faults.clear();
    if (refuse) {
      bridge.Fail("sims7.WriteSessionMark", "refuse");
      bridge.Fail("sims7.WriteLessonMark", "refuse");
    }
  }
  // Replaces all the marks of the single pupil and adds nothing to the old ones.
  void SetMarks(std::vector<fixture::Mark> marks) {
    bridge.state().school.pupils.front().marks = std::move(marks);
  }
  // Leaves the lesson empty; that and the session name make it a session mark. Lesson() does the
  // reverse.
  static fixture::Mark Session(const char* session, const char* code) {
    fixture::Mark m;
    m.date = "today";
    m.session = session;
    m.code = code;
    return m;
  }
  static fixture::Mark Lesson(const char* lesson, const char* code) {
    fixture::Mark m;
    m.date = "today";
    m.lesson = lesson;
    m.code = code;
    return m;
  }

  standin::CFixtureMisComponents bridge;
  static pv::testing::SimProcess* sim;
};

// A static member that is not inline needs this one definition outside the class.
pv::testing::SimProcess* WriteBackSIMSTest::sim = nullptr;

}  // namespace

TEST_F(WriteBackSIMSTest, Sims7WritesOfEachSessionAndRange) {
  // An expected date of 0 means one day, and otherwise the write stops the day before it: Monday 2
  // to Friday 6 March is written as 2 to 5 March. A range from AM covers whole days in a single
  // ALL write. A range from PM needs two, since its first day lacks the morning: PM on the 2nd,
  // then ALL from the 3rd to the 4th.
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
       "12|ALL|N|2026-03-02|2026-03-05||0\n",
       true},
      {"Saturday: nothing written, said so, nothing reported",
       Day(3, 7),
       0,
       "AM",
       {Button(IDOK)},
       "",
       false},
      {"LATE AM, Yes to the PM question",
       Day(3, 5),
       0,
       "LATE AM",
       {Button(IDYES)},
       "12|ALL|N|2026-03-05|2026-03-05||0\n",
       true},
      {"LATE AM, No",
       Day(3, 5),
       0,
       "LATE AM",
       {Button(IDNO)},
       "12|AM|N|2026-03-05|2026-03-05||0\n",
       true},
      {"LATE PM: no question",
       Day(3, 5),
       0,
       "LATE PM",
       {},
       "12|PM|N|2026-03-05|2026-03-05||0\n",
       true},
      {"LESSON 3: the sessions asked, Both",
       Day(3, 5),
       0,
       "LESSON 3",
       {Chosen("ALL")},
       "12|ALL|N|2026-03-05|2026-03-05||0\n",
       true},
      {"LATE LESSON 2 is asked like a lesson",
       Day(3, 5),
       0,
       "LATE LESSON 2",
       {Chosen("PM")},
       "12|PM|N|2026-03-05|2026-03-05||0\n",
       true},
      {"PM from Monday to Thursday: PM Monday, both Tuesday to Wednesday",
       Day(3, 2),
       Day(3, 5),
       "PM",
       {},
       "12|PM|N|2026-03-02|2026-03-02||0\n12|ALL|N|2026-03-03|2026-03-04||0\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The bridge lives through the whole table, so the writes of the previous case are removed
    // first.
    bridge.state().written.clear();
    for (const auto& a : c.answers) Prompter().Push(a);
    const size_t before = Reports();
    Doc().WriteBackMarkSIMS7("12", "N", c.day, c.expected, c.session, "", 0, "Ann Smith");
    EXPECT_EQ(c.writes, Writes());
    // The two prompter checks together fix the number of questions: an answer left over means one
    // was not asked, and running dry means one was asked that the case does not expect.
    EXPECT_EQ(0u, Prompter().Pending());
    EXPECT_FALSE(Prompter().RanDry());
    // One report follows a call however many writes it made, so the PM range with its two writes
    // also adds just one.
    EXPECT_EQ(c.reported ? before + 1 : before, Reports());
    // Checked in each case because the wait window must be closed on the early way out as well, as
    // when a Saturday leaves nothing to write.
    EXPECT_FALSE(Doc().IsWaitOpen());
  }
}

TEST_F(WriteBackSIMSTest, Sims7CancelRefusalsProtectedMarksAndTheConfirmation) {
  // The session question cancelled: the message, nothing written.
  Prompter().Push(IDCANCEL);
  Doc().WriteBackMarkSIMS7("12", "N", Day(3, 5), 0, "LESSON 1", "", 0, "Ann");
  EXPECT_EQ("", Writes());
  // An assertion that stops the test, because the next lines index both calls.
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
  RefuseWrites(true);
  size_t before = Log().size();
  const size_t reports = Reports();
  // PM on one day raises no question, so no answer is queued.
  Doc().WriteBackMarkSIMS7("12", "N", Day(3, 5), 0, "PM", "", 0, "Ann");
  EXPECT_NE(std::string::npos, Log().find("Failed to writeback mark: PM N for recid: 12", before));
  EXPECT_EQ(reports, Reports());
  RefuseWrites(false);
  bridge.state().written.clear();

  // A protected current mark keeps its session; the comment stays out without the setting.
  Doc().NoWriteback = "O";
  // The Yes would make this an ALL write, but the O in AM is on the protected list, so the session
  // is narrowed to PM. The comment and the 10 minutes passed in do not reach the bridge either,
  // and the write shows an empty comment and 0.
  SetMarks({Session("AM", "O"), Session("PM", "")});
  Prompter().Push(IDYES);
  Doc().WriteBackMarkSIMS7("12", "N", Day(3, 5), 0, "AM", "Dentist", 10, "Ann");
  EXPECT_EQ("12|PM|N|2026-03-05|2026-03-05||0\n", Writes());
  EXPECT_NE(std::string::npos,
            Log().find("Skipped writeback - cannot writeover protected mark (NoWriteback): AM"));

  // With the confirmation: the marks before and after reach the dialog, also on a Saturday.
  Doc().WritebackConf = 1;
  Doc().NoWriteback = "";
  // Sessions and lessons are both filled because the dialog shows them apart: sessions as "AM: O
  // PM:", with nothing after the empty PM, and lessons as their codes in order, "N L".
  SetMarks({Session("AM", "O"), Session("PM", ""), Lesson("1", "N"), Lesson("2", "L")});
  bridge.state().written.clear();
  before = Log().size();
  Doc().WriteBackMarkSIMS7("12", "N", Day(3, 7), 0, "AM", "", 0, "Ann Smith");
  EXPECT_EQ("", Writes());
  // The confirmation must be the last prompt of the call. Nothing is written on the Saturday, yet
  // the dialog still gets its marks and the pupil's name.
  const auto& confirm = Prompter().Calls().back();
  EXPECT_EQ("CWritebackConfirm", confirm.name);
  EXPECT_EQ("AM: O PM:", confirm.fields.at("SessionBefore"));
  EXPECT_EQ("N L", confirm.fields.at("LessonAfter"));
  EXPECT_EQ("Ann Smith", confirm.fields.at("Name"));
  EXPECT_NE(std::string::npos, Log().find("Current Marks for : 12 N L  AM: O PM:", before));
}

TEST_F(WriteBackSIMSTest, Sims7LessonWriteBack) {
  const size_t before = Reports();
  // Lessons 2 to 4 go out as one write carrying the lesson range. The note and the 5 minutes are
  // left out of it, as with session marks.
  Doc().ReportLessonWriteback("12", "N", Day(3, 5), Day(3, 5), 2, 4, "note", 5);
  EXPECT_EQ("12|LESSON 2-4|N|2026-03-05|2026-03-05||0\n", Writes());
  EXPECT_EQ(before + 1, Reports());
  RefuseWrites(true);
  Doc().ReportLessonWriteback("12", "L", Day(3, 5), Day(3, 5), 1, 1, "", 0);
  EXPECT_NE(std::string::npos, Log().find("Failed to writeback lesson mark: L for recid: 12"));
  // Still one more than at the start: the accepted write was reported and the refused one added
  // nothing.
  EXPECT_EQ(before + 1, Reports());
}

TEST_F(WriteBackSIMSTest, SimsNetWritesOfEachSessionAndRange) {
  const size_t reports = Reports();
  Doc().SIMSAttendance7 = 0;
  // The SIMS .net path works through a login handle, which the shared set-up does not provide.
  Doc().m_nSIMSLoginHandle = Doc().GetSIMS().Login("simsuser", "simspw", "PC1");
  // SIMS .net takes each session of each day as a write of its own, AM before PM, where SIMS 7
  // gets one ALL write for the range. A full day is therefore two lines with the same first and
  // last day.
  const auto both = [](const char* day) {
    return std::string("12|AM|N|") + day + "|" + day + "||\n12|PM|N|" + day + "|" + day + "||\n";
  };
  // Follows the SIMS 7 table where the paths agree: the expected date is left out, and a PM range
  // starts with PM alone. Monday to Friday here makes eight writes, two for each of four days.
  const struct {
    const char* name;
    std::time_t day, expected;
    const char* session;
    std::vector<int> answers;
    std::string writes;
  } cases[] = {
      {"Monday to Friday: Monday to Thursday, both sessions, no question",
       Day(3, 2),
       Day(3, 6),
       "AM",
       {},
       both("2026-03-02") + both("2026-03-03") + both("2026-03-04") + both("2026-03-05")},
      {"Saturday: nothing written, said so", Day(3, 7), 0, "AM", {IDOK}, ""},
      {"LATE AM, Yes to the PM question", Day(3, 5), 0, "LATE AM", {IDYES}, both("2026-03-05")},
      {"LATE AM, No", Day(3, 5), 0, "LATE AM", {IDNO}, "12|AM|N|2026-03-05|2026-03-05||\n"},
      {"LATE PM: no question", Day(3, 5), 0, "LATE PM", {}, "12|PM|N|2026-03-05|2026-03-05||\n"},
      {"expected back the same day: one day",
       Day(3, 5),
       Day(3, 5),
       "PM",
       {},
       "12|PM|N|2026-03-05|2026-03-05||\n"},
      {"PM from Monday to Thursday: PM Monday, both Tuesday and Wednesday",
       Day(3, 2),
       Day(3, 5),
       "PM",
       {},
       "12|PM|N|2026-03-02|2026-03-02||\n" + both("2026-03-03") + both("2026-03-04")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bridge.state().written.clear();
    for (int a : c.answers) Prompter().Push(a);
    const size_t before = Log().size();
    // The mark is passed as entered, code and name together, and only the code N may show in the
    // writes and the log.
    Doc().WriteBackMark("12", "N - No reason", c.day, c.expected, c.session);
    EXPECT_EQ(c.writes, Writes());
    EXPECT_EQ(0u, Prompter().Pending());
    EXPECT_FALSE(Prompter().RanDry());
    EXPECT_NE(std::string::npos,
              Log().find("Writing back mark- StudID: 12 Mark: N DateFrom: ", before));
    EXPECT_NE(std::string::npos, Log().find("SIMS connection test ok", before));
    EXPECT_FALSE(Doc().IsWaitOpen());
  }
  // The service hears of SIMS 7 write-backs only.
  EXPECT_EQ(reports, Reports());
}

TEST_F(WriteBackSIMSTest, SimsNetRefusalsAndLostConnection) {
  Doc().SIMSAttendance7 = 0;
  Doc().m_nSIMSLoginHandle = Doc().GetSIMS().Login("simsuser", "simspw", "PC1");
  // "-" holds no code: nothing written.
  Doc().WriteBackMark("12", "-", Day(3, 5), 0, "PM");
  EXPECT_NE(std::string::npos, Log().find("Request to writeback mark failed - mark empty"));
  // A pupil id that is not a whole number would reach another pupil: refused.
  Doc().WriteBackMark("12abc", "N", Day(3, 5), 0, "PM");
  EXPECT_EQ("The mark could not be written back: the pupil's SIMS id is not a whole number",
            Prompter().Calls().back().text);
  EXPECT_EQ("", Writes());

  // One write refused: logged, the other days still written.
  bridge.Fail("sims.WriteSessionMark", "refuse", 1);
  Doc().WriteBackMark("12", "N", Day(3, 2), Day(3, 4), "PM");
  EXPECT_NE(std::string::npos, Log().find("Failed to writeback mark: PM N for recid: 12"));
  EXPECT_EQ("12|AM|N|2026-03-03|2026-03-03||\n12|PM|N|2026-03-03|2026-03-03||\n", Writes());
  EXPECT_FALSE(Doc().IsWaitOpen());

  // SIMS gone for good: three log-ins, the message once, nothing written; at once again:
  // the message without another log-in.
  bridge.state().written.clear();
  // Without a count these faults stay on. The failing contacts call breaks the connection test,
  // and the refused log-in keeps the attempts to recover from succeeding.
  bridge.Fail("sims.GetContacts", "com-error");
  bridge.Fail("sims.Login", "refuse-login");
  const size_t logins = bridge.state().CallsOf("sims.Login").size();
  // Counts the messages that begin with this text among all calls so far, so the total goes from 1
  // to 2 over the two write-backs.
  const auto lost = [this] {
    int n = 0;
    for (const auto& call : Prompter().Calls())
      if (call.text.find("Parvisto has lost connection with SIMS") == 0) ++n;
    return n;
  };
  Doc().WriteBackMark("12", "N", Day(3, 5), 0, "PM");
  EXPECT_EQ(logins + 3, bridge.state().CallsOf("sims.Login").size());
  EXPECT_EQ(1, lost());
  // The SIMS session value (the stand-in hands out 4100) is never logged.
  EXPECT_NE(std::string::npos, Log().find("Login test failed when trying to log in : held"));
  EXPECT_EQ(std::string::npos, Log().find("4100")) << Log();
  Doc().WriteBackMark("12", "N", Day(3, 5), 0, "PM");
  // The same total as after the first write-back shows that the second one did not try to log in
  // again.
  EXPECT_EQ(logins + 3, bridge.state().CallsOf("sims.Login").size());
  EXPECT_EQ(2, lost());
  EXPECT_EQ("", Writes());
  EXPECT_FALSE(Doc().IsWaitOpen());
}

// A write SIMS did not take is told once, after the writes, naming the pupil, the mark and
// the sessions and days it left out, and what to do; the log keeps SIMS's own words. The
// marks SIMS took stay written, and no box of the SIMS reader's own comes with it.
TEST_F(WriteBackSIMSTest, WhatSimsDidNotTakeIsToldNamingThePupil) {
  // Every box about a mark that did not arrive ends with this, so the table holds just the part
  // that differs.
  const char* const kDo =
      "\n\nPlease enter the mark in SIMS yourself. The day log says what "
      "SIMS answered.";
  // The wording follows the writes: SIMS 7 names a refused full day as ALL, while SIMS .net names
  // AM and PM separately because they are separate writes. An empty pupil name falls back to the
  // MIS id. `after` and `reported` come last and have defaults, so that most rows can leave them
  // out.
  struct Case {
    const char* name;
    int sims7;
    const char* call;  // the stand-in's write that fails
    const char* how;   // "refuse" (not taken), "com" (a COM error) or "lost" (SIMS gone)
    int count;         // how many writes fail (-1: every one)
    std::time_t day, expected;
    const char* session;
    const char* pupilName;
    std::vector<int> answers;
    std::string told;  // "": no box
    std::string written;
    int after = 0;                   // writes taken before the failing ones
    const char* reported = nullptr;  // the service's dateExpected; nullptr: not told
  } cases[] = {
      {"SIMS 7, one day",
       1,
       "sims7.WriteSessionMark",
       "refuse",
       -1,
       Day(3, 5),
       0,
       "PM",
       "Ann Smith",
       {},
       "The mark N for Ann Smith (MIS id 12) did not reach SIMS: PM 05/03/2026.",
       ""},
      {"SIMS 7, AM and PM asked",
       1,
       "sims7.WriteSessionMark",
       "com",
       -1,
       Day(3, 5),
       0,
       "AM",
       "Ann Smith",
       {IDYES},
       "The mark N for Ann Smith (MIS id 12) did not reach SIMS: ALL "
       "05/03/2026.",
       ""},
      {"SIMS 7, range with its first PM",
       1,
       "sims7.WriteSessionMark",
       "refuse",
       1,
       Day(3, 2),
       Day(3, 5),
       "PM",
       "Ann Smith",
       {},
       "The mark N for Ann Smith (MIS id 12) did not reach SIMS: PM 02/03/2026.",
       "12|ALL|N|2026-03-03|2026-03-04||0\n"},
      {"SIMS 7, all taken",
       1,
       "",
       "",
       0,
       Day(3, 5),
       0,
       "PM",
       "Ann Smith",
       {},
       "",
       "12|PM|N|2026-03-05|2026-03-05||0\n"},
      {"SIMS .net, one write of a range",
       0,
       "sims.WriteSessionMark",
       "refuse",
       1,
       Day(3, 2),
       Day(3, 4),
       "PM",
       "Ann Smith",
       {},
       "The mark N for Ann Smith (MIS id 12) did not reach SIMS: PM 02/03/2026.",
       "12|AM|N|2026-03-03|2026-03-03||\n12|PM|N|2026-03-03|2026-03-03||\n"},
      {"SIMS .net, COM error, AM and PM",
       0,
       "sims.WriteSessionMark",
       "com",
       -1,
       Day(3, 5),
       0,
       "AM",
       "",
       {IDYES},
       "The mark N for the pupil with MIS id 12 did not reach SIMS: AM 05/03/2026, PM "
       "05/03/2026.",
       ""},
      // The range after the first PM refused: the service hears of that PM alone.
      {"SIMS 7, range refused after its first PM",
       1,
       "sims7.WriteSessionMark",
       "refuse",
       1,
       Day(3, 2),
       Day(3, 5),
       "PM",
       "Ann Smith",
       {},
       "The mark N for Ann Smith (MIS id 12) did not reach SIMS: ALL 03/03/2026 to 04/03/2026.",
       "12|PM|N|2026-03-02|2026-03-02||0\n",
       1,
       "false"},
      {"SIMS 7, range taken whole",
       1,
       "",
       "",
       0,
       Day(3, 2),
       Day(3, 5),
       "PM",
       "Ann Smith",
       {},
       "",
       "12|PM|N|2026-03-02|2026-03-02||0\n12|ALL|N|2026-03-03|2026-03-04||0\n",
       0,
       "true"},
      {"SIMS 7, a weekend day",
       1,
       "",
       "",
       0,
       Day(3, 7),
       0,
       "PM",
       "Ann Smith",
       {},
       "The mark N for Ann Smith (MIS id 12) did not reach SIMS: PM 07/03/2026 (a weekend day: "
       "nothing written).",
       ""},
      {"SIMS .net, a weekend day",
       0,
       "",
       "",
       0,
       Day(3, 7),
       0,
       "PM",
       "Ann Smith",
       {},
       "The mark N for Ann Smith (MIS id 12) did not reach SIMS: PM 07/03/2026 (a weekend day: "
       "nothing written).",
       ""},
      {"SIMS .net, a weekend's range",
       0,
       "",
       "",
       0,
       Day(3, 7),
       Day(3, 9),
       "AM",
       "Ann Smith",
       {},
       "The mark N for Ann Smith (MIS id 12) did not reach SIMS: AM and PM 07/03/2026 to "
       "08/03/2026 (weekend days: nothing written).",
       ""},
      // Weekend days inside a range that holds weekdays: the weekdays are written, the
      // weekend days told in the same box, in the range's order.
      {"SIMS .net, a range over a weekend",
       0,
       "",
       "",
       0,
       Day(3, 6),
       Day(3, 10),
       "AM",
       "Ann Smith",
       {},
       "The mark N for Ann Smith (MIS id 12) did not reach SIMS: AM and PM 07/03/2026 to "
       "08/03/2026 (weekend days: nothing written).",
       "12|AM|N|2026-03-06|2026-03-06||\n12|PM|N|2026-03-06|2026-03-06||\n"
       "12|AM|N|2026-03-09|2026-03-09||\n12|PM|N|2026-03-09|2026-03-09||\n"},
      {"SIMS .net, a PM range from a Saturday",
       0,
       "",
       "",
       0,
       Day(3, 7),
       Day(3, 10),
       "PM",
       "Ann Smith",
       {},
       "The mark N for Ann Smith (MIS id 12) did not reach SIMS: PM 07/03/2026 (a weekend day: "
       "nothing written), AM and PM 08/03/2026 (a weekend day: nothing written).",
       "12|AM|N|2026-03-09|2026-03-09||\n12|PM|N|2026-03-09|2026-03-09||\n"},
      {"SIMS .net, a write refused before a weekend",
       0,
       "sims.WriteSessionMark",
       "refuse",
       1,
       Day(3, 6),
       Day(3, 10),
       "PM",
       "Ann Smith",
       {},
       "The mark N for Ann Smith (MIS id 12) did not reach SIMS: PM 06/03/2026, AM and PM "
       "07/03/2026 to 08/03/2026 (weekend days: nothing written).",
       "12|AM|N|2026-03-09|2026-03-09||\n12|PM|N|2026-03-09|2026-03-09||\n"},
      // The SIMS 7 bridge is given a range whole, weekend days and all, and knows the
      // school's days itself: nothing is left out, nothing said, the range reported.
      {"SIMS 7, a range over a weekend",
       1,
       "",
       "",
       0,
       Day(3, 6),
       Day(3, 10),
       "AM",
       "Ann Smith",
       {},
       "",
       "12|ALL|N|2026-03-06|2026-03-09||0\n",
       0,
       "true"},
      {"SIMS .net, the connection test failing",
       0,
       "",
       "lost",
       0,
       Day(3, 5),
       0,
       "PM",
       "Ann Smith",
       {},
       "The mark N for Ann Smith (MIS id 12) did not reach SIMS: PM 05/03/2026.",
       ""},
      {"SIMS .net, all taken",
       0,
       "",
       "",
       0,
       Day(3, 5),
       0,
       "PM",
       "Ann Smith",
       {},
       "",
       "12|PM|N|2026-03-05|2026-03-05||\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc().SIMSAttendance7 = c.sims7;
    // Must come before the log-in below: the case with SIMS lost leaves Login refused, and the
    // next SIMS .net case could not get a handle.
    bridge.state().faults.clear();
    if (c.sims7 == 0) Doc().m_nSIMSLoginHandle = Doc().GetSIMS().Login("simsuser", "simspw", "PC1");
    bridge.state().written.clear();
    if (std::string(c.how) == "refuse") bridge.Fail(c.call, "refuse", c.count);
    // Changes the fault added by the line above, so a row with `after` has to be a "refuse" row.
    // With 1, PM on 2 March is taken and the ALL write for the 3rd to the 4th is the one refused.
    if (c.after > 0) bridge.state().faults.back().after = c.after;
    if (std::string(c.how) == "lost") {
      // The same pair of faults as for the lost connection above, set after the log-in so that the
      // handle exists and the connection test is what fails.
      bridge.Fail("sims.GetContacts", "com-error");
      bridge.Fail("sims.Login", "refuse-login");
    }
    const size_t reports = Reports();
    if (std::string(c.how) == "com")
      bridge.FailCom(c.call, static_cast<long>(0x80004005L), "Unspecified error", "SIMS",
                     "The attendance record is locked by another user", c.count);
    // A new prompter drops the calls and answers of the previous case, so the boxes gathered below
    // belong to this one.
    Prompter() = pv::CScriptedPrompter();
    for (int a : c.answers) Prompter().Push(a);
    const size_t logged = Log().size();
    if (c.sims7)
      Doc().WriteBackMarkSIMS7("12", "N", c.day, c.expected, c.session, "", 0, c.pupilName);
    else
      Doc().WriteBackMark("12", "N - No reason", c.day, c.expected, c.session, c.pupilName);
    // Gathers the message boxes except the PM question and the lost connection message, which have
    // checks of their own elsewhere. What remains must equal the expected box exactly, so a second
    // telling, or any other box, fails the case.
    std::string boxes;
    for (const auto& call : Prompter().Calls())
      if (call.kind == "MessageBox" && call.text.find("PM session?") == std::string::npos &&
          call.text.find("Parvisto has lost connection with SIMS") != 0)
        boxes += call.text + "\n";
    // For a row that expects no box the tail is left off as well, and the gathered text must be
    // empty.
    EXPECT_EQ(c.told.empty() ? "" : c.told + kDo + "\n", boxes);
    if (c.reported != nullptr) {
      ASSERT_EQ(reports + 1, Reports());
      // The loop overwrites the body at each match and so ends with the newest report, the one
      // this case added.
      std::string body;
      for (const auto& r : sim->Requests())
        if (r.method == "AddWritebackInfo") body = r.body;
      // The value is "true" when the range was taken whole and "false" when only its first PM was,
      // so the service is not told of days that SIMS refused.
      EXPECT_NE(std::string::npos, body.find(std::string("dateExpected=") + c.reported)) << body;
    }
    // Weekend days and a lost connection are left out of this check, since no write was refused in
    // those cases.
    if (!c.told.empty() && (std::string(c.how) == "refuse" || std::string(c.how) == "com")) {
      EXPECT_NE(std::string::npos, Log().find("Failed to writeback mark: ", logged));
    }
    if (std::string(c.how) == "com" && c.sims7 == 0) {
      // The COM error's own description has to reach the day log, because the box sends the user
      // there for what SIMS answered.
      EXPECT_NE(std::string::npos,
                Log().find("(The attendance record is locked by another user)", logged));
    }
    EXPECT_EQ(c.written, Writes());
    EXPECT_FALSE(Doc().IsWaitOpen());
  }

  // A lesson mark the bridge does not take: told the same way.
  Doc().SIMSAttendance7 = 1;
  // Clears the faults left by the last table row before setting its own.
  RefuseWrites(true);
  Prompter() = pv::CScriptedPrompter();
  Doc().ReportLessonWriteback("12", "L", Day(3, 5), Day(3, 5), 2, 4, "", 0);
  // Stops here if no box came, as the next check reads the first call. It also rules out a second
  // box.
  ASSERT_EQ(1u, Prompter().Calls().size()) << "nothing told";
  // No pupil name is passed for lessons, so the text names the pupil by MIS id, and the lessons
  // stand where the session would be.
  EXPECT_EQ(std::string("The mark L for the pupil with MIS id 12 did not reach SIMS: lessons 2 "
                        "to 4 05/03/2026.") +
                kDo,
            Prompter().Calls()[0].text);
}

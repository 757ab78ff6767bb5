// The same small school's day through the real program on each MIS road: the demo's
// generator gives the school (40 pupils, 8 absent, 2 late, one pupil without contacts,
// one blocked number) in that MIS's own shape, and every road must give the same call
// list. A road is a row of the table.
#include "tests/demo/SchoolDayRun.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

#include "testing/demo/DemoRoads.h"
#include "testing/fixtureschool/FixtureSchool.h"

namespace pv::demo {
// A road prints as its name in the test's messages.
void PrintTo(const MisRoad& road, std::ostream* out) { *out << road.name; }
}  // namespace pv::demo

namespace {

using namespace schoolday;

// A road is a row of the demo's table: the settings, helper, files and stand-in the
// workstation is set up with, and what its day answers and logs.
using Road = pv::demo::MisRoad;

// The first day of the write-back the log asks for that pupil ("dd/mm/yyyy"), or "".
std::string WriteBackDayOf(const std::string& log, const std::string& pupil) {
  const size_t line = log.find("Writing back mark- StudID: " + pupil + " ");
  const size_t from = log.find(" DateFrom: ", line);
  if (line == std::string::npos || from == std::string::npos) return "";
  return log.substr(from + 11, 10);
}

// Whether a "dd/mm/yyyy" day is a Saturday or a Sunday.
bool IsWeekend(const std::string& day) {
  std::tm tm{};
  if (std::sscanf(day.c_str(), "%d/%d/%d", &tm.tm_mday, &tm.tm_mon, &tm.tm_year) != 3) {
    ADD_FAILURE() << "not a day: " << day;
    return false;
  }
  tm.tm_mon -= 1;
  tm.tm_year -= 1900;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  std::mktime(&tm);
  return tm.tm_wday == 0 || tm.tm_wday == 6;
}

class MisDay : public SchoolDayRun, public ::testing::WithParamInterface<Road> {
 protected:
  void SetUp() override {
    const Road& road = GetParam();
    const std::string fixtureFile = pv::demo::RoadFixtureFile(root.Path());
    SetUpWorkstation(pv::demo::RoadLocalSettings(road, root.Path()));
    if (HasFatalFailure()) return;
    WriteCentral(pv::demo::RoadCentralSettings(road, sim->BaseUrl()));
    // The school in the MIS's shape, and the MIS's side of the workstation, as the demo
    // sets them up; the fixture school always: the stand-ins serve it, and it tells the
    // day's pupils.
    const std::string generator = PV_DEMO_SCHOOL_EXE;
    ASSERT_EQ(0, std::system((generator + " --road " + road.kind + " " + root.Path() +
                              " --program " + program + " --fakes " + PV_FAKES_DIR +
                              " --helpers " + PV_MIS_HELPERS_DIR + " --www " + root.File("www") +
                              " --local " + odbc.File("PV_DATA_P.db") +
                              " --pupils 40 --absent 8 --late 2 --set-id " + SetId() + " > " +
                              root.File("generator.txt") + " 2>&1")
                                 .c_str()))
        << ReadAll(root.File("generator.txt"));
    fixture::School school;
    std::string error;
    ASSERT_TRUE(fixture::LoadSchool(fixtureFile, &school, &error)) << error;
    for (const fixture::Pupil& p : school.pupils) {
      for (const fixture::Mark& m : p.marks)
        if (m.IsOn(Today())) dayPupils += p.id + "\n";
      if (school.ContactsOf(p.id).empty() && !p.marks.empty()) noContacts = p.id + "\n";
    }
    // The fake helper serves the same school.
    if (road.helperExe) setenv("PV_FIXTURE_SCHOOL", fixtureFile.c_str(), 1);
    if (road.progressoRest) {
      for (const char* kind : {"learners", "contacts", "sessionattendance"})
        ASSERT_TRUE(sim->Control(
            "progresso_data",
            {{"kind", kind},
             {"xml", ReadAll(root.File(std::string("service/progresso_data/") + kind + ".xml"))}}));
    }
  }
  void TearDown() override { unsetenv("PV_FIXTURE_SCHOOL"); }

  // A run of the day. On a SIMS 7 workstation the program started as ParvistoP only hands
  // over to the bridge's helper; the day's work is done by the program started under
  // another name, from the SIMS sidebar, which logs in with the command line.
  RunResult Step(const std::string& answers, int command) {
    if (!GetParam().sims7Bridge) return Run(answers, command);
    const std::string original = program;
    program = pv::demo::RoadProgram(GetParam(), {root.Path(), "", "", "", original});
    const RunResult r = Run(answers, command, "", nullptr, {"/un:admin", "/pw:Secret1", "/sc:42"});
    program = original;
    return r;
  }

  // A helper of that name runs in this workstation's program folder now.
  bool HelperRunning(const std::string& exe) {
    const std::filesystem::path folder = std::filesystem::canonical(root.File("prog"));
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      std::ifstream cmdline(entry.path() / "cmdline");
      std::string argv0;
      if (!std::getline(cmdline, argv0, '\0') || argv0.size() < exe.size() ||
          argv0.compare(argv0.size() - exe.size(), exe.size(), exe) != 0)
        continue;
      if (std::filesystem::read_symlink(entry.path() / "cwd", ec) == folder) return true;
    }
    return false;
  }
  // Another workstation's write, refused at once when the database is locked; `refusal`
  // gets the database's words then.
  bool OtherWrite(std::string* refusal) {
    sqlite3* db = nullptr;
    sqlite3_open(odbc.File("PV_DATA_P.db").c_str(), &db);
    char* error = nullptr;
    const bool done =
        sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO OtherWrites VALUES (1); COMMIT", nullptr,
                     nullptr, &error) == SQLITE_OK;
    if (!done) {
      *refusal = error ? error : "refused";
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_free(error);
    sqlite3_close(db);
    return done;
  }

  // A failure of the MIS planted as `how` says (the forms are listed above the tables
  // that use them), and what mends it again.
  struct Planted {
    std::string school;             // the fixture school as it was
    std::vector<std::string> env;   // the fake helper's variables set
    std::string file, text;         // a report file changed, and what it held
    std::string how;
  };
  Planted Plant(const std::string& how) {
    Planted planted;
    planted.how = how;
    const std::string fixtureFile = pv::demo::RoadFixtureFile(root.Path());
    planted.school = ReadAll(fixtureFile);
    std::istringstream words(how);
    std::string kind;
    words >> kind;
    const Road& road = GetParam();
    if (kind == "fault") {
      std::string call, action;
      words >> call >> action;
      std::string school = planted.school;
      school.insert(school.rfind("</FixtureSchool>"),
                    "<Fault call=\"" + call + "\" action=\"" + action +
                        "\" code=\"0x80004005\" message=\"Unspecified error\" source=\"MIS\" "
                        "description=\"The MIS server is not answering\"/>\n");
      std::ofstream(fixtureFile, std::ios::binary) << school;
    } else if (kind == "env") {
      for (std::string pair; words >> pair;) {
        const size_t eq = pair.find('=');
        planted.env.push_back(pair.substr(0, eq));
        setenv(planted.env.back().c_str(), pair.substr(eq + 1).c_str(), 1);
      }
    } else if (kind == "rest-down") {
      WriteCentral(pv::demo::RoadCentralSettings(road, "https://127.0.0.1:1"));
    } else if (kind == "rest-cut") {
      const std::string learners = ReadAll(root.File("service/progresso_data/learners.xml"));
      EXPECT_TRUE(sim->Control("progresso_data", {{"kind", "learners"},
                                                  {"xml", learners.substr(0, learners.size() / 2)}}));
    } else if (kind == "rest-contacts") {
      // The REST service's contacts answer holding only its first n records (valid XML);
      // its learners answer still names every contact.
      size_t n = 0;
      words >> n;
      std::string xml = ReadAll(root.File("service/progresso_data/contacts.xml"));
      const std::string close = "</V2Contact>";
      size_t keep = xml.find("<V2Contact>");
      for (size_t i = 0; i < n && keep != std::string::npos; ++i)
        keep = xml.find(close, keep) + close.size();
      EXPECT_NE(std::string::npos, keep) << xml.substr(0, 400);
      if (keep == std::string::npos) return planted;
      xml.erase(keep, xml.rfind(close) + close.size() - keep);
      EXPECT_TRUE(sim->Control("progresso_data", {{"kind", "contacts"}, {"xml", xml}}));
    } else if (kind == "no-marks") {
      // Every mark of the school moved to a day long past, and the day's report saved so.
      std::string school = planted.school;
      for (size_t at = school.find("<Mark "); at != std::string::npos;
           at = school.find("<Mark ", at + 1)) {
        const size_t date = school.find("date=\"", at) + 6;
        school.replace(date, school.find('"', date) - date, "2001-01-01");
      }
      std::ofstream(fixtureFile, std::ios::binary) << school;
      const std::string folder = pv::demo::RoadShapeFolder(road, root.Path());
      if (folder.empty()) return planted;
      for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() == ".bak" ||
            (name.find("bsence") == std::string::npos && name.find("Attendance") == std::string::npos))
          continue;
        planted.file = e.path();
        planted.text = ReadAll(planted.file);
        std::istringstream lines(planted.text);
        std::string line, empty;
        if (road.shape == std::string("seemis")) {
          // The heading lines only.
          for (int n = 0; n < 5 && std::getline(lines, line); ++n) empty += line + "\n";
        } else {
          // Every pupil present in both sessions.
          std::getline(lines, line);
          empty = line + "\n";
          while (std::getline(lines, line)) empty += line.substr(0, line.find(',')) + ",/,\\\r\n";
        }
        std::ofstream(planted.file, std::ios::binary) << empty;
      }
    } else {
      // A report file: "remove", "cut" or "dated".
      std::string name;
      words >> name;
      const std::string folder = root.File("drives/s/Data/" + name.substr(0, name.find('/')));
      const std::string prefix = name.substr(name.find('/') + 1);
      // The report itself, not the copy the program keeps beside it.
      for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind(prefix, 0) == 0 && e.path().extension() != ".bak")
          planted.file = e.path();
      EXPECT_NE("", planted.file) << name;
      if (planted.file.empty()) return planted;
      planted.text = ReadAll(planted.file);
      if (kind == "remove") {
        std::filesystem::remove(planted.file);
      } else if (kind == "utf16le" || kind == "utf16be") {
        // Saved again as UTF-16 by a program that writes no byte-order mark.
        std::string wide;
        for (char c : planted.text)
          wide += kind == "utf16le" ? std::string(1, c) + '\0' : std::string(1, '\0') + c;
        std::ofstream(planted.file, std::ios::binary) << wide;
      } else if (kind == "broken16") {
        // Saved as UTF-16 without a mark, with half a character (a lone surrogate) after
        // its heading: bytes that are no text.
        const std::string half("\x00\xD8", 2);
        std::string wide;
        bool broken = false;
        for (char c : planted.text) {
          wide += std::string(1, c) + '\0';
          if (c == '\n' && !broken) {
            wide += half;
            broken = true;
          }
        }
        std::ofstream(planted.file, std::ios::binary) << wide;
      } else if (kind == "cut") {
        // Cut in the middle of a line well inside the file.
        const size_t middle = planted.text.find('\n', planted.text.size() / 2) + 8;
        std::ofstream(planted.file, std::ios::binary) << planted.text.substr(0, middle);
      } else if (road.shape == std::string("seemis")) {
        // The report's date line says a day long past.
        std::string dated = planted.text;
        dated.replace(dated.find("Date: ") + 6, 10, "2001-01-01");
        std::ofstream(planted.file, std::ios::binary) << dated;
      } else {
        // Saved the day before.
        std::filesystem::last_write_time(
            planted.file, std::filesystem::last_write_time(planted.file) - std::chrono::hours(30));
      }
    }
    return planted;
  }
  void Mend(const Planted& planted) {
    std::ofstream(pv::demo::RoadFixtureFile(root.Path()), std::ios::binary) << planted.school;
    for (const std::string& name : planted.env) unsetenv(name.c_str());
    if (!planted.file.empty()) std::ofstream(planted.file, std::ios::binary) << planted.text;
    if (planted.how == "rest-down")
      WriteCentral(pv::demo::RoadCentralSettings(GetParam(), sim->BaseUrl()));
    if (planted.how == "rest-cut") {
      EXPECT_TRUE(sim->Control(
          "progresso_data",
          {{"kind", "learners"}, {"xml", ReadAll(root.File("service/progresso_data/learners.xml"))}}));
    }
    if (planted.how.rfind("rest-contacts", 0) == 0) {
      EXPECT_TRUE(sim->Control(
          "progresso_data",
          {{"kind", "contacts"}, {"xml", ReadAll(root.File("service/progresso_data/contacts.xml"))}}));
    }
  }

  std::string dayPupils;   // the day's absent and late pupils, in id order, a line each
  std::string noContacts;  // the one of them the school holds no contact for
};

TEST_P(MisDay, FromFirstStartToTheNextDaysRollover) {
  const Road& road = GetParam();
  if (road.sims7Bridge) {
    // Started as a program, the workstation hands over to the SIMS 7 bridge's helper,
    // which starts it again from the sidebar.
    const RunResult launch = Run("", 0);
    const std::string handOver = NewLog();
    EXPECT_NE(std::string::npos, handOver.find("ParvistoSIMS.exe launched OK")) << handOver;
    EXPECT_TRUE(launch.exited) << launch.errors;
  }
  RunResult r = Step(road.firstStartAnswers, 0);
  std::string log = NewLog();
  ExpectClean(r, log, "start-up");
  EXPECT_EQ("40\n", Db("SELECT COUNT(*) FROM Temp2")) << log;
  EXPECT_EQ("1\n", Db("SELECT COUNT(*) FROM [Date]"));
  EXPECT_NE(std::string::npos, log.find(road.importLog)) << log;

  r = Step("", ID_GET_ABSENT);
  log = NewLog();
  ExpectClean(r, log, "Get Absent Students");
  EXPECT_NE(std::string::npos, log.find(road.dayLog)) << log;
  EXPECT_EQ("8\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID = 42")) << Db(kCalls) << log;
  EXPECT_EQ("1\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'UNABLE%'"))
      << Db("SELECT * FROM CurrentDay WHERE Status LIKE 'UNABLE%'");
  EXPECT_EQ("1\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE 1 IN (Block1, Block2, Block3, "
                      "Block4, Block5)"))
      << Db("SELECT * FROM CurrentDay");
  EXPECT_EQ("7\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'Ready%'")) << Db(kCalls);

  r = Step("", ID_GET_LATE);
  log = NewLog();
  ExpectClean(r, log, "Get Late Students");
  EXPECT_NE(std::string::npos, log.find(road.dayLog)) << log;
  // The same pupils whatever the MIS: the day's ten; the one without contacts cannot be
  // called, and the one whose number the school blocked has it blocked.
  EXPECT_EQ(dayPupils, Db("SELECT RecID FROM CurrentDay WHERE SchoolID = 42 ORDER BY RecID"))
      << Db(kCalls) << log;
  EXPECT_EQ(noContacts, Db("SELECT RecID FROM CurrentDay WHERE Status LIKE 'UNABLE%'"));
  EXPECT_EQ(Db("SELECT StudentID FROM Restricted WHERE StudentID IN (SELECT RecID FROM CurrentDay)"),
            Db("SELECT RecID FROM CurrentDay WHERE 1 IN (Block1, Block2, Block3, Block4, Block5)"));
  // The status bar (the day log keeps each new line of it) counts the late pupils too.
  const size_t summary = log.rfind("Today: ");
  ASSERT_NE(std::string::npos, summary) << log;
  EXPECT_EQ("Today: 9 to call, 0 sent", log.substr(summary, 24)) << log;

  if (road.helperExe != nullptr) {
    // Re-check parent contacts with a helper that takes its time: while it runs, another
    // workstation's write gets the database at once (no busy wait).
    ASSERT_EQ("", Db("CREATE TABLE OtherWrites (n INTEGER)"));
    setenv("PV_FAKE_SLEEP_MS", "1500", 1);
    int written = 0, refused = 0;
    std::string refusal;
    r = Run("", ID_RECHECK_CONTACTS, "", [&] {
      if (HelperRunning(road.helperExe) && OtherWrite(&refusal))
        ++written;
      else if (!refusal.empty())
        ++refused;
      return false;
    });
    unsetenv("PV_FAKE_SLEEP_MS");
    log = NewLog();
    ExpectClean(r, log, "Re-check parent contacts");
    EXPECT_LT(0, written) << log;
    EXPECT_EQ(0, refused) << refusal;
    EXPECT_EQ(std::to_string(written) + "\n", Db("SELECT COUNT(*) FROM OtherWrites"));
    EXPECT_EQ(dayPupils, Db("SELECT RecID FROM CurrentDay WHERE SchoolID = 42 ORDER BY RecID"))
        << Db(kCalls) << log;
    EXPECT_EQ(noContacts, Db("SELECT RecID FROM CurrentDay WHERE Status LIKE 'UNABLE%'"));
  }

  r = Step("IDYES\n", ID_SEND_RECEIVE);
  log = NewLog();
  ExpectClean(r, log, "first Send/Receive");
  EXPECT_EQ(9, Calls(8)) << Db(kCalls);
  EXPECT_EQ(1, Calls(15)) << Db(kCalls);
  EXPECT_EQ("10\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE CallID > 0")) << Db(kCalls);

  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  r = Step("", ID_SEND_RECEIVE);
  log = NewLog();
  ExpectClean(r, log, "second Send/Receive");
  const std::string calls = Db(kCalls);
  EXPECT_EQ(9, Calls(8)) << "nothing is sent twice\n" << calls;
  for (const char* status : {"Aware", "UNABLE to call"})
    EXPECT_NE(std::string::npos, calls.find(status)) << status << "\n" << calls;

  // One status change from the Contact details window: a called pupil's line opened as a
  // double-click opens it, a reason given on the Amend Report page, OK.
  const std::string pupil = DbFirst(
      "SELECT RecID FROM CurrentDay WHERE SchoolID = 42 AND Status LIKE 'Aware%' ORDER BY RecID");
  ASSERT_NE("", pupil) << calls;
  const std::string callId = DbFirst("SELECT CallID FROM CurrentDay WHERE RecID = '" + pupil + "'");
  const std::string marks = root.File("drives/s/Data/school.xml.marks");
  openRow = pupil;
  r = Step(AmendReportSteps(road.reason) + road.amendAnswers, 0);
  openRow.clear();
  log = NewLog();
  ExpectClean(r, log, "Contact details");
  EXPECT_NE(std::string::npos, r.errors.find("RunDialog: CMyPropertySheet1 -> shown")) << r.errors;
  EXPECT_EQ(std::string::npos, r.errors.find("(not taken)")) << r.errors;
  EXPECT_EQ(std::string::npos, r.errors.find("left open")) << r.errors;
  const std::string reason = road.reason;
  EXPECT_EQ(reason + " - ",
            DbFirst("SELECT Response2 FROM CurrentDay WHERE RecID = '" + pupil + "'")
                .substr(0, reason.size() + 3))
      << Db("SELECT * FROM CurrentDay WHERE RecID = '" + pupil + "'");
  EXPECT_EQ("1\n", Db("SELECT COUNT(*) FROM UpdateCall WHERE CallID = " + callId));
  // The mark went back once, where the MIS takes marks.
  const std::string writeBack = road.writeBack;
  int restMarks = 0;
  for (const auto& request : sim->Requests())
    restMarks +=
        request.verb == "POST" && request.path.find("sessionattendance") != std::string::npos;
  EXPECT_EQ(writeBack == "rest" ? 1 : 0, restMarks);
  // SIMS takes no mark for a Saturday or a Sunday alone: on such a day the request is
  // logged and nothing is written. The day is the one the program logged, as a run may
  // cross midnight.
  const bool simsDay = writeBack == "stand-in" && !IsWeekend(WriteBackDayOf(log, pupil));
  const std::string written = std::filesystem::exists(marks) ? ReadAll(marks) : "";
  EXPECT_EQ(simsDay ? 1 : 0, std::count(written.begin(), written.end(), '\n'))
      << written << "\n" << log;
  if (simsDay) {
    EXPECT_NE(std::string::npos, written.find(" " + pupil + " ")) << written;
  }
  EXPECT_EQ(!writeBack.empty(),
            log.find("Writing back mark- StudID: " + pupil) != std::string::npos)
      << log;

  // The amended report reaches the service on the next Send/Receive.
  r = Step("", ID_SEND_RECEIVE);
  log = NewLog();
  ExpectAmendedReportSent(r, log, callId);

  r = Step("IDYES\nIDOK\n", ID_FORCE_NEW_DAY);
  log = NewLog();
  EXPECT_TRUE(r.exited) << r.errors;
  EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM [Date]"));
  r = Step(road.firstStartAnswers, 0);
  log = NewLog();
  ExpectClean(r, log, "next start");
  EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID = 42")) << Db(kCalls);
  EXPECT_EQ("10\n", Db("SELECT COUNT(*) FROM PreviousDay WHERE SchoolID = 42"));
  EXPECT_EQ("40\n", Db("SELECT COUNT(*) FROM Temp2"));
}

// Bad input at the first start of the day, two cases a road: the MIS not answering (its
// components failing, its helper program failing without output, its report files or
// service missing), and an answer cut in the middle. How each is planted:
//   "fault <call> <action>"  the stand-in components raise that fault on that call
//   "env <NAME>=<value>"     the fake helper's environment ("env A=1 B=2" sets both)
//   "remove <file>"          the report file (under S:\Data) is gone
//   "cut <file>"             the report file (under S:\Data) ends in the middle of a line
//   "rest-down"              the Progresso REST service does not answer
//   "rest-cut"               its learners reply ends in the middle
struct BadInput {
  const char* road;     // the name of the road's row in the demo's table
  const char* failure;  // "unreachable" or "cut"
  const char* how;
  // What the school office is shown (a prompt as the scripted prompts record it: a
  // message box's text, or the window run), and a line of the log.
  const char* shown;
  const char* logged;
};

// The message the start of the day gives when the pupil list could not be loaded.
const char* const kNoPupils =
    "MessageBox: Parvisto has been unable to download a list of student data from your "
    "MIS\nPlease restart the application to try again";

const BadInput kBadInputs[] = {
    {"SimsNet", "unreachable", "fault sims.GetStudents com-error", kNoPupils,
     "Student data could not be loaded from the MIS (interface type 1)"},
    {"SimsNet", "cut", "fault sims.StudentsMoveNext com-error", kNoPupils,
     "Move next failed - exiting"},
    {"Sims7", "unreachable", "fault sims7.GetXmlStudents com-error",
     "MessageBox: An error occured in TP7_getXMLstudents:\n\nThe MIS server is not answering",
     "Student data could not be loaded from the MIS (interface type 1)"},
    {"Sims7", "cut", "fault sims7.GetXmlStudents cut", kNoPupils,
     "Total Students found in GetTempStudentDataSIMS7: 0"},
    {"IntegrisG2", "unreachable", "fault g2.GetPupils com-error", kNoPupils,
     "com error (GetTempStudentDataG2): "},
    {"IntegrisG2", "cut", "fault g2.GetParentContacts com-error",
     "MessageBox: Unknown exception occurred in GetParentContactDataG2All",
     "Unknown exception occurred in GetParentContactDataG2All"},
    {"IntegrisDataShare", "unreachable", "env PV_FAKE_EXIT=3 PV_FAKE_NOWRITE=1", kNoPupils,
     "Student data could not be loaded from the MIS helper program (interface type 20)"},
    {"IntegrisDataShare", "cut", "env PV_FAKE_CUT=2500", kNoPupils,
     "Student data could not be loaded from the MIS helper program (interface type 20)"},
    {"Scholarpack", "unreachable", "env PV_FAKE_EXIT=3 PV_FAKE_NOWRITE=1", kNoPupils,
     "Student data could not be loaded from the MIS helper program (interface type 17)"},
    {"Scholarpack", "cut", "env PV_FAKE_CUT=2500", kNoPupils,
     "Student data could not be loaded from the MIS helper program (interface type 17)"},
    {"TeacherCentre", "unreachable", "env PV_FAKE_EXIT=3 PV_FAKE_NOWRITE=1", kNoPupils,
     "Student data could not be loaded from the MIS helper program (interface type 19)"},
    {"TeacherCentre", "cut", "env PV_FAKE_CUT=2500", kNoPupils,
     "Student data could not be loaded from the MIS helper program (interface type 19)"},
    {"Progresso", "unreachable", "env PV_FAKE_EXIT=3 PV_FAKE_NOWRITE=1",
     "MessageBox: Parvisto has been unable to download a list of contact data from "
     "Progresso\nPlease restart the application to try again",
     "Progresso contact data not downloaded - deleting Date"},
    {"Progresso", "cut", "env PV_FAKE_CUT=2500",
     "MessageBox: Parvisto has been unable to download a list of contact data from "
     "Progresso\nPlease restart the application to try again",
     "Progresso contact data not downloaded - deleting Date"},
    {"ProgressoRest", "unreachable", "rest-down", kNoPupils,
     "Student data could not be loaded from the MIS helper program (interface type 18)"},
    {"ProgressoRest", "cut", "rest-cut", kNoPupils,
     "Student data could not be loaded from the MIS helper program (interface type 18)"},
    {"SEEMIS", "unreachable", "remove seemis/contacts.csv",
     "MessageBox: Parvisto did not detect any valid data from file: "
     "S:\\Data\\seemis\\contacts.csv",
     "Parvisto did not detect any valid data from file: S:\\Data\\seemis\\contacts.csv"},
    {"SEEMIS", "cut", "cut seemis/contacts.csv",
     "MessageBox: Parvisto did not detect any valid data from file: "
     "S:\\Data\\seemis\\contacts.csv\n\nThe file ends in the middle of a line",
     "Parvisto did not detect any valid data from file: S:\\Data\\seemis\\contacts.csv"},
    // A numbered problem: its box names the problem's number.
    {"VadideZuzuze", "unreachable", "remove vadide/ParvistoPupilExport_", "RunDialog: CMessageBox",
     "Parvisto did not find a file called"},
    {"VadideZuzuze", "cut", "cut vadide/ParvistoParentExport_",
     "MessageBox: Parvisto did not detect any valid data from file: S:\\Data\\vadide\\"
     "ParvistoParentExport_",
     "The file ends in the middle of a line"},
};

// The staged pupils and contacts, as the day's calls are built from them.
const char* const kStaged[] = {
    "SELECT RecID, Forename, Surname, Yr_Reg, House, ParentRecID, ParentRecID2 FROM Temp2 "
    "ORDER BY RecID",
    "SELECT * FROM SEEMISParent ORDER BY 1, 2, 3, 4, 5, 6",
};

TEST_P(MisDay, BadInputAtTheFirstStartLeavesNothingHalfAndTheNextStartReloads) {
  const Road& road = GetParam();
  if (road.sims7Bridge) {
    Run("", 0);
    NewLog();
  }
  std::string wholeDay;
  for (const BadInput& bad : kBadInputs) {
    if (std::string(bad.road) != road.name) continue;
    SCOPED_TRACE(bad.failure);
    // Yesterday's helper files are no part of today.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root.File("prog")))
      if (e.path().extension() == ".xml") std::filesystem::remove(e.path());
    const Planted planted = Plant(bad.how);
    if (HasFailure()) return;

    RunResult r = Step(road.firstStartAnswers, 0);
    std::string log = NewLog();
    // The import's part of the log, and the prompts shown.
    const std::string import = log.substr(std::min(log.find("Filters:"), log.size()), 4000);
    std::string prompts;
    std::istringstream lines(r.errors);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("prompt ", 0) == 0) prompts += line + "\n";
    EXPECT_NE(std::string::npos, r.errors.find(std::string("prompt ") + bad.shown))
        << prompts << import;
    EXPECT_NE(std::string::npos, log.find(bad.logged)) << import;
    // Nothing of the failed import is kept: the day's pupils come whole or not at all.
    EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM Temp2")) << import;
    EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM SEEMISParent")) << import;

    // The MIS repaired: the next start loads the whole day.
    Mend(planted);
    r = Step(road.firstStartAnswers, 0);
    log = NewLog();
    ExpectClean(r, log, "next start");
    EXPECT_EQ("40\n", Db("SELECT COUNT(*) FROM Temp2"))
        << log.substr(std::min(log.find("Filters:"), log.size()), 4000);
    std::string staged;
    for (const char* query : kStaged) staged += Db(query) + "--\n";
    if (wholeDay.empty()) wholeDay = staged;
    EXPECT_EQ(wholeDay, staged);
    // The next case starts a new day.
    ASSERT_TRUE(odbc.Exec("PV_DATA_P.db", "DELETE FROM [Date]")) << odbc.LastError();
  }
}

// Get Absent Students and Get Late Students on a MIS that fails, a row a road and a way
// of failing: its first question refused, its answer broken off part way, its report
// file missing, cut in the middle of a line or of another day, and a real day without
// marks. A failure stops the command in one box that says what the MIS did not answer,
// that nothing was changed and to run it again, never that no pupil was found (a report
// reader's own box about its file may come first); the list and the pupils' marks stay as
// they were, and the next press, the MIS mended, lists the day's pupils. How each is
// planted:
//   "fault <call> <action>"  the stand-in components raise that fault on that call
//   "env <NAME>=<value>"     the fake helper's environment ("env A=1 B=2" sets both)
//   "remove <file>"          the report file (under S:\Data) is gone
//   "cut <file>"             the report file ends in the middle of a line
//   "dated <file>"           the report file is of another day
//   "no-marks"               the MIS gives the day without a mark
struct FailingMis {
  const char* road;
  const char* failure;
  const char* how;
  const char* said;  // what the box says the MIS did not answer; "" for a day without marks
};

const FailingMis kFailingMis[] = {
    {"SimsNet", "first question refused", "fault sims.GetStudents com-error",
     "SIMS did not answer for the list of pupils"},
    {"SimsNet", "broken off part way", "fault sims.StudentsMoveNext com-error",
     "SIMS stopped answering part way through the list of pupils"},
    {"SimsNet", "real empty day", "no-marks", ""},
    {"Sims7", "first question refused", "fault sims7.GetSessionMarks com-error",
     "SIMS did not answer for the day's session marks"},
    {"Sims7", "real empty day", "no-marks", ""},
    {"IntegrisG2", "first question refused", "fault g2.GetAbsences com-error",
     "Integris G2 did not answer for the day's marks"},
    {"IntegrisG2", "real empty day", "no-marks", ""},
    {"IntegrisDataShare", "first question refused", "env PV_FAKE_EXIT=3 PV_FAKE_NOWRITE=1",
     "helper program Delmarek.exe attendancesessions ended"},
    {"IntegrisDataShare", "file cut mid-line", "env PV_FAKE_CUT=1500",
     "attendancesessions.xml that the Integris DataShare helper program Delmarek.exe wrote could "
     "not be read"},
    {"IntegrisDataShare", "real empty day", "no-marks", ""},
    {"Scholarpack", "first question refused", "env PV_FAKE_EXIT=3 PV_FAKE_NOWRITE=1",
     "helper program Gaskolin.exe attmarks ended"},
    {"Scholarpack", "file cut mid-line", "env PV_FAKE_CUT=400",
     "that the Scholarpack helper program Gaskolin.exe wrote could not be read"},
    {"Scholarpack", "real empty day", "no-marks", ""},
    {"TeacherCentre", "first question refused", "env PV_FAKE_EXIT=3 PV_FAKE_NOWRITE=1",
     "helper program Halvaret.exe attendance ended"},
    {"TeacherCentre", "file cut mid-line", "env PV_FAKE_CUT=1500",
     "attendance.xml that the TeacherCentre helper program Halvaret.exe wrote could not be read"},
    {"TeacherCentre", "real empty day", "no-marks", ""},
    {"Progresso", "first question refused", "env PV_FAKE_EXIT=3 PV_FAKE_NOWRITE=1",
     "helper program Fennimor.exe attmarks ended"},
    {"Progresso", "file cut mid-line", "env PV_FAKE_CUT=1500",
     "AttendanceMarks.xml that the Progresso helper program Fennimor.exe wrote could not be read"},
    {"Progresso", "real empty day", "no-marks", ""},
    {"ProgressoRest", "first question refused", "env PV_FAKE_EXIT=3 PV_FAKE_NOWRITE=1",
     "helper program Fennimor.exe GetSessionAttendance ended"},
    {"SEEMIS", "file missing", "remove seemis/absences.txt",
     "the absence report S:\\Data\\seemis\\absences.txt is missing or holds no data"},
    {"SEEMIS", "file cut mid-line", "cut seemis/absences.txt",
     "the absence report S:\\Data\\seemis\\absences.txt ends in the middle of a line"},
    {"SEEMIS", "file of another day", "dated seemis/absences.txt",
     "the absence report S:\\Data\\seemis\\absences.txt is dated "},
    {"SEEMIS", "real empty day", "no-marks", ""},
    {"VadideZuzuze", "file missing", "remove vadide/ParvistoAttendanceRegisterExport_",
     "the attendance register S:\\Data\\vadide\\ParvistoAttendanceRegisterExport_"},
    {"VadideZuzuze", "file cut mid-line", "cut vadide/ParvistoAttendanceRegisterExport_",
     "the attendance register S:\\Data\\vadide\\ParvistoAttendanceRegisterExport_"},
    {"VadideZuzuze", "file of another day", "dated vadide/ParvistoAttendanceRegisterExport_",
     "the attendance register S:\\Data\\vadide\\ParvistoAttendanceRegisterExport_"},
    {"VadideZuzuze", "UTF-16 holding half a character",
     "broken16 vadide/ParvistoAttendanceRegisterExport_", "could not be read as text"},
    {"VadideZuzuze", "real empty day", "no-marks", ""},
};

TEST_P(MisDay, AMISThatFailsAtGetAbsentOrGetLateIsSaidAndTheNextPressListsThePupils) {
  const Road& road = GetParam();
  if (road.sims7Bridge) {
    Run("", 0);
    NewLog();
  }
  RunResult r = Step(road.firstStartAnswers, 0);
  NewLog();
  ASSERT_EQ("40\n", Db("SELECT COUNT(*) FROM Temp2"));
  const char* const kDay =
      "SELECT 'C', RecID, Session, Status FROM CurrentDay UNION ALL "
      "SELECT 'T', RecID, Selected, '' FROM Temp2 ORDER BY 1, 2, 3";
  const std::string dayStart = Db(kDay);
  for (const FailingMis& failing : kFailingMis) {
    if (road.name != std::string(failing.road)) continue;
    SCOPED_TRACE(failing.failure);
    // Each failure meets the day from its start.
    ASSERT_TRUE(odbc.Exec("PV_DATA_P.db", "DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0"))
        << odbc.LastError();
    ASSERT_EQ(dayStart, Db(kDay));
    // The day's absent pupils, then with the late ones.
    for (const auto& [command, listed] : {std::pair<int, const char*>{ID_GET_ABSENT, "8\n"},
                                          std::pair<int, const char*>{ID_GET_LATE, "10\n"}}) {
      const std::string name =
          command == ID_GET_ABSENT ? "Get Absent Students" : "Get Late Students";
      SCOPED_TRACE(name);
      const std::string before = Db(kDay);
      const Planted planted = Plant(failing.how);
      if (HasFailure()) return;
      r = Step("", command);
      const std::string log = NewLog();
      Mend(planted);
      // Each box's whole text, as the prompts record it: up to its answer.
      std::vector<std::string> boxes;
      const std::string mark = "prompt MessageBox: ";
      for (size_t at = r.errors.find(mark); at != std::string::npos;
           at = r.errors.find(mark, at + 1)) {
        if (at != 0 && r.errors[at - 1] != '\n') continue;
        const size_t from = at + mark.size();
        boxes.push_back(r.errors.substr(from, r.errors.find(" -> ", from) - from));
      }
      std::string told;
      for (const std::string& box : boxes) told += "[" + box.substr(0, box.find('\n')) + "] ";
      std::string listedNow = Db("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID = 42");
      listedNow.pop_back();
      std::printf("[ row ] %s | %s | %s | told: %s| listed: %s | changed: %s\n", road.name,
                  failing.failure, name.c_str(), told.c_str(), listedNow.c_str(),
                  Db(kDay) == before ? "no" : "yes");
      EXPECT_FALSE(boxes.empty()) << log;
      const std::string said = boxes.empty() ? "" : boxes.back();
      if (*failing.said == '\0') {
        EXPECT_EQ(std::vector<std::string>{command == ID_GET_ABSENT ? "No new absent pupils found"
                                                                    : "No new late pupils found"},
                  boxes);
      } else {
        // A report reader tells what is wrong with its file first.
        EXPECT_LE(boxes.size(), road.shape == std::string("fixture") ? 1u : 2u)
            << ::testing::PrintToString(boxes);
        EXPECT_NE(std::string::npos,
                  said.find(name + " could not read the school's data from the MIS: "))
            << said;
        EXPECT_NE(std::string::npos, said.find(failing.said)) << said;
        EXPECT_NE(std::string::npos, said.find("Nothing has been changed")) << said;
        EXPECT_NE(std::string::npos, said.find("Please run " + name + " again")) << said;
        for (const std::string& box : boxes) EXPECT_EQ(std::string::npos, box.find("No new")) << box;
      }
      EXPECT_EQ(before, Db(kDay)) << log;

      r = Step("", command);
      const std::string again = NewLog();
      ExpectClean(r, again, (name + " again").c_str());
      EXPECT_EQ(listed, Db("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID = 42")) << Db(kCalls);
    }
    EXPECT_EQ(dayPupils, Db("SELECT RecID FROM CurrentDay WHERE SchoolID = 42 ORDER BY RecID"));
  }
}

// The register saved again as UTF-16 without its byte-order mark: Get Absent and Get Late
// list the pupils absent and late in it, as they do from the register as it was saved.
TEST_P(MisDay, ARegisterSavedAsUtf16WithoutItsMarkListsItsPupils) {
  const Road& road = GetParam();
  if (road.name != std::string("VadideZuzuze")) GTEST_SKIP() << "a report road's shape";
  RunResult r = Step(road.firstStartAnswers, 0);
  NewLog();
  ASSERT_EQ("40\n", Db("SELECT COUNT(*) FROM Temp2"));
  for (const char* how : {"utf16le vadide/ParvistoAttendanceRegisterExport_",
                          "utf16be vadide/ParvistoAttendanceRegisterExport_"}) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(odbc.Exec("PV_DATA_P.db", "DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0"))
        << odbc.LastError();
    const Planted planted = Plant(how);
    if (HasFailure()) return;
    for (const auto& [command, listed] : {std::pair<int, const char*>{ID_GET_ABSENT, "8\n"},
                                          std::pair<int, const char*>{ID_GET_LATE, "10\n"}}) {
      r = Step("", command);
      const std::string log = NewLog();
      ExpectClean(r, log, command == ID_GET_ABSENT ? "Get Absent Students" : "Get Late Students");
      EXPECT_EQ(std::string::npos, r.errors.find("No new")) << r.errors;
      EXPECT_EQ(listed, Db("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID = 42")) << log;
    }
    Mend(planted);
    EXPECT_EQ(dayPupils, Db("SELECT RecID FROM CurrentDay WHERE SchoolID = 42 ORDER BY RecID"));
  }
}

// Re-check parent contacts on a helper whose contacts file is cut part way, or valid but
// holding none or one of the school's contacts: no pupil's contacts are cleared and no
// pupil turned unable; a file that cannot be read, or that gives none of the listed pupils
// a contact, changes nothing; a file that leaves some out keeps theirs; said in words. The
// next press, with the helper mended, reads them all.
TEST_P(MisDay, ARecheckOnAContactsFileCutOrShortClearsNoContacts) {
  const Road& road = GetParam();
  struct Shape {
    const char* road;
    const char* failure;
    const char* env;   // the fake helper's variables, as "env" plants them, or "rest-..."
    const char* said;  // "": "left as before" or "Nothing has been changed"
  } const shapes[] = {
      {"IntegrisDataShare", "cut part way", "PV_FAKE_CUT=600 PV_FAKE_CUT_ONLY=contacts.xml",
       "contacts.xml that the Integris DataShare helper program Delmarek.exe wrote could not be "
       "read"},
      {"IntegrisDataShare", "no contact", "PV_FAKE_CONTACTS=0", "give no contact for any of the"},
      {"IntegrisDataShare", "one contact", "PV_FAKE_CONTACTS=1", ""},
      {"Scholarpack", "cut part way", "PV_FAKE_CUT=600 PV_FAKE_CUT_ONLY=ScholarPackContacts.xml",
       "ScholarPackContacts.xml that the Scholarpack helper program Gaskolin.exe wrote could not "
       "be read"},
      {"Scholarpack", "no contact", "PV_FAKE_CONTACTS=0", "give no contact for any of the"},
      {"Scholarpack", "one contact", "PV_FAKE_CONTACTS=1", ""},
      {"TeacherCentre", "cut part way", "PV_FAKE_CUT=600 PV_FAKE_CUT_ONLY=students.xml",
       "students.xml that the TeacherCentre helper program Halvaret.exe wrote could not be read"},
      {"TeacherCentre", "no contact", "PV_FAKE_CONTACTS=0", "give no contact for any of the"},
      {"TeacherCentre", "one contact", "PV_FAKE_CONTACTS=1", ""},
      {"Progresso", "cut part way", "PV_FAKE_CUT=600 PV_FAKE_CUT_ONLY=ParentContacts.xml",
       "ParentContacts.xml that the Progresso helper program Fennimor.exe wrote could not be read"},
      {"Progresso", "no contact", "PV_FAKE_CONTACTS=0", "give no contact for any of the"},
      {"Progresso", "one contact", "PV_FAKE_CONTACTS=1", ""},
      {"ProgressoRest", "cut part way", "PV_FAKE_CUT=600 PV_FAKE_CUT_ONLY=Contacts.xml",
       "Contacts.xml that the Progresso helper program Fennimor.exe wrote could not be read"},
      // The REST service's contacts answer (the numbers) short, planted at the service.
      {"ProgressoRest", "no contact", "rest-contacts 0", "leaves out contacts of each of the"},
      {"ProgressoRest", "one contact", "rest-contacts 1", ""},
  };
  bool any = false;
  for (const Shape& shape : shapes) any = any || road.name == std::string(shape.road);
  if (!any) GTEST_SKIP() << "not a helper road";
  if (road.sims7Bridge) {
    Run("", 0);
    NewLog();
  }
  RunResult r = Step(road.firstStartAnswers, 0);
  NewLog();
  r = Step("", ID_GET_ABSENT);
  NewLog();
  r = Step("", ID_GET_LATE);
  NewLog();
  ASSERT_EQ(dayPupils, Db("SELECT RecID FROM CurrentDay WHERE SchoolID = 42 ORDER BY RecID"));
  const char* const kContacts =
      "SELECT RecID, Session, ContactFirstName, ContactLastName, ContactFirstName2, "
      "ContactLastName2, DayPhone, Phone2, Phone3, Phone4, Phone5, Status FROM CurrentDay "
      "ORDER BY RecID, Session";
  const char* const kTables = "SELECT * FROM CurrentDay ORDER BY RecID, Session";
  const std::string day = Db(kContacts);
  const std::string unable = Db("SELECT RecID FROM CurrentDay WHERE Status LIKE 'UNABLE%'");
  for (const Shape& shape : shapes) {
    if (road.name != std::string(shape.road)) continue;
    SCOPED_TRACE(shape.failure);
    const std::string before = Db(kTables) + Db("SELECT * FROM SEEMISParent ORDER BY RecID");
    const bool atService = std::string(shape.env).rfind("rest-", 0) == 0;
    const Planted planted = Plant(atService ? shape.env : std::string("env ") + shape.env);
    if (HasFailure()) return;
    r = Step("", ID_RECHECK_CONTACTS);
    const std::string log = NewLog();
    Mend(planted);
    std::vector<std::string> boxes;
    const std::string mark = "prompt MessageBox: ";
    for (size_t at = r.errors.find(mark); at != std::string::npos;
         at = r.errors.find(mark, at + 1)) {
      if (at != 0 && r.errors[at - 1] != '\n') continue;
      const size_t from = at + mark.size();
      boxes.push_back(r.errors.substr(from, r.errors.find(" -> ", from) - from));
    }
    std::string told;
    for (const std::string& box : boxes) told += "[" + box.substr(0, box.find('\n')) + "] ";
    const bool changed = Db(kTables) + Db("SELECT * FROM SEEMISParent ORDER BY RecID") != before;
    std::string unableNow = Db("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'UNABLE%'");
    unableNow.pop_back();
    std::printf("[ row ] %s | %s | Re-check parent contacts | told: %s| unable: %s | changed: %s\n",
                road.name, shape.failure, told.c_str(), unableNow.c_str(), changed ? "yes" : "no");
    ASSERT_EQ(1u, boxes.size()) << log;
    const bool stopped = boxes[0].find("Nothing has been changed") != std::string::npos;
    if (*shape.said != '\0') {
      EXPECT_NE(std::string::npos, boxes[0].find(shape.said)) << boxes[0];
      EXPECT_TRUE(stopped) << boxes[0];
    }
    if (stopped) {
      EXPECT_NE(std::string::npos,
                boxes[0].find("Re-check parent contacts could not read the school's data from the "
                              "MIS: "))
          << boxes[0];
      EXPECT_FALSE(changed) << log;
    } else {
      EXPECT_NE(std::string::npos, boxes[0].find("left as before")) << boxes[0];
    }
    // No pupil turned unable, whatever the shape.
    EXPECT_EQ(unable, Db("SELECT RecID FROM CurrentDay WHERE Status LIKE 'UNABLE%'")) << log;

    r = Step("", ID_RECHECK_CONTACTS);
    const std::string again = NewLog();
    ExpectClean(r, again, "Re-check parent contacts again");
    EXPECT_EQ(day, Db(kContacts)) << again;
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, MisDay, ::testing::ValuesIn(pv::demo::MisRoads()),
                         [](const ::testing::TestParamInfo<Road>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace

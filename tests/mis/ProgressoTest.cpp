// Progresso REST through the fake Fennimor.exe and the simulator's REST stand-in:
// learners with their chosen contacts, contact numbers, absences, and marks written back.
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mis/HelperReaders.h"
#include "platform/Prompter.h"
#include "testing/helperschool/HelperSchool.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/mis/MisDb.h"

namespace {

using pv::testing::HelperSchool;
using pv::testing::ProgressoRestXml;

// Monday 4 March 2024, at midnight local time: the day of the write-backs.
std::time_t FourthOfMarch2024() {
  std::tm d{};
  d.tm_year = 2024 - 1900;
  d.tm_mon = 2;
  d.tm_mday = 4;
  d.tm_isdst = -1;
  return std::mktime(&d);
}

class Progresso : public MisDb {
 protected:
  void SetUp() override {
    MisDb::SetUp();
    if (HasFatalFailure()) return;
    School(18);
    pv::testing::SimProcess::ExportCaFile();
    sim = std::make_unique<pv::testing::SimProcess>();
    ASSERT_TRUE(sim->Start());
    ASSERT_TRUE(sim->Control("progresso_login", {{"user", "api user"}, {"password", "p w\"d"}}));
    Doc().V2ProgressoURL = sim->BaseUrl() + "/progresso/v2";
    Doc().G2Un = "api user";
    Doc().G2Pw = "p w\"d";
  }
  void Serve(const HelperSchool& school) {
    for (const char* kind : {"learners", "contacts", "sessionattendance"})
      ASSERT_TRUE(
          sim->Control("progresso_data",
                       {{"kind", kind}, {"xml", ProgressoRestXml(school, kind, "07/03/2024")}}));
  }
  // The marks the stand-in was sent, one "learner date session marks" a line.
  std::string MarksSent() {
    std::string sent;
    for (const auto& r : sim->Requests())
      if (r.verb == "POST" && r.path == "/progresso/v2/sessionattendance")
        sent += r.Form("learner") + " " + r.Form("date") + " " + r.Form("session") + " " +
                r.Form("marks") + (r.authUser == "api user" ? "" : " (no log-in)") + "\n";
    return sent;
  }
  std::unique_ptr<pv::testing::SimProcess> sim;
};

TEST_F(Progresso, LearnersContactsAndAbsencesComeFromTheRestService) {
  Serve(HelperSchool::Standard());
  EXPECT_EQ(1, CProgresso(&Doc()).ReadLearners());
  EXPECT_EQ("C01|C02\n", Rows("SELECT ParentRecID,ParentRecID2 FROM Temp2 WHERE RecID='P01'"));
  EXPECT_EQ("|\n", Rows("SELECT ParentRecID,ParentRecID2 FROM Temp2 WHERE RecID='P03'"));
  EXPECT_EQ("", Rows("SELECT RecID FROM Temp2 WHERE RecID='P05'"));  // not on roll
  // A shared contact is staged once; Contacts.xml gives it its own numbers and e-mail.
  EXPECT_EQ("1|Anne|01632 960001|07700 900001|anne@example.org|Mother|1\n",
            Rows("SELECT count(*),Par1FirstName,Par1HomeNo,Par1MobileNo,Par1Email,Par1Rel,"
                 "Par1ContactNo FROM SEEMISParent WHERE RecID='C01'"));
  EXPECT_EQ("work.C02@example.org\n", Rows("SELECT Par1Email FROM SEEMISParent WHERE RecID='C02'"));

  EXPECT_EQ(5, CProgresso(&Doc()).ReadSessionAttendance(0));
  EXPECT_EQ("P01|AM|Anne|Bob\nP03|AM||\nP06|AM|Mary-Jo|\nP09|AM|Ada|\nP02|PM|Anne|Bob\n",
            Rows("SELECT RecID,Session,ContactFirstName,ContactFirstName2 FROM CurrentDay "
                 "ORDER BY DOSRecID"));
  std::string paths;
  for (const auto& r : sim->Requests())
    if (r.method == "progresso") paths += r.verb + " " + r.path + " " + r.authUser + "\n";
  EXPECT_EQ(
      "GET /progresso/v2/learners api user\nGET /progresso/v2/contacts api user\n"
      "GET /progresso/v2/sessionattendance api user\n",
      paths);
  EXPECT_FALSE(Logged("p w\"d"));
  EXPECT_FALSE(Logged("api user"));
}

TEST_F(Progresso, ContactPriorityChoosesTheTwoLowest) {
  HelperSchool school;
  for (int priority : {3, 1, 2})
    school.contacts.push_back({"K" + std::to_string(priority), "Mx", "F", "Surname", "Carer", "",
                               "", "", "", priority != 1, priority});
  school.pupils.push_back({"L1", "Lee", "Park", "7", "A", "", true, "", "", {0, 1, 2}, "/", "/"});
  Serve(school);
  Doc().ParResp = 1;
  CProgresso(&Doc()).ReadLearners();
  EXPECT_EQ("K1|K2\n", Rows("SELECT ParentRecID,ParentRecID2 FROM Temp2"));
  EXPECT_EQ("K1\nK2\n", Rows("SELECT RecID FROM SEEMISParent ORDER BY RecID"));
}

TEST_F(Progresso, MarksWrittenBackArePerSessionOfTheRange) {
  const std::time_t day = FourthOfMarch2024();
  auto days = [day](int n) {
    std::tm t = pv::LocalTime(day);
    t.tm_mday += n;
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
  };
  struct Case {
    const char* session;
    int end;
    int answer;  // to the PM question; 0: no question
    const char* sent;
  } const cases[] = {
      {"AM", 1, IDYES, "L1 2024-03-04 AM NN\n"}, {"AM", 1, IDNO, "L1 2024-03-04 AM N\n"},
      {"PM", 1, 0, "L1 2024-03-04 PM N\n"},      {"AM", 3, 0, "L1 2024-03-04 AM NNNNNN\n"},
      {"PM", 3, 0, "L1 2024-03-04 PM NNNNN\n"},  {"LATE PM", 0, 0, "L1 2024-03-04 PM N\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.session) + " " + std::to_string(c.end));
    ASSERT_TRUE(sim->ClearRequests());
    if (c.answer) Prompter().Push(c.answer);
    const size_t asked = Prompter().Calls().size();
    CProgresso(&Doc()).WriteBackMark("L1", "N", day, c.end ? days(c.end) : 0, c.session);
    EXPECT_EQ(c.sent, MarksSent());
    EXPECT_EQ(asked + (c.answer ? 1 : 0), Prompter().Calls().size());
  }
  EXPECT_FALSE(Logged("p w\"d"));
  EXPECT_TRUE(Logged("V2 SetSessionAttendance L1 2024-03-04 AM NNNNNN\r\n"));

  // A lesson is no session: nothing runs.
  const size_t runs = Runs().size();
  ASSERT_TRUE(sim->ClearRequests());
  CProgresso(&Doc()).WriteBackMark("L1", "N", day, 0, "LESSON 1");
  EXPECT_EQ(runs, Runs().size());
  EXPECT_EQ("", MarksSent());
  EXPECT_EQ("Unable to write mark back - session invalid", Prompter().Calls().back().text);

  // Past the end of today: cut back to it, with the question for the last day.
  Prompter().Push(IDOK);
  Prompter().Push(IDYES);
  CProgresso(&Doc()).WriteBackMark("L1", "N", days(3), days(6), "AM");
  EXPECT_EQ("L1 2024-03-07 AM NN\n", MarksSent());
  EXPECT_TRUE(Logged("Cannot write back to a future date"));
}

// The dates a write-back logs and sends are the day's, and a mark the helper did not write
// (Progresso refused the log-in, or the helper is not there) is told naming the pupil.
TEST_F(Progresso, WriteBackDatesAndWhatDidNotReachProgresso) {
  const std::time_t day = FourthOfMarch2024();
  struct Case {
    const char* name;
    std::int64_t end;
    const char* password;  // the school's Progresso password
    bool helper;           // the helper program is there
    const char* logged;
    const char* sent;
    const char* told;  // "": no box
  } const cases[] = {
      {"no end", 0, "p w\"d", true,
       "Writing back mark- StudID: L1 Mark: N DateFrom: 2024-03-04 DateTo: 05/03/2024 Session: PM",
       "L1 2024-03-04 PM N\n", ""},
      {"end on the day", day, "p w\"d", true,
       "Writing back mark- StudID: L1 Mark: N DateFrom: 2024-03-04 DateTo: 05/03/2024 Session: PM",
       "L1 2024-03-04 PM N\n", ""},
      {"Progresso refuses the log-in", 0, "wrong", true,
       "The mark was not written back to Progresso: V2 SetSessionAttendance L1 2024-03-04 PM N "
       "(the helper program's exit code was 1)",
       "L1 2024-03-04 PM N\n",
       "The mark N for Lee Park (MIS id L1) did not reach Progresso: PM 04/03/2024, 1 session(s) "
       "from there.\n\nPlease enter the mark in Progresso yourself. The day log says what "
       "Progresso answered."},
      {"helper not there", 0, "p w\"d", false,
       "The mark was not written back to Progresso: V2 SetSessionAttendance L1 2024-03-04 PM N "
       "(the helper program did not run to its end)",
       "",
       "The mark N for Lee Park (MIS id L1) did not reach Progresso: PM 04/03/2024, 1 session(s) "
       "from there.\n\nPlease enter the mark in Progresso yourself. The day log says what "
       "Progresso answered."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sim->ClearRequests());
    Doc().G2Pw = c.password;
    if (!c.helper) std::filesystem::remove(Prog("Progresso/Fennimor.exe"));
    Prompter() = pv::CScriptedPrompter();
    const size_t from = DayLog().size();
    CProgresso(&Doc()).WriteBackMark("L1", "N", day, c.end, "PM", "Lee Park");
    const std::string log = DayLog().substr(from);
    EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
    EXPECT_EQ(std::string::npos, log.find("01/01/1970")) << log;
    EXPECT_EQ(c.sent, MarksSent());
    if (*c.told) {
      ASSERT_EQ(1u, Prompter().Calls().size());
      EXPECT_EQ(c.told, Prompter().Calls()[0].text);
    } else {
      EXPECT_TRUE(Prompter().Calls().empty());
    }
    EXPECT_FALSE(Doc().IsWaitOpen());
  }
}

TEST_F(Progresso, WriteBackCountsCalendarDaysAcrossTheClockChange) {
  // The clocks go forward on Sunday 31 March 2024: Saturday to Monday is 47 hours.
  std::tm now{};
  now.tm_year = 2024 - 1900;
  now.tm_mon = 3;
  now.tm_mday = 2;
  now.tm_hour = 10;
  now.tm_isdst = -1;
  clock.Set(std::mktime(&now));
  std::tm from{};
  from.tm_year = 2024 - 1900;
  from.tm_mon = 2;
  from.tm_mday = 30;
  from.tm_isdst = -1;
  std::tm to = from;
  to.tm_mon = 3;
  to.tm_mday = 1;
  CProgresso(&Doc()).WriteBackMark("L1", "N", std::mktime(&from), std::mktime(&to), "PM");
  EXPECT_EQ("L1 2024-03-30 PM NNN\n", MarksSent());
}

// Progresso version 1: the fake Fennimor.exe writes StudentData.xml, ParentContacts.xml
// and AttendanceMarks.xml; Get Absent and Get Late find the school's pupils.
class ProgressoV1 : public MisDb {
 protected:
  void SetUp() override {
    MisDb::SetUp();
    if (HasFatalFailure()) return;
    School(16);
    Doc().G2Un = "prog-7";
    Doc().ConnectStartupServices();
  }
};

TEST_F(ProgressoV1, GetAbsentAndGetLateFindTheSchoolsPupils) {
  ASSERT_EQ(1, Doc().GetStudentData());
  EXPECT_EQ("Amy|Smith|7A|7|7A|Red|C01|C02\n",
            Rows("SELECT Forename,Surname,Yr_Reg,Yr,Reg,House,ParentRecID,ParentRecID2 FROM Temp2 "
                 "WHERE RecID='P01'"));
  EXPECT_EQ("", Rows("SELECT RecID FROM Temp2 WHERE RecID IN ('P04','P05')"));
  EXPECT_TRUE(Logged("Student insert rejected: "));
  EXPECT_TRUE(Logged(" Status: Left"));
  // The helper's command words, never its folder's path.
  std::string words;
  for (const auto& run : Runs()) words += run.back() + " ";
  EXPECT_EQ("students contacts ", words);

  Doc().OnGetAbsentStudents();
  // One file holds both sessions, pupil by pupil: a pupil absent in both is listed once.
  EXPECT_EQ("P01|AM|Anne|Bob\nP02|PM|Anne|Bob\nP03|AM| | \nP06|AM|Mary-jo| \nP09|AM|Ada| \n",
            Rows("SELECT RecID,Session,ContactFirstName,ContactFirstName2 FROM CurrentDay ORDER "
                 "BY DOSRecID"));
  EXPECT_TRUE(Logged("AttendanceMarks.xml load ok"));
  EXPECT_TRUE(Logged("5 new absences found"));

  Doc().OnGetLateStudents();
  EXPECT_EQ("P07|LATE AM\nP08|LATE PM\n",
            Rows("SELECT RecID,Session FROM CurrentDay WHERE Session LIKE 'LATE%' ORDER BY "
                 "DOSRecID"));
}

// While the helper fetches the marks, Get Absent holds no lock on the shared database:
// another workstation writes meanwhile, and a pupil it listed then is not listed twice.
TEST_F(ProgressoV1, GetAbsentHoldsNoLockWhileTheHelperRuns) {
  ASSERT_EQ(1, Doc().GetStudentData());
  setenv("PV_FAKE_SLEEP_MS", "1500", 1);
  bool wroteMeanwhile = false;
  std::string otherError;
  std::thread other([&] {
    // The helper's run has begun once its command word is recorded.
    for (int i = 0; i < 400; ++i) {
      bool running = false;
      for (const auto& run : Runs()) running = running || run.back() == "attmarks";
      if (running) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    wroteMeanwhile =
        OtherWorkstationWrites("INSERT INTO CurrentDay (SchoolID, RecID, Session) VALUES (" +
                                   std::to_string(Doc().SchID) + ", 'P01', 'AM')",
                               &otherError);
  });
  Doc().OnGetAbsentStudents();
  other.join();
  unsetenv("PV_FAKE_SLEEP_MS");
  EXPECT_TRUE(wroteMeanwhile) << otherError;
  EXPECT_EQ("P01|AM\nP02|PM\nP03|AM\nP06|AM\nP09|AM\n",
            Rows("SELECT RecID,Session FROM CurrentDay ORDER BY DOSRecID"));
  EXPECT_TRUE(Logged("4 new absences found"));
}

// A helper that does not finish in time is told once, and the box waits with the shared
// database free: another workstation writes while the office reads it.
TEST_F(ProgressoV1, AHelperThatTimesOutIsToldWithTheDatabaseFree) {
  ASSERT_EQ(1, Doc().GetStudentData());
  std::vector<std::string> texts, refused;
  class Shown : public pv::IPrompter {
   public:
    explicit Shown(std::function<void(const std::string&)> box) : box_(std::move(box)) {}
    int MessageBox(const std::string& text, const std::string&, unsigned) override {
      box_(text);
      return IDOK;
    }
    bool ChooseFile(const std::string&, const std::string&, bool, std::string&) override {
      return false;
    }
    bool ChooseFolder(const std::string&, std::string&) override { return false; }
    int RunDialog(const std::string&, std::map<std::string, std::string>&) override {
      return IDCANCEL;
    }

   private:
    std::function<void(const std::string&)> box_;
  } shown([&](const std::string& text) {
    std::string error;
    if (!OtherWorkstationWrites("INSERT INTO CurrentDay (SchoolID, RecID, Session) VALUES (" +
                                    std::to_string(Doc().SchID + 1) + ", 'Q" +
                                    std::to_string(texts.size()) + "', 'AM')",
                                &error))
      refused.push_back(error);
    texts.push_back(text);
  });
  Doc().SetPrompter(&shown);
  Doc().m_nHelperWaitMs = 200;
  setenv("PV_FAKE_SLEEP_MS", "3000", 1);
  Doc().OnGetAbsentStudents();
  unsetenv("PV_FAKE_SLEEP_MS");
  Doc().SetPrompter(&Prompter());
  EXPECT_EQ(std::vector<std::string>{}, refused);
  size_t told = 0;
  for (const std::string& text : texts) told += text.find("timed out") != std::string::npos;
  EXPECT_EQ(1u, told);
  EXPECT_EQ("", Rows("SELECT RecID FROM CurrentDay WHERE SchoolID = " + std::to_string(Doc().SchID)));
}

TEST_F(ProgressoV1, AStaleMarksFileFindsNobodyAndSaysWhy) {
  ASSERT_EQ(1, Doc().GetStudentData());
  setenv("PV_FAKE_DATEGEN", "06/03/2024", 1);
  EXPECT_EQ(0, CProgresso(&Doc()).ReadAttendance(0));
  EXPECT_EQ("Cannot retrieve absences as attendance data is out of date",
            Prompter().Calls().empty() ? "" : Prompter().Calls().back().text);
  EXPECT_EQ("", Rows("SELECT RecID FROM CurrentDay"));
}

}  // namespace

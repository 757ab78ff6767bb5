// A school day from start to end through the real program: a small demo school (40
// pupils, 8 absent) of CMIS, on its own workstation folder, local database and service
// simulator; every run of the program logs in from a scripted answer, runs one menu
// command and closes, and the day log, the simulator's record and the database are
// checked after each step.
#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <map>

#include "tests/demo/SchoolDayRun.h"

namespace {

using namespace schoolday;

class SchoolDay : public SchoolDayRun {
 protected:
  void SetUp() override {
    SetUpWorkstation("");
    if (HasFatalFailure()) return;
    WriteCentral("InterfaceType=2\r\n");
    MakeDemoSchool(pupils, absent);
  }
  // The program with its own windows, logged in from its command line, as the demo's run
  // without a display works it.
  RunResult RunOwnWindows(int command, std::function<bool()> whileRunning = nullptr) {
    scriptedPrompts = false;
    RunResult r =
        Run("", command, "", std::move(whileRunning), {"/un:admin", "/pw:Secret1", "/sc:42"});
    scriptedPrompts = true;
    return r;
  }

  // The demo school's size.
  int pupils = 40, absent = 8;
};

// Every file under the workstation's folders, with its mode.
std::map<std::string, unsigned> Modes(const std::string& root) {
  std::map<std::string, unsigned> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    struct stat st {};
    if (lstat(e.path().c_str(), &st) == 0)
      out[e.path().string().substr(root.size())] = st.st_mode & 07777;
  }
  return out;
}

TEST_F(SchoolDay, FromLogInToTheNextDaysRollover) {
  // The school's shared settings as the school made them for its group of users: every
  // save keeps those modes.
  const std::string central = root.File("drives/s/Data/Parvisto/PVCentralSettings42.INI");
  ASSERT_EQ(0, chmod(central.c_str(), 0660));
  ASSERT_EQ(0, chmod(root.File("prog/PVLocalSettings.INI").c_str(), 0640));
  const auto before = Modes(root.Path());

  // Start-up and log-in: the first start of the day rolls over and imports the pupils.
  RunResult r = Run("", 0);
  std::string log = NewLog();
  ExpectClean(r, log, "start-up");
  EXPECT_EQ("40\n", Db("SELECT COUNT(*) FROM Temp2")) << log;
  EXPECT_EQ("1\n", Db("SELECT COUNT(*) FROM [Date]"));
  EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM CurrentDay"));
  EXPECT_EQ(1, Requests("CheckAdminUserPWHash"));

  // Get Absent Students: the eight absent pupils with a status each; the one without
  // contacts cannot be called, the blocked number is marked.
  r = Run("", ID_GET_ABSENT);
  log = NewLog();
  ExpectClean(r, log, "Get Absent Students");
  EXPECT_NE(std::string::npos, log.find("8 new absences found")) << log;
  // The status bar says where the day stands and what comes next.
  EXPECT_NE(std::string::npos,
            log.find("Today: 7 to call, 0 sent, 0 results back, 1 unable. 8 absent pupils "
                     "added. Next: press Send/Receive."))
      << log;
  EXPECT_EQ("8\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID = 42")) << Db(kCalls);
  EXPECT_EQ("1\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'UNABLE%'")) << Db(kCalls);
  EXPECT_EQ("1\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE 1 IN (Block1, Block2, Block3, "
                      "Block4, Block5)"))
      << Db("SELECT * FROM CurrentDay");
  const std::string ready = Db("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'Ready%'");
  EXPECT_EQ("7\n", ready) << Db(kCalls);
  EXPECT_EQ(8, Requests("getLastAbsent_cmis3803"));
  // Each pupil's last absence, a school day some weeks back, shows under "Last Called".
  EXPECT_EQ("8\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE LastAbsent LIKE '___ __/__/____'"))
      << Db("SELECT RecID, LastAbsent FROM CurrentDay");

  // Send/Receive: the ready rows go up in one batch and get their call identifiers. The
  // service holds the results back meanwhile, however long a busy machine takes.
  ASSERT_TRUE(sim->Set("result_delay", "-1"));
  r = Run("IDYES\n", ID_SEND_RECEIVE, Shot("demo_calllist_before.png"));
  log = NewLog();
  ExpectClean(r, log, "first Send/Receive");
  EXPECT_EQ(7, Calls(8)) << Db(kCalls);
  EXPECT_EQ(1, Calls(15)) << Db(kCalls);
  EXPECT_EQ("8\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE CallID > 0")) << Db(kCalls);
  EXPECT_EQ(1, Requests("AddCallNewSP"));
  EXPECT_EQ(1, Requests("AddCall2New"));
  EXPECT_NE(std::string::npos,
            log.find("Today: 0 to call, 7 sent, 0 results back, 1 unable. Next: "
                     "Send/Receive again soon for the results."))
      << log;

  // The service has the results now; Send/Receive again brings them.
  ASSERT_TRUE(sim->Set("result_delay", "0"));
  r = Run("", ID_SEND_RECEIVE, Shot("demo_calllist_after.png"));
  log = NewLog();
  ExpectClean(r, log, "second Send/Receive");
  const std::string calls = Db(kCalls);
  EXPECT_EQ(7, Calls(8)) << "nothing is sent twice\n" << calls;
  EXPECT_EQ(1, Calls(15)) << calls;
  EXPECT_NE(std::string::npos, calls.find("UNABLE to call")) << calls;
  for (const char* status : {"Aware", "Called, no response yet", "Left Message"})
    EXPECT_NE(std::string::npos, calls.find(status)) << status << "\n" << calls;
  for (const char* response : {"Acknowledged", "Txt reply", "Voice message"})
    EXPECT_NE(std::string::npos, calls.find(response)) << response << "\n" << calls;
  EXPECT_NE("", Db("SELECT TextMessage FROM CurrentDay WHERE Response1 LIKE 'Txt reply%'"));
  // Every call the parent answered, by voice, message or text, shows when.
  EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE (Response1 LIKE 'Acknowledged%' OR "
                      "Response1 LIKE 'Txt reply%' OR Response1 LIKE 'Voice message%') AND "
                      "(TimeResponse IS NULL OR TimeResponse NOT LIKE '__:__:__')"))
      << Db("SELECT RecID, Status, Response1, TimeResponse FROM CurrentDay");
  EXPECT_NE("0\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE TimeResponse LIKE '__:__:__'"));
  int recordings = 0;
  for (const auto& e :
       std::filesystem::directory_iterator(root.File("drives/s/Data/Parvisto/Audio")))
    recordings += e.path().extension() == ".wav";
  EXPECT_GE(recordings, 1) << log;
  const std::string back =
      Db("SELECT COUNT(*) FROM CurrentDay WHERE CallID > 0 AND Status NOT LIKE 'UNABLE%' AND "
         "Response1 IS NOT NULL AND Response1 NOT IN ('', 'none')");
  EXPECT_NE(std::string::npos,
            log.find("Today: 0 to call, 7 sent, " + back.substr(0, back.size() - 1) +
                     " results back, 1 unable."))
      << log;

  // One status change from the Contact details window: a called pupil's line opened as a
  // double-click opens it, a reason given on the Amend Report page, OK; the program asks
  // whether to write the mark back to CMIS, and writes it once.
  const std::string pupil = DbFirst(
      "SELECT RecID FROM CurrentDay WHERE SchoolID = 42 AND Status LIKE 'Aware%' ORDER BY RecID");
  ASSERT_NE("", pupil) << calls;
  const std::string callId = DbFirst("SELECT CallID FROM CurrentDay WHERE RecID = '" + pupil + "'");
  const std::string marksBefore =
      odbc.Dump("cmis.db", "SELECT COUNT(*) FROM ATTDETAIL WHERE StuId = '" + pupil + "'");
  openRow = pupil;
  // The mark of the morning only: the afternoon's question answered no.
  r = Run(AmendReportSteps("I") + "IDYES\nIDNO\n", 0);
  openRow.clear();
  log = NewLog();
  ExpectClean(r, log, "Contact details");
  EXPECT_NE(std::string::npos, r.errors.find("RunDialog: CMyPropertySheet1 -> shown")) << r.errors;
  EXPECT_EQ(std::string::npos, r.errors.find("(not taken)")) << r.errors;
  EXPECT_EQ("I",
            DbFirst("SELECT Response2 FROM CurrentDay WHERE RecID = '" + pupil + "'").substr(0, 1))
      << Db("SELECT * FROM CurrentDay WHERE RecID = '" + pupil + "'");
  EXPECT_EQ("1\n", Db("SELECT COUNT(*) FROM UpdateCall WHERE CallID = " + callId));
  EXPECT_NE(std::string::npos, log.find("Writing back mark- StudID: " + pupil)) << log;
  EXPECT_EQ("1\n", odbc.Dump("cmis.db", "SELECT COUNT(*) FROM ATTDETAIL WHERE StuId = '" + pupil +
                                            "' AND DAttr = 'I'"))
      << marksBefore
      << odbc.Dump("cmis.db", "SELECT * FROM ATTDETAIL WHERE StuId = '" + pupil + "'");

  // The amended report reaches the service on the next Send/Receive.
  r = Run("", ID_SEND_RECEIVE);
  log = NewLog();
  ExpectAmendedReportSent(r, log, callId);

  // The activity report, printed to a PDF file.
  const std::string pdf = root.File("activity.pdf");
  r = Run("IDOK File=" + pdf + ";FromPage=1;ToPage=65535\nIDOK\n", ID_FILE_PRINT);
  log = NewLog();
  ExpectClean(r, log, "print");
  // The office is told where the report went, and so is the day log.
  EXPECT_NE(std::string::npos, r.errors.find("The report was printed to the file:")) << r.errors;
  EXPECT_NE(std::string::npos, log.find("The report was printed to " + pdf)) << log;
  ASSERT_TRUE(std::filesystem::exists(pdf)) << r.errors << log;
  const std::string text = root.File("activity.txt");
  ASSERT_EQ(0, std::system(("pdftotext -layout " + pdf + " " + text).c_str()));
  const std::string report = ReadAll(text);
  EXPECT_NE(std::string::npos, report.find("Parvisto Activity Report")) << report;
  // The last column and the page number are on the page.
  for (const char* edge : {"Page 1", "Date expected", "No date provided"})
    EXPECT_NE(std::string::npos, report.find(edge)) << edge << "\n" << report;
  for (const char* status : {"Aware", "Left Message", "UNABLE"})
    EXPECT_NE(std::string::npos, report.find(status)) << status << "\n" << report;
  const std::string surnames = Db("SELECT Surname FROM CurrentDay ORDER BY Surname");
  std::istringstream names(surnames);
  for (std::string name; std::getline(names, name);)
    EXPECT_NE(std::string::npos, report.find(name)) << name << "\n" << report;

  // The Report Wizard's absent report of today: the day's rows as the service has them.
  const std::string today = DayText();
  ASSERT_TRUE(sim->ClearRequests());
  r =
      Run("IDOK Report=Absent Report;NumberIndex=0;Group=All pupils;GroupValue=;NameText=;"
          "StartDate=" +
              today + ";EndDate=" + today + ";Finished=1\n",
          ID_REPORT_WIZARD);
  log = NewLog();
  ExpectClean(r, log, "Report Wizard");
  int reports = 0;
  for (const auto& request : sim->Requests())
    reports += request.Form("start") == Today() && request.Form("end") == Today();
  EXPECT_EQ(1, reports) << "one request for today's absent report";
  EXPECT_EQ("8\n", Db("SELECT COUNT(*) FROM ReportWizard WHERE SchoolID = 42")) << r.errors << log;
  EXPECT_NE("", Db("SELECT Surname FROM ReportWizard WHERE Status LIKE 'Aware%'"));

  // Force New Day ends the program; the next start is the first of a day and rolls the
  // call list over into the previous day.
  r = Run("IDYES\nIDOK\n", ID_FORCE_NEW_DAY);
  log = NewLog();
  EXPECT_TRUE(r.exited) << r.errors;
  EXPECT_NE(std::string::npos, log.find("Program closing down")) << log;
  EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM [Date]"));
  r = Run("", 0);
  log = NewLog();
  ExpectClean(r, log, "next start");
  EXPECT_EQ("1\n", Db("SELECT COUNT(*) FROM [Date]"));
  EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID = 42")) << Db(kCalls);
  EXPECT_EQ("8\n", Db("SELECT COUNT(*) FROM PreviousDay WHERE SchoolID = 42"));
  EXPECT_EQ("40\n", Db("SELECT COUNT(*) FROM Temp2"));
  // The empty list says why: the day's pupils were called, and where their calls are.
  EXPECT_NE(std::string::npos,
            log.find("Today: 0 to call. Next: see the Report Wizard for the 8 pupils sent "
                     "earlier today."))
      << log;
  // Get Absent Students on that same date lists nobody again, and says where they are.
  r = Run("IDOK\n", ID_GET_ABSENT);
  log = NewLog();
  ExpectClean(r, log, "Get Absent Students after Force New Day");
  EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID = 42")) << Db(kCalls);
  EXPECT_NE(std::string::npos,
            r.errors.find("No new absent pupils found\n\n8 pupils were sent to the service "
                          "earlier today, before the day was started again (Force New Day)"))
      << r.errors;
  EXPECT_NE(std::string::npos, r.errors.find("are in the Report Wizard.")) << r.errors;

  // What the program wrote over the day, and its mode: nothing any user of the machine may
  // read, the group's where the school's workstations share it; files that were there keep
  // their modes.
  std::ostringstream listing;
  int written = 0, wavs = 0;
  for (const auto& [name, mode] : Modes(root.Path())) {
    const auto old = before.find(name);
    if (old != before.end()) {
      EXPECT_EQ(old->second, mode) << name;
      continue;
    }
    if (name.rfind("/answers.txt", 0) == 0 || name.rfind("/stderr.txt", 0) == 0 ||
        name.rfind("/activity.txt", 0) == 0)
      continue;  // the test's own
    ++written;
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", mode);
    listing << octal << " " << name << "\n";
    EXPECT_EQ(0u, mode & 0007) << name;
    if (name.size() > 4 && name.substr(name.size() - 4) == ".wav") {
      ++wavs;
      EXPECT_EQ(0660u, mode) << name;
    }
  }
  EXPECT_GE(wavs, 1);
  EXPECT_GE(written, 3);
  std::cout << "Files the program wrote:\n" << listing.str();
}

// "Text Messages In" on at start-up: the list opens at every start, on a day with texts
// and on one without, and brings the school's dedicated number, which a reply from the call
// list goes from. A start whose requests fail says so in the log and opens the list all
// the same.
TEST_F(SchoolDay, TextMessagesInOpensAtEveryStart) {
  // The first of a key wins.
  const std::string ini = ReadAll(root.File("prog/PVLocalSettings.INI"));
  std::ofstream(root.File("prog/PVLocalSettings.INI"))
      << "[SETTINGS]\r\nShowSMSDlg=0\r\n" << ini.substr(ini.find("\r\n") + 2);
  ASSERT_TRUE(sim->AddMessage("longnumber", {{"Longnumber", "447700900555"}}));
  struct Case {
    const char* name;
    bool text;     // a parent's text came in
    bool failing;  // the service refuses the start-up's requests
  };
  const Case cases[] = {
      {"a start without texts", false, false},
      {"a start whose request for the number fails", false, true},
      {"a start with a text", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.text) {
      ASSERT_TRUE(sim->AddMessage("textin", {{"MobileNo", "447700900123"},
                                             {"FirstName", "Ann"},
                                             {"LastName", "Parent"},
                                             {"Reply", "She is ill"},
                                             {"DateIn", Today() + "T08:05:09"},
                                             {"StudentID", "1"},
                                             {"ID", "77"},
                                             {"DestNo", "1"}}));
    }
    if (c.failing) {
      ASSERT_TRUE(sim->SetFailure("status", 500, 0, "CheckForLongnumber"));
    }
    const int asked = Requests("CheckForLongnumber");
    // The office sees the list on the screen and closes it; a failed request's message is
    // answered.
    const RunResult r = Run(c.failing ? "WINDOW\nIDOK\n" : "WINDOW\n", 0);
    const std::string log = NewLog();
    ExpectClean(r, log, c.name);
    EXPECT_NE(std::string::npos, r.errors.find("prompt RunDialog: CUnallolcatedSMSDlg -> shown"))
        << r.errors;
    EXPECT_EQ(asked + 1, Requests("CheckForLongnumber"));
    EXPECT_EQ(!c.failing, log.find("Longnumber: 07700900555") != std::string::npos) << log;
    EXPECT_EQ(c.text, log.find("1 Ann Parent She is ill 77 1") != std::string::npos) << log;
    EXPECT_EQ(c.failing,
              log.find("Failed to get the school's dedicated number at start-up") !=
                  std::string::npos)
        << log;
    EXPECT_EQ(std::string::npos, log.find("No text messages in since")) << log;
    ASSERT_TRUE(sim->ClearFailure());
  }
}

// The output of a shell command.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// The windows of the display from the bottom to the top, as the window manager stacks
// them: id, whether it is a dialog, and its title.
struct StackedWindow {
  std::string id;
  bool dialog = false;
  std::string title;
};
std::vector<StackedWindow> Stacking() {
  std::vector<StackedWindow> windows;
  std::istringstream ids(Output("xprop -root _NET_CLIENT_LIST_STACKING"));
  std::string word;
  while (ids >> word) {
    if (word.compare(0, 2, "0x") != 0) continue;
    if (word.back() == ',') word.pop_back();
    StackedWindow w;
    w.id = word;
    const std::string props =
        Output("xprop -id " + word + " _NET_WM_WINDOW_TYPE _NET_WM_NAME 2>/dev/null");
    w.dialog = props.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos;
    const std::string name = "_NET_WM_NAME(UTF8_STRING) = \"";
    const size_t quote = props.find(name);
    if (quote != std::string::npos) {
      const size_t start = quote + name.size();
      w.title = props.substr(start, props.find('"', start) - start);
    }
    windows.push_back(w);
  }
  return windows;
}

// A window manager on the test's display, so that windows stack as on a desktop.
class WindowManager {
 public:
  WindowManager() {
    pid_ = fork();
    if (pid_ == 0) {
      if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!Running() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~WindowManager() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  static bool Running() {
    return Output("wmctrl -m 2>/dev/null").find("Name:") != std::string::npos;
  }

 private:
  pid_t pid_ = -1;
};

// With a window manager, every question and message of Get Absent Students and
// Send/Receive is on top of the program's windows, above the please-wait window, and
// answering it with the keyboard goes on with the command.
TEST_F(SchoolDay, PromptsOfGetAbsentAndSendReceiveAreOnTop) {
  WindowManager manager;
  ASSERT_TRUE(WindowManager::Running())
      << "openbox and wmctrl are needed (scripts/install-deps.sh)";
  RunResult r = Run("", ID_GET_ABSENT);
  NewLog();
  ASSERT_EQ("7\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'Ready%'"));

  // Each prompt as it came: the windows stacked then, and whether it was the top one.
  struct Seen {
    std::string stacking;
    bool onTop = false;
  };
  auto answerPrompts = [](std::vector<Seen>& seen) {
    std::string waiting;  // the prompt seen, answered once it stayed up a moment
    auto since = std::chrono::steady_clock::now();
    return [&seen, waiting, since]() mutable {
      const std::vector<StackedWindow> windows = Stacking();
      std::string prompt;
      for (const StackedWindow& w : windows)
        if (w.dialog && w.title != "Please Wait") prompt = w.id;
      if (prompt.empty()) {
        waiting.clear();
        return false;
      }
      if (prompt != waiting) {
        waiting = prompt;
        since = std::chrono::steady_clock::now();
        return false;
      }
      if (std::chrono::steady_clock::now() - since < std::chrono::milliseconds(400)) return false;
      Seen s;
      for (const StackedWindow& w : windows) s.stacking += w.id + " \"" + w.title + "\" ";
      s.onTop = windows.back().id == prompt;
      seen.push_back(s);
      Output("xdotool windowactivate --sync " + prompt + " key Return 2>/dev/null");
      waiting.clear();
      return false;
    };
  };

  std::vector<Seen> seen;
  r = RunOwnWindows(ID_GET_ABSENT, answerPrompts(seen));
  std::string log = NewLog();
  ExpectClean(r, log, "Get Absent Students, own windows");
  ASSERT_EQ(1u, seen.size()) << "No new absent pupils found\n" << log;
  EXPECT_TRUE(seen[0].onTop) << seen[0].stacking;

  seen.clear();
  r = RunOwnWindows(ID_SEND_RECEIVE, answerPrompts(seen));
  log = NewLog();
  ExpectClean(r, log, "Send/Receive, own windows");
  ASSERT_EQ(1u, seen.size()) << "Send 7 new call(s)\n" << log;
  EXPECT_TRUE(seen[0].onTop) << seen[0].stacking;
  EXPECT_EQ(7, Calls(8)) << "the question was answered Yes\n" << log;
}

// The service stops while Send/Receive uploads the calls: the program says so, keeps
// every row, and the next Send/Receive against the service sends them all once.
TEST_F(SchoolDay, ServiceStoppedDuringSendReceiveLosesNothing) {
  RunResult r = Run("", ID_GET_ABSENT);
  NewLog();
  ASSERT_EQ("7\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'Ready%'"));
  const std::string before = Db("SELECT RecID, Surname, DayPhone, Phone2 FROM CurrentDay");

  // The stall outlasts any delay in seeing the log line, so the service stops mid-upload.
  ASSERT_TRUE(sim->SetFailure("slow", 500, 60000, "AddCall"));
  bool stopped = false;
  r = Run("IDYES\nIDOK\nIDOK\nIDOK\nIDOK\n", ID_SEND_RECEIVE, "", [&] {
    if (!stopped && Log().find("to Parvisto call") != std::string::npos) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      sim->Stop();
      stopped = true;
    }
    return false;
  });
  std::string log = NewLog();
  EXPECT_TRUE(stopped) << log;
  EXPECT_TRUE(r.exited) << r.errors << log;
  // One box says it, and what to press; the connection test's finding, with what its
  // number means, is in the day log.
  const std::string box =
      "prompt MessageBox: Send/Receive did not finish: Parvisto cannot reach the Parvisto service";
  EXPECT_NE(std::string::npos, r.errors.find(box)) << r.errors;
  EXPECT_EQ(r.errors.find(box), r.errors.rfind("prompt MessageBox: ")) << r.errors;
  EXPECT_EQ(std::string::npos, r.errors.find("prompt MessageBox: The following server"))
      << r.errors;
  EXPECT_NE(std::string::npos, log.find("12029\n\nThis computer could not connect")) << log;
  EXPECT_EQ(before, Db("SELECT RecID, Surname, DayPhone, Phone2 FROM CurrentDay"));
  EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE CallID > 0"));

  // The service is back (on another port, as after a restart).
  sim = NewSimulator();
  ASSERT_TRUE(sim);
  WriteCentral();
  r = Run("IDYES\n", ID_SEND_RECEIVE);
  log = NewLog();
  ExpectClean(r, log, "Send/Receive after the service came back");
  EXPECT_EQ(std::string::npos, r.errors.find("Errors occured")) << r.errors;
  EXPECT_EQ(7, Calls(8)) << Db(kCalls);
  EXPECT_EQ(1, Calls(15)) << Db(kCalls);
  EXPECT_EQ("8\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE CallID > 0"));
}

// The line drops after the first batch of calls went up: the same window, once the
// service is back, sends every call that is not with it on the next press, with one
// question and nothing else said, and no call reaches the service twice.
class DroppedLineDay : public SchoolDay {
 protected:
  DroppedLineDay() { absent = 50, pupils = 120; }
};

TEST_F(DroppedLineDay, TheNextPressOfTheSameWindowSendsEveryCallLeft) {
  // A service that keeps the calls it took in across its restart, on the same ports.
  SimProcess::Options keep;
  keep.callsFile = root.File("calls.txt");
  sim = NewSimulator(root.File("www"), &keep);
  ASSERT_TRUE(sim);
  keep.port = sim->Port();
  keep.plainPort = sim->PlainPort();
  WriteCentral("InterfaceType=2\r\nTimeout=5\r\n");
  RunResult r = Run("", ID_GET_ABSENT);
  NewLog();
  const int ready =
      std::atoi(DbFirst("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'Ready%'").c_str());
  ASSERT_LT(20, ready);

  ASSERT_TRUE(sim->SetFailure("slow", 0, 1500, "AddCallNewSP"));
  commandList = std::to_string(ID_SEND_RECEIVE) + "," + std::to_string(ID_SEND_RECEIVE);
  betweenCommands = root.File("line-back");
  bool stopped = false, back = false;
  size_t firstPressErrors = 0;
  std::string firstPressLog;
  std::string answers;
  for (int i = 0; i < 12; ++i) answers += "IDYES\n";
  r = Run(answers, 0, "", [&] {
    const std::string log = Log();
    if (!stopped && log.find("Calls added ok") != std::string::npos) {
      sim->Stop();
      stopped = true;
    }
    if (stopped && !back && log.find("Start-up command 32772 done") != std::string::npos) {
      firstPressLog = NewLog();
      sim = NewSimulator(root.File("www"), &keep);
      back = sim != nullptr;
      firstPressErrors = ReadAll(root.File("stderr.txt")).size();
      std::ofstream(betweenCommands) << "back";
    }
    return false;
  });
  commandList.clear();
  betweenCommands.clear();
  const std::string log = NewLog();
  ASSERT_TRUE(stopped && back) << firstPressLog << log;
  ExpectClean(r, firstPressLog + log, "two presses");
  std::cout << "The day log of the press that met the dropped line:\n"
            << firstPressLog << "\nThe day log of the next press:\n"
            << log << std::endl;
  EXPECT_NE(std::string::npos, r.errors.find("Send/Receive did not finish")) << r.errors;
  // The prompts of the second press, as the scripted answers wrote them.
  std::vector<std::string> second;
  const std::string rest = r.errors.substr(std::min(firstPressErrors, r.errors.size()));
  for (size_t at = rest.find("prompt MessageBox: "); at != std::string::npos;
       at = rest.find("prompt MessageBox: ", at + 1))
    second.push_back(rest.substr(at + 19, rest.find(" -> ", at) - at - 19));
  ASSERT_EQ(1u, second.size()) << rest;
  EXPECT_EQ(0u, second[0].rfind("Send ", 0)) << second[0];
  EXPECT_EQ(ready, Calls(8)) << Db(kCalls);
  EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'Ready%' AND CallID = 0"));
}

// The service answers in another valid form (dates with dashes, pretty-printed records,
// UTF-16 bodies): the same CMIS day comes out of it.
TEST_F(SchoolDay, AServiceAnsweringInAnotherFormGivesTheSameDay) {
  ASSERT_TRUE(sim->Set("reply_shape", "dashes,pretty,utf16"));
  RunResult r = Run("", 0);
  ExpectClean(r, NewLog(), "start-up");
  auto dashed = [](std::string date) {
    for (char& c : date)
      if (c == '/') c = '-';
    return date;
  };
  // Every pupil was last absent yesterday; every other one is expected back in two days.
  std::istringstream ids(Db("SELECT RecID FROM Temp2 ORDER BY RecID"));
  int i = 0;
  for (std::string id; std::getline(ids, id); ++i)
    ASSERT_TRUE(sim->AddAbsent(id, DayText(-1), DayText(i % 2 == 0 ? 2 : 0)));

  r = Run("", ID_GET_ABSENT);
  std::string log = NewLog();
  ExpectClean(r, log, "Get Absent Students");
  EXPECT_EQ("8\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID = 42")) << Db(kCalls);
  EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE LastAbsent NOT LIKE '%" +
                      dashed(DayText(-1)) + "'"))
      << Db("SELECT RecID, LastAbsent FROM CurrentDay");
  const std::string away =
      Db("SELECT COUNT(*) FROM CurrentDay WHERE Status = 'Not expected today' AND "
         "DateExpected = '" +
         dashed(DayText(2)) + "'");
  EXPECT_NE("0\n", away) << Db("SELECT RecID, Status, DateExpected FROM CurrentDay");
  const int ready = std::stoi(Db("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'Ready%'"));
  EXPECT_GT(ready, 0) << Db(kCalls);

  // Send/Receive: the pretty-printed UTF-16 identifiers reach the rows, once each.
  r = Run("IDYES\n", ID_SEND_RECEIVE);
  log = NewLog();
  ExpectClean(r, log, "first Send/Receive");
  EXPECT_EQ(ready, Calls(8)) << Db(kCalls);
  EXPECT_EQ(std::to_string(ready) + "\n",
            Db("SELECT COUNT(*) FROM CurrentDay WHERE CallID > 0 AND Status <> 'Not expected "
               "today' AND Status NOT LIKE 'UNABLE%'"))
      << Db(kCalls) << log;

  // The results of the calls come back in the same form.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  r = Run("", ID_SEND_RECEIVE);
  log = NewLog();
  ExpectClean(r, log, "second Send/Receive");
  EXPECT_EQ(ready, Calls(8)) << "nothing is sent twice";
  const std::string calls = Db(kCalls);
  EXPECT_NE(std::string::npos, calls.find("Aware")) << calls << log;
  EXPECT_EQ(std::string::npos, log.find("could not be read")) << log;
}

// The service's results come back broken, or hostile (entities of their own): nothing of
// them is written, and the office is told once, in words, with what to do, however many
// downloads the run makes; the next press, with a sound reply, stores them.
TEST_F(SchoolDay, ResultsThatCannotBeReadAreToldOnceAndChangeNothing) {
  RunResult r = Run("", ID_GET_ABSENT);
  ExpectClean(r, NewLog(), "Get Absent Students");
  r = Run("IDYES\n", ID_SEND_RECEIVE);
  ExpectClean(r, NewLog(), "Send/Receive of the calls");
  // Results a second after each call.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const char* const kTold = "The call results that the Parvisto service sent back could not be read";
  struct Case {
    const char* name;
    std::function<bool()> spoil;
  };
  const Case cases[] = {
      {"broken", [&] { return sim->SetFailure("badxml", 0, 0, "GetResp", 0); }},
      {"hostile",
       [&] {
         return sim->SetReply("GetResp",
                              "<?xml version=\"1.0\"?><!DOCTYPE xml [<!ENTITY e SYSTEM "
                              "\"file:///etc/passwd\">]><xml><Call><call_ID>&e;</call_ID>"
                              "<action1>2</action1></Call></xml>");
       }},
  };
  // What the results write: the called rows' outcomes (a row that cannot be called is
  // given its reason again by each start's validation, whatever the service says).
  const std::string kOutcomes =
      "SELECT RecID, Status, Response1, TimeResponse, TextMessage FROM CurrentDay WHERE CallID > "
      "0 AND Status NOT LIKE 'UNABLE%' ORDER BY RecID";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = Db(kOutcomes);
    ASSERT_TRUE(c.spoil());
    r = Run("IDOK\n", ID_SEND_RECEIVE);
    ASSERT_TRUE(sim->ClearFailure());
    ASSERT_TRUE(sim->ClearReply("GetResp"));
    const std::string log = NewLog();
    EXPECT_TRUE(r.exited) << r.errors << log;
    size_t told = 0;
    for (size_t at = r.errors.find(kTold); at != std::string::npos;
         at = r.errors.find(kTold, at + 1))
      ++told;
    EXPECT_EQ(1u, told) << r.errors;
    EXPECT_NE(std::string::npos, r.errors.find("press Send/Receive again")) << r.errors;
    EXPECT_NE(std::string::npos, log.find("GetResponsesXML: the reply could not be read")) << log;
    EXPECT_EQ(before, Db(kOutcomes)) << log;
  }
  r = Run("", ID_SEND_RECEIVE);
  const std::string log = NewLog();
  ExpectClean(r, log, "Send/Receive with the service sound again");
  EXPECT_EQ(std::string::npos, r.errors.find(kTold)) << r.errors;
  EXPECT_NE(std::string::npos, Db(kCalls).find("Aware")) << Db(kCalls) << log;
}

// A Send/Receive killed half way leaves its upload lock. The next start clears the lock,
// and the pupils without usable contacts are back at once to the UNABLE status they had
// (so the list says why, and the next Send/Receive reports them), not left "Obtaining
// parent details" for the rest of that run.
TEST_F(SchoolDay, AStartAfterAKilledSendGivesTheUnableRowsBack) {
  RunResult r = Run("", ID_GET_ABSENT);
  ExpectClean(r, NewLog(), "Get Absent Students");
  const char* unableRows =
      "SELECT RecID, Status FROM CurrentDay WHERE Status LIKE 'UNABLE%' ORDER BY RecID";
  const std::string unable = Db(unableRows);
  ASSERT_NE("", unable) << Db(kCalls);

  killAt = "before-post";
  r = Run("IDYES\nIDOK\nIDOK\nIDOK\n", ID_SEND_RECEIVE);
  EXPECT_FALSE(r.exited) << r.errors;
  NewLog();
  killAt.clear();
  ASSERT_EQ("1\n", Db("SELECT COUNT(*) FROM DbBusy WHERE Busy <> 0")) << "the lock is left";

  r = Run("", 0);
  const std::string log = NewLog();
  ExpectClean(r, log, "the start after the kill");
  EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM DbBusy WHERE Busy <> 0"));
  EXPECT_EQ(unable, Db(unableRows)) << log;
  EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'Obtaining%'"));
}

// The program killed at a point of Send/Receive, as a power cut or kill -9 stops it, then
// started again for a Send/Receive: every call is with the service exactly once and no
// row is lost. Big enough for two batches of new calls. A kill after a batch was marked
// as being sent and before the service has it leaves calls that the restart cannot tell
// from a request still in flight: they are held, said, and sent by the press after the
// hold. The hold is shortened to its floor, two of the shortest time-outs the program
// takes (10 s).
struct KillPoint {
  const char* point;
  int held;  // calls of the killed batch that the press after the restart holds
};
void PrintTo(const KillPoint& p, std::ostream* out) {
  *out << p.point << ", " << p.held << " held";
}

class KilledSendReceive : public SchoolDay, public ::testing::WithParamInterface<KillPoint> {
 protected:
  KilledSendReceive() {
    pupils = 80;
    absent = 30;
  }
  static constexpr int kTimeoutSec = 10;
  static constexpr int kHoldSec = 2 * kTimeoutSec;
};

TEST_P(KilledSendReceive, EveryCallReachesTheServiceOnce) {
  const std::string point = GetParam().point;
  const int held = GetParam().held;
  WriteCentral("InterfaceType=2\r\nTimeout=" + std::to_string(kTimeoutSec) +
               "\r\nUnansweredHold=1\r\n");
  RunResult r = Run("", ID_GET_ABSENT);
  ExpectClean(r, NewLog(), "Get Absent Students");
  const std::string rows = Db("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID = 42");
  const int ready = std::stoi(Db("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'Ready%'"));
  ASSERT_GT(ready, 20) << "two batches";
  if (point == "during-results") {
    // The results are held back until the calls are up, then they are there.
    ASSERT_TRUE(sim->Set("result_delay", "-1"));
    r = Run("IDYES\n", ID_SEND_RECEIVE);
    ExpectClean(r, NewLog(), "Send/Receive before the results");
    ASSERT_TRUE(sim->Set("result_delay", "0"));
  }

  killAt = point;
  r = Run("IDYES\nIDOK\nIDOK\nIDOK\n", ID_SEND_RECEIVE);
  std::string log = NewLog();
  EXPECT_FALSE(r.exited) << "not killed at " << point << "\n" << r.errors << log;
  EXPECT_EQ(std::string::npos, log.find("Program closing down")) << log;
  const int idsBefore = std::stoi(Db("SELECT COUNT(*) FROM CurrentDay WHERE CallID > 0"));
  const size_t atServiceBefore = sim->Calls().size();

  killAt.clear();
  const auto restarted = std::chrono::steady_clock::now();
  // The hold is said before the new calls are offered, and again before the other call
  // records go up.
  r = Run(held > 0 ? "IDOK\nIDYES\nIDOK\n" : "IDYES\n", ID_SEND_RECEIVE);
  log = NewLog();
  ExpectClean(r, log, "Send/Receive after the restart");
  EXPECT_EQ(std::string::npos, r.errors.find("Errors occured")) << r.errors << log;
  const std::string heldSaid =
      std::to_string(held) + " call(s) went to Parvisto but no answer came in time";
  if (held > 0) {
    EXPECT_NE(std::string::npos, r.errors.find(heldSaid)) << r.errors << log;
    EXPECT_EQ(ready - held, Calls(8)) << Db(kCalls) << log;
    EXPECT_EQ(std::to_string(held) + "\n", Db("SELECT COUNT(*) FROM CallsBeingSent"));
    // The hold counts from the restart's start; a second more for the shared folder's
    // clock, which keeps whole seconds.
    std::this_thread::sleep_until(restarted + std::chrono::seconds(kHoldSec + 2));
    r = Run("IDYES\n", ID_SEND_RECEIVE);
    log = NewLog();
    ExpectClean(r, log, "Send/Receive after the hold");
    EXPECT_NE(std::string::npos,
              log.find(std::to_string(held) + " call(s) not received by Parvisto will be sent"))
        << log;
  }
  EXPECT_EQ(std::string::npos, r.errors.find("no answer came in time")) << r.errors << log;
  EXPECT_EQ(ready, Calls(8)) << Db(kCalls) << log;  // and each was received once
  // The rows that will not be called went up as other call records, each once too.
  const int others = Calls(15);
  EXPECT_EQ(rows, Db("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID = 42"));
  EXPECT_EQ(std::to_string(ready + others) + "\n",
            Db("SELECT COUNT(*) FROM CurrentDay WHERE CallID > 0"))
      << Db(kCalls);
  EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE CallID = 0 AND (Status LIKE "
                      "'Ready%' OR Status LIKE 'Unabl%' OR Status LIKE 'Cance%')"))
      << Db(kCalls);
  EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM CallsBeingSent"));
  int receipts = 0, most = 0;
  for (const auto& call : sim->Calls()) {
    receipts += call.receipts;
    most = std::max(most, call.receipts);
  }
  std::printf(
      "receipts | %-15s | rows %s | to send %d | at the service when killed %zu, rows "
      "with ids %d | held %d | calls at the end %zu, receipts %d, most of one call %d\n",
      point.c_str(), rows.substr(0, rows.size() - 1).c_str(), ready + others, atServiceBefore,
      idsBefore, held, sim->Calls().size(), receipts, most);
  if (point == "during-results") {
    EXPECT_NE(std::string::npos, log.find("GetResponsesXML")) << log;
    EXPECT_NE("0\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE Response1 <> 'None'")) << Db(kCalls);
  }
}

INSTANTIATE_TEST_SUITE_P(Points, KilledSendReceive,
                         ::testing::Values(KillPoint{"before-post", 20}, KillPoint{"after-post", 0},
                                           KillPoint{"between-batches", 0},
                                           KillPoint{"during-results", 0}),
                         [](const ::testing::TestParamInfo<KillPoint>& point) {
                           std::string name = point.param.point;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// The shared database that cannot be changed, as the office meets it: a file this
// workstation may only read (opened read-only, as a file without write permission opens,
// which also binds the superuser, whom file modes do not stop), or a file another
// workstation holds in the middle of a change (an open write transaction of another
// connection), waited for a fifth of a second.
class UnwritableDatabase {
 public:
  UnwritableDatabase(OdbcTestEnv& odbc, bool readOnly) : odbc_(odbc) {
    const std::string file = odbc.File("PV_DATA_P.db");
    if (readOnly) {
      ok_ = Source("file:" + file + "?mode=ro", "5000");
      return;
    }
    ok_ = Source(file, "200") && sqlite3_open(file.c_str(), &other_) == SQLITE_OK &&
          sqlite3_exec(other_, "BEGIN IMMEDIATE; UPDATE [DbBusy] SET [Busy] = [Busy];", nullptr,
                       nullptr, nullptr) == SQLITE_OK;
  }
  ~UnwritableDatabase() {
    if (other_) {
      sqlite3_exec(other_, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(other_);
    }
    Source(odbc_.File("PV_DATA_P.db"), "5000");
  }
  UnwritableDatabase(const UnwritableDatabase&) = delete;
  UnwritableDatabase& operator=(const UnwritableDatabase&) = delete;
  bool Ok() const { return ok_; }

 private:
  static bool Source(const std::string& database, const std::string& timeout) {
    return OdbcInstaller::WriteDataSourceEntries(
        "PV_DATA_P", OdbcInstaller::kDriverName,
        {{"Database", database}, {"Timeout", timeout}, {"NoCreat", "1"}}, nullptr);
  }
  OdbcTestEnv& odbc_;
  sqlite3* other_ = nullptr;
  bool ok_ = false;
};

// Get Absent Students and Send/Receive on a database that cannot be changed: the office
// is told what is wrong with the database and what to do, never an internet problem, and
// no row changes.
TEST_F(SchoolDay, AnUnwritableDatabaseIsSaidAsSuch) {
  struct Case {
    const char* name;
    bool readOnly;
    int command;
    const char* said;   // what the message says is wrong
    const char* cause;  // the driver's word for it in the log
  };
  const Case cases[] = {
      {"read-only, Get Absent Students", true, ID_GET_ABSENT, "can only be read", "readonly"},
      {"in use, Get Absent Students", false, ID_GET_ABSENT, "another workstation", "locked"},
      {"read-only, Send/Receive", true, ID_SEND_RECEIVE, "can only be read", "readonly"},
      {"in use, Send/Receive", false, ID_SEND_RECEIVE, "another workstation", "locked"},
  };
  RunResult r = Run("", 0);
  ExpectClean(r, NewLog(), "start-up");
  for (const Case& c : cases) {
    if (c.command == ID_SEND_RECEIVE &&
        Db("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'Ready%'") == "0\n") {
      r = Run("", ID_GET_ABSENT);
      ExpectClean(r, NewLog(), "Get Absent Students");
      ASSERT_EQ("7\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'Ready%'"));
    }
    const std::string before = Db("SELECT * FROM CurrentDay ORDER BY RecID");
    const std::string answers = "IDYES\nIDOK\nIDOK\nIDOK\nIDOK\nIDOK\n";
    std::string log;
    if (c.readOnly) {
      UnwritableDatabase fault(odbc, true);
      ASSERT_TRUE(fault.Ok()) << c.name;
      r = Run(answers, c.command);
      log = NewLog();
    } else {
      // Another workstation's change begins once this one has started (a start waits for
      // such a change, in words, before it changes anything itself): the command meets it.
      std::unique_ptr<UnwritableDatabase> fault;
      const size_t seen = Log().size();
      const std::string started =
          "Start-up command " + std::to_string(ID_REFRESH_SCREEN) + " done";
      commandList = std::to_string(ID_REFRESH_SCREEN) + "," + std::to_string(c.command);
      betweenCommands = root.File("held");
      std::filesystem::remove(betweenCommands);
      r = Run(answers, 0, "", [&] {
        if (!fault && Log().find(started, seen) != std::string::npos) {
          fault = std::make_unique<UnwritableDatabase>(odbc, false);
          std::ofstream(betweenCommands) << "held";
        }
        return false;
      });
      commandList.clear();
      betweenCommands.clear();
      log = NewLog();
      ASSERT_TRUE(fault && fault->Ok()) << c.name << "\n" << log;
    }
    EXPECT_TRUE(r.exited) << c.name << "\n" << r.errors << log;
    EXPECT_NE(std::string::npos, r.errors.find("Parvisto could not save to its database"))
        << c.name << "\n"
        << r.errors << log;
    EXPECT_NE(std::string::npos, r.errors.find(c.said)) << c.name << "\n" << r.errors;
    EXPECT_NE(std::string::npos, r.errors.find("PV_DATA_P.db")) << c.name << "\n" << r.errors;
    for (const char* internet : {"12152", "internet connection"})
      EXPECT_EQ(std::string::npos, r.errors.find(internet)) << c.name << "\n" << r.errors;
    EXPECT_NE(std::string::npos, log.find("the database could not be changed: ")) << c.name << log;
    EXPECT_NE(std::string::npos, log.find(c.cause)) << c.name << log;
    EXPECT_EQ(before, Db("SELECT * FROM CurrentDay ORDER BY RecID")) << c.name;
  }
  // Once the database can be changed again, the calls go as usual.
  r = Run("IDYES\n", ID_SEND_RECEIVE);
  ExpectClean(r, NewLog(), "Send/Receive afterwards");
  EXPECT_EQ(7, Calls(8)) << Db(kCalls);
}

}  // namespace

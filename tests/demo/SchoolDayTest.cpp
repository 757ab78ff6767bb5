// A school day from start to end through the real program: a small demo school (40
// pupils, 8 absent) of CMIS, on its own workstation folder, local database and service
// simulator; every run of the program logs in from a scripted answer, runs one menu
// command and closes, and the day log, the simulator's record and the database are
// checked after each step.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "core/MainFrameModel.h"
#include "tests/platform/TempFolder.h"
#include "tests/platform_db/OdbcTestEnv.h"
#include "testing/servicesim/SimProcess.h"

namespace {

using pv::testing::SimProcess;

const char* const kLogIn = "IDOK SchoolID=42;Password=Secret1\n";

std::string ReadAll(const std::string& path) { return TempFolder::Read(path); }

struct RunResult {
  bool exited = false;  // false: stopped after the time limit
  int code = -1;
  std::string errors;  // the program's error stream: every prompt it showed
};

class SchoolDay : public ::testing::Test {
 protected:
  void SetUp() override {
    SimProcess::ExportCaFile();
    sim = NewSimulator();
    ASSERT_TRUE(sim);
    for (const char* dir : {"prog", "drives/s/Data/Parvisto/Logs", "drives/s/Data/Parvisto/Audio"})
      std::filesystem::create_directories(root.File(dir));
    std::ofstream(root.File("prog/PVUpdate4")) << "updater";
    std::ofstream(root.File("prog/PVLocalSettings.INI"))
        << "[SETTINGS]\r\nSchID=42\r\nWSID=1\r\nDSNNAME=PV_DATA_P\r\nDataFilePath=S:\\Data\r\n"
           "LogFilePath=S:\\Data\\Parvisto\\Logs\r\nAudioPath=S:\\Data\\Parvisto\\Audio\r\n"
           "DontWarnNoSound=1\r\nShowSMSDlg=0\r\n";  // Text Messages In at start-up
    WriteCentral();
    std::ofstream(root.File("drives/s/Data/Parvisto/PV_DATA_P.mdb")) << "db";

    ASSERT_TRUE(odbc.MakeDatabase("PV_DATA_P", "PV_DATA_P.db", ReadAll(PV_SCHEMA_FILE)))
        << odbc.LastError();
    // The demo's own generator makes the school and today's registers.
    const std::string generate = std::string(PV_DEMO_SCHOOL_EXE) + " --cmis " +
                                 odbc.File("cmis.db") + " --local " + odbc.File("PV_DATA_P.db") +
                                 " --pupils 40 --absent 8 --late 0 --set-id " + SetId() + " > " +
                                 root.File("generator.txt") + " 2>&1";
    ASSERT_EQ(0, std::system(generate.c_str())) << ReadAll(root.File("generator.txt"));
    ASSERT_TRUE(odbc.MakeDatabase("PV_CMIS", "cmis.db", "SELECT 1;")) << odbc.LastError();
  }

  static std::string Today() {
    const std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
    return text;
  }
  static std::string DayText() {
    const std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%d/%m/%Y", std::localtime(&now));
    return text;
  }
  static std::string SetId() {
    const std::time_t now = std::time(nullptr);
    const std::tm tm = *std::localtime(&now);
    return std::to_string(tm.tm_year + 1900 - (tm.tm_mon + 1 < 9 ? 1 : 0));
  }

  // The school's service: results a second after each call, for every call; downloads
  // and recordings on a second, plain port.
  static std::unique_ptr<SimProcess> NewSimulator() {
    SimProcess::Options options;
    options.alsoPlainPort = true;
    auto s = std::make_unique<SimProcess>(options);
    if (!StartSimulator(*s)) return nullptr;
    return s;
  }
  static bool StartSimulator(SimProcess& s) {
    return s.Start() && s.Set("school_id", "42") && s.Set("admin_password", "Secret1") &&
           s.Set("result_delay", "1") && s.Set("result_share", "100") &&
           s.Set("contact_mobile", "07700 900999") &&
           s.Set("contact_email", "head@demo-school.example") &&
           s.Set("contact_amended", Today() + "T08:00:00");
  }

  // A CMIS school on the demo's settings, its hosts on the simulator.
  void WriteCentral() {
    std::ofstream(root.File("drives/s/Data/Parvisto/PVCentralSettings42.INI"))
        << "[SETTINGS]\r\nSchName=Demo School\r\nSchSTD=01632\r\nSchPhone=01632 960000\r\n"
           "CallMode=2\r\nCountry=1\r\nInterfaceType=2\r\nAttendType=0\r\nSetID="
        << SetId()
        << "\r\nReasonCodes=N;I;M;O;\r\nLateCodes=L;\r\nAM=1\r\nPM=1\r\nLATE=1\r\n"
           "VoiceMsg=0\r\nAutoUpdate=0\r\nDontWarnNoSound=1\r\nEnc=1\r\n"
        << "BaseUrl=" << sim->HostPort() << "\r\nServiceHost=" << sim->HostPort()
        << "\r\nWebHost=" << sim->PlainHostPort() << "\r\nAudioHost=" << sim->PlainHostPort()
        << "\r\nTavrelXmlHost=" << sim->HostPort() << "\r\nDigestHost=" << sim->HostPort()
        << "\r\n";
  }

  // Runs the program: the log-in and `answers` from the script, `command` once the window
  // is up, then it closes. Stopped after a minute, or when `stopWhen` says so.
  // With `answers` null, the program logs in from its command line and shows its own
  // windows, as the demo's run without a display does.
  RunResult Run(const std::string& answers, int command, const std::string& screenshot = "",
                std::function<bool()> whileRunning = nullptr) {
    return RunProgram(answers.c_str(), command, screenshot, std::move(whileRunning));
  }
  RunResult RunProgram(const char* answers, int command, const std::string& screenshot = "",
                       std::function<bool()> whileRunning = nullptr) {
    const std::string script = root.File("answers.txt");
    if (answers) std::ofstream(script) << kLogIn << answers;
    const std::string errors = root.File("stderr.txt");
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("PV_PROGRAM_DIR", root.File("prog").c_str(), 1);
      setenv("PV_DRIVE_ROOT", root.File("drives").c_str(), 1);
      setenv("PV_PROFILE_FILE", root.File("profile.ini").c_str(), 1);
      if (answers) setenv("PV_SCRIPTED_PROMPTS", script.c_str(), 1);
      setenv("PV_EXIT_AFTER_START", "1", 1);
      if (command > 0) setenv("PV_COMMAND_AFTER_START", std::to_string(command).c_str(), 1);
      if (!screenshot.empty()) setenv("PV_SCREENSHOT_AFTER_START", screenshot.c_str(), 1);
      if (!freopen(errors.c_str(), "w", stderr)) _exit(126);
      char program[] = PV_PROGRAM_FILE;
      char user[] = "/un:admin", password[] = "/pw:Secret1", school[] = "/sc:42";
      char* argv[] = {program, user, password, school, nullptr};
      if (answers) argv[1] = nullptr;
      execv(program, argv);
      _exit(127);
    }
    RunResult result;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline || (whileRunning && whileRunning())) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        result.errors = ReadAll(errors);
        return result;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.exited = WIFEXITED(status);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.errors = ReadAll(errors);
    return result;
  }

  std::string Log() {
    std::string all;
    for (const auto& e :
         std::filesystem::directory_iterator(root.File("drives/s/Data/Parvisto/Logs")))
      all += ReadAll(e.path());
    return all;
  }
  // The log written since the last call.
  std::string NewLog() {
    const std::string all = Log();
    const std::string fresh = all.substr(std::min(logSeen, all.size()));
    logSeen = all.size();
    return fresh;
  }
  std::string Db(const std::string& sql) { return odbc.Dump("PV_DATA_P.db", sql); }
  // The calls the service took in: new calls (method 8) or the other call records, the
  // rows that cannot be called (15); each arrived once.
  int Calls(int method) {
    int n = 0;
    for (const auto& call : sim->Calls()) {
      n += call.method == method;
      EXPECT_EQ(1, call.receipts) << call.recId;
    }
    return n;
  }
  int Requests(const std::string& method) {
    int n = 0;
    for (const auto& r : sim->Requests()) n += r.method == method;
    return n;
  }
  // Every run ends cleanly and no prompt went unanswered.
  void ExpectClean(const RunResult& r, const std::string& log, const char* step) {
    EXPECT_TRUE(r.exited) << step << "\n" << r.errors << "\n" << log;
    EXPECT_EQ(0, r.code) << step << "\n" << r.errors << "\n" << log;
    EXPECT_EQ(std::string::npos, r.errors.find("no answer left")) << step << "\n" << r.errors;
    EXPECT_NE(std::string::npos, log.find("Password OK")) << step << "\n" << log;
    EXPECT_NE(std::string::npos, log.find("Start-up complete - closing as asked")) << step;
    EXPECT_EQ(std::string::npos, log.find("Secret1")) << step;
  }
  std::string Shot(const std::string& name) {
    const char* dir = std::getenv("PV_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
  }

  TempFolder root;
  OdbcTestEnv odbc;
  std::unique_ptr<SimProcess> sim;
  size_t logSeen = 0;
};

const char* const kCalls =
    "SELECT RecID, Status, Response1 FROM CurrentDay WHERE SchoolID = 42 ORDER BY RecID";

TEST_F(SchoolDay, FromLogInToTheNextDaysRollover) {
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
            log.find("Today: 7 to call, 0 sent, 0 results back, 1 unable to call. Next: press "
                     "Send/Receive to send the calls."))
      << log;
  EXPECT_EQ("8\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID = 42")) << Db(kCalls);
  EXPECT_EQ("1\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'UNABLE%'")) << Db(kCalls);
  EXPECT_EQ("1\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE 1 IN (Block1, Block2, Block3, "
                      "Block4, Block5)"))
      << Db("SELECT * FROM CurrentDay");
  const std::string ready = Db("SELECT COUNT(*) FROM CurrentDay WHERE Status LIKE 'Ready%'");
  EXPECT_EQ("7\n", ready) << Db(kCalls);
  EXPECT_EQ(8, Requests("getLastAbsent_cmis3803"));

  // Send/Receive: the ready rows go up in one batch and get their call identifiers.
  r = Run("IDYES\n", ID_SEND_RECEIVE, Shot("demo_calllist_before.png"));
  log = NewLog();
  ExpectClean(r, log, "first Send/Receive");
  EXPECT_EQ(7, Calls(8)) << Db(kCalls);
  EXPECT_EQ(1, Calls(15)) << Db(kCalls);
  EXPECT_EQ("8\n", Db("SELECT COUNT(*) FROM CurrentDay WHERE CallID > 0")) << Db(kCalls);
  EXPECT_EQ(1, Requests("AddCallNewSP"));
  EXPECT_EQ(1, Requests("AddCall2New"));
  EXPECT_NE(std::string::npos,
            log.find("Today: 0 to call, 7 sent, 0 results back, 1 unable to call. Next: press "
                     "Send/Receive again in a few minutes to bring the results back."))
      << log;

  // The service has the results a second later; Send/Receive again brings them.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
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
  int recordings = 0;
  for (const auto& e :
       std::filesystem::directory_iterator(root.File("drives/s/Data/Parvisto/Audio")))
    recordings += e.path().extension() == ".wav";
  EXPECT_GE(recordings, 1) << log;
  const std::string back = Db(
      "SELECT COUNT(*) FROM CurrentDay WHERE CallID > 0 AND Status NOT LIKE 'UNABLE%' AND "
      "Response1 IS NOT NULL AND Response1 NOT IN ('', 'none')");
  EXPECT_NE(std::string::npos,
            log.find("Today: 0 to call, 7 sent, " + back.substr(0, back.size() - 1) +
                     " results back, 1 unable to call."))
      << log;

  // The activity report, printed to a PDF file.
  const std::string pdf = root.File("activity.pdf");
  r = Run("IDOK File=" + pdf + ";FromPage=1;ToPage=65535\n", ID_FILE_PRINT);
  log = NewLog();
  ExpectClean(r, log, "print");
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
}

// The demo's run without a display: logged in from the command line, the program's own
// windows, closing once started. "Text Messages In" is on at start-up; it opens only when
// there are texts, and closing the program waits until the office closed it.
TEST_F(SchoolDay, StartsAndClosesWithTextMessagesInOnAtStartUp) {
  RunResult r = RunProgram(nullptr, 0);
  std::string log = NewLog();
  ExpectClean(r, log, "start without texts, own windows");
  EXPECT_NE(std::string::npos, log.find("Text Messages In not opened")) << log;

  // A text came in: the scripted office closes the list, then the command runs.
  ASSERT_TRUE(sim->AddMessage("textin", {{"MobileNo", "447700900123"},
                                         {"FirstName", "Ann"},
                                         {"LastName", "Parent"},
                                         {"Reply", "She is ill"},
                                         {"DateIn", Today() + "T08:05:09"},
                                         {"StudentID", "1"},
                                         {"ID", "77"},
                                         {"DestNo", "1"}}));
  r = Run("IDOK\n", ID_REFRESH_SCREEN);
  log = NewLog();
  ExpectClean(r, log, "start with a text");
  EXPECT_EQ(std::string::npos, log.find("Text Messages In not opened")) << log;
  EXPECT_NE(std::string::npos, r.errors.find("CUnallolcatedSMSDlg")) << r.errors;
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
    const std::string props = Output("xprop -id " + word + " _NET_WM_WINDOW_TYPE _NET_WM_NAME 2>/dev/null");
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
    for (int i = 0; i < 100 && !Running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~WindowManager() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  static bool Running() { return Output("wmctrl -m 2>/dev/null").find("Name:") != std::string::npos; }

 private:
  pid_t pid_ = -1;
};

// With a window manager, every question and message of Get Absent Students and
// Send/Receive is on top of the program's windows, above the please-wait window, and
// answering it with the keyboard goes on with the command.
TEST_F(SchoolDay, PromptsOfGetAbsentAndSendReceiveAreOnTop) {
  WindowManager manager;
  ASSERT_TRUE(WindowManager::Running()) << "openbox and wmctrl are needed (scripts/install-deps.sh)";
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
  r = RunProgram(nullptr, ID_GET_ABSENT, "", answerPrompts(seen));
  std::string log = NewLog();
  ExpectClean(r, log, "Get Absent Students, own windows");
  ASSERT_EQ(1u, seen.size()) << "No new absent pupils found\n" << log;
  EXPECT_TRUE(seen[0].onTop) << seen[0].stacking;

  seen.clear();
  r = RunProgram(nullptr, ID_SEND_RECEIVE, "", answerPrompts(seen));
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

  ASSERT_TRUE(sim->SetFailure("slow", 500, 5000, "AddCall"));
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
  EXPECT_NE(std::string::npos, r.errors.find("Errors occured during Send/Receive")) << r.errors;
  // The box of the connection test says what its number means.
  EXPECT_NE(std::string::npos, r.errors.find("12029\n\nThis computer could not connect"))
      << r.errors;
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

}  // namespace

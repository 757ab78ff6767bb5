// A school day through the real program: a workstation folder, the shared local database
// and the service simulator of a small school; each run of the program logs in from a
// scripted answer, runs one menu command and closes, and the day log, the simulator's
// record and the database are read after each step. The school's MIS is the test's.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/MainFrameModel.h"
#include "tests/platform/TempFolder.h"
#include "tests/platform_db/OdbcTestEnv.h"
#include "testing/servicesim/SimProcess.h"

namespace schoolday {

using pv::testing::SimProcess;

inline const char* const kLogIn = "IDOK SchoolID=42;Password=Secret1\n";

struct RunResult {
  bool exited = false;  // false: stopped after the time limit
  int code = -1;
  std::string errors;  // the program's error stream: every prompt it showed
};

inline std::string ReadAll(const std::string& path) { return TempFolder::Read(path); }

inline std::string Today() {
  const std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
  return text;
}
inline std::string DayText(int days = 0) {
  const std::time_t now = std::time(nullptr) + days * 86400;
  char text[16];
  std::strftime(text, sizeof text, "%d/%m/%Y", std::localtime(&now));
  return text;
}
inline std::string SetId() {
  const std::time_t now = std::time(nullptr);
  const std::tm tm = *std::localtime(&now);
  return std::to_string(tm.tm_year + 1900 - (tm.tm_mon + 1 < 9 ? 1 : 0));
}

// Ends, when the test ends whichever way, every program the test or the program under
// test started that still runs (a word processor an opener started, a helper): the test
// process takes in the programs whose parent ended, so all are its descendants.
class EndsLeftoverPrograms {
 public:
  EndsLeftoverPrograms() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~EndsLeftoverPrograms() {
    // Again until none runs: a program may start another while the others are ended.
    for (int round = 0; round < 100; ++round) {
      const std::vector<pid_t> running = Descendants();
      if (running.empty()) break;
      for (pid_t pid : running) kill(pid, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      while (waitpid(-1, nullptr, WNOHANG) > 0) {
      }
    }
  }
  EndsLeftoverPrograms(const EndsLeftoverPrograms&) = delete;
  EndsLeftoverPrograms& operator=(const EndsLeftoverPrograms&) = delete;

  // The running descendants of this process, from /proc.
  static std::vector<pid_t> Descendants() {
    std::multimap<pid_t, pid_t> children;  // parent -> child
    if (DIR* proc = opendir("/proc")) {
      while (const dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (state != 'Z') children.emplace(parent, pid);
      }
      closedir(proc);
    }
    std::vector<pid_t> found;
    std::vector<pid_t> todo{getpid()};
    while (!todo.empty()) {
      const pid_t parent = todo.back();
      todo.pop_back();
      for (auto [it, end] = children.equal_range(parent); it != end; ++it) {
        found.push_back(it->second);
        todo.push_back(it->second);
      }
    }
    return found;
  }
};

class SchoolDayRun : public ::testing::Test {
 protected:
  // The workstation's folders, its local settings (with `localExtra`), the shared
  // database and the simulator; the central settings come from WriteCentral.
  void SetUpWorkstation(const std::string& localExtra) {
    SimProcess::ExportCaFile();
    for (const char* dir : {"prog", "drives/s/Data/Parvisto/Logs", "drives/s/Data/Parvisto/Audio",
                            "windows", "www"})
      std::filesystem::create_directories(root.File(dir));
    sim = NewSimulator(root.File("www"));
    ASSERT_TRUE(sim);
    std::ofstream(root.File("prog/PVUpdate4")) << "updater";
    // The first of a key wins: `localExtra` may set what the defaults below set.
    std::ofstream(root.File("prog/PVLocalSettings.INI"))
        << "[SETTINGS]\r\n"
        << localExtra
        << "SchID=42\r\nWSID=1\r\nDSNNAME=PV_DATA_P\r\nDataFilePath=S:\\Data\r\n"
           "LogFilePath=S:\\Data\\Parvisto\\Logs\r\nAudioPath=S:\\Data\\Parvisto\\Audio\r\n"
           "DontWarnNoSound=1\r\nShowSMSDlg=1\r\n";  // no Text Messages In at start-up
    std::ofstream(root.File("drives/s/Data/Parvisto/PV_DATA_P.mdb")) << "db";
    ASSERT_TRUE(odbc.MakeDatabase("PV_DATA_P", "PV_DATA_P.db", ReadAll(PV_SCHEMA_FILE)))
        << odbc.LastError();
  }

  // The demo's own generator makes the CMIS school and today's registers.
  void MakeDemoSchool(int pupils, int absent) {
    const std::string generate = std::string(PV_DEMO_SCHOOL_EXE) + " --cmis " +
                                 odbc.File("cmis.db") + " --local " + odbc.File("PV_DATA_P.db") +
                                 " --pupils " + std::to_string(pupils) + " --absent " +
                                 std::to_string(absent) + " --late 0 --set-id " + SetId() + " > " +
                                 root.File("generator.txt") + " 2>&1";
    ASSERT_EQ(0, std::system(generate.c_str())) << ReadAll(root.File("generator.txt"));
    ASSERT_TRUE(odbc.MakeDatabase("PV_CMIS", "cmis.db", "SELECT 1;")) << odbc.LastError();
  }

  // The school's service: results a second after each call, for every call; downloads
  // (the files of `www`) and recordings on a second, plain port; the service's own port
  // answers the connection test's plain GET, as the real host does.
  // `keep`: the options of one that keeps its calls in a file, on given ports.
  static std::unique_ptr<SimProcess> NewSimulator(const std::string& www = "",
                                                  const SimProcess::Options* keep = nullptr) {
    SimProcess::Options options;
    if (keep) options = *keep;
    options.alsoPlainPort = true;
    options.plainOnServicePort = true;
    options.rootDir = www;
    auto s = std::make_unique<SimProcess>(options);
    if (!(s->Start() && s->Set("school_id", "42") && s->Set("admin_password", "Secret1") &&
          s->Set("result_delay", "1") && s->Set("result_share", "100") &&
          s->Set("contact_mobile", "07700 900999") &&
          s->Set("contact_email", "head@demo-school.example") &&
          s->Set("contact_amended", Today() + "T08:00:00")))
      return nullptr;
    return s;
  }

  // The school's central settings on the demo's codes, its hosts on the simulator;
  // `misSettings` names the MIS (InterfaceType and what that MIS needs).
  void WriteCentral(const std::string& misSettings) {
    misSettings_ = misSettings;
    std::ofstream(root.File("drives/s/Data/Parvisto/PVCentralSettings42.INI"))
        << "[SETTINGS]\r\nSchName=Demo School\r\nSchSTD=01632\r\nSchPhone=01632 960000\r\n"
           "CallMode=2\r\nCountry=1\r\nAttendType=0\r\nSetID="
        << SetId()
        << "\r\nReasonCodes=N;I;M;O;\r\nLateCodes=L;\r\nAM=1\r\nPM=1\r\nLATE=1\r\n"
           "VoiceMsg=0\r\nAutoUpdate=0\r\nDontWarnNoSound=1\r\nEnc=1\r\n"
           // An amended report waits for the next Send/Receive.
           "UpdateReports=1\r\n"
        << misSettings << "BaseUrl=" << sim->HostPort() << "\r\nServiceHost=" << sim->HostPort()
        << "\r\nWebHost=" << sim->PlainHostPort() << "\r\nAudioHost=" << sim->PlainHostPort()
        << "\r\nTavrelXmlHost=" << sim->HostPort() << "\r\nDigestHost=" << sim->HostPort()
        << "\r\n";
  }
  // After the simulator moved (a new port), the same settings on its new hosts.
  void WriteCentral() { WriteCentral(misSettings_); }

  // Runs the program: the log-in and `answers` from the script, `command` once the window
  // is up, then it closes. Stopped after a minute, or when `whileRunning` says so.
  // `args` are the program's command-line switches.
  RunResult Run(const std::string& answers, int command, const std::string& screenshot = "",
                std::function<bool()> whileRunning = nullptr,
                const std::vector<std::string>& args = {}) {
    const std::string script = root.File("answers.txt");
    // A command-line start logs in from its switches: no log-in dialog to answer.
    std::ofstream(script) << (args.empty() ? kLogIn : "") << answers;
    const std::string errors = root.File("stderr.txt");
    // The desktop's opener, for the letters and pages the program opens: a stand-in that
    // notes what it was given and opens nothing, on every machine the same (in a folder
    // of its own: nothing of the program's).
    const std::string standIn = opener.File("xdg-open");
    if (!std::filesystem::exists(standIn)) {
      std::ofstream(standIn) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opener.File("opened.txt")
                             << "'\n";
      std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
    }
    const pid_t pid = fork();
    if (pid == 0) {
      const char* path = std::getenv("PATH");
      setenv("PATH", (opener.Path() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
      setenv("PV_PROGRAM_DIR", root.File("prog").c_str(), 1);
      setenv("PV_DRIVE_ROOT", root.File("drives").c_str(), 1);
      setenv("PV_PROFILE_FILE", root.File("profile.ini").c_str(), 1);
      setenv("PV_WINDOWS_DIR", root.File("windows").c_str(), 1);
      if (scriptedPrompts) setenv("PV_SCRIPTED_PROMPTS", script.c_str(), 1);
      if (exitAfterStart) setenv("PV_EXIT_AFTER_START", "1", 1);
      if (command > 0) setenv("PV_COMMAND_AFTER_START", std::to_string(command).c_str(), 1);
      if (!commandList.empty()) setenv("PV_COMMAND_AFTER_START", commandList.c_str(), 1);
      if (!betweenCommands.empty()) setenv("PV_BETWEEN_COMMANDS_FILE", betweenCommands.c_str(), 1);
      if (!openRow.empty()) setenv("PV_OPEN_ROW_AFTER_START", openRow.c_str(), 1);
      if (!screenshot.empty()) setenv("PV_SCREENSHOT_AFTER_START", screenshot.c_str(), 1);
      if (!killAt.empty()) setenv("PV_TEST_KILL_AT", killAt.c_str(), 1);
      if (!freopen(errors.c_str(), "w", stderr)) _exit(126);
      std::vector<char*> argv = {const_cast<char*>(program.c_str())};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    RunResult result;
    int status = 0;
    // Only a program that hangs reaches the limit; a busy machine may take minutes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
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

  // The log files of the folder in the order their lines were written: the day logs
  // ("dd-mm-yyyy.txt") from the earliest day, then any other log by name; not the list of
  // pupils without parents nor the copies of the MIS's data kept there (.xml). The order
  // is the files' own, never the order the folder happens to list them in.
  std::vector<std::string> LogFiles() {
    std::vector<std::pair<std::string, std::string>> files;  // (order key, path)
    for (const auto& e :
         std::filesystem::directory_iterator(root.File("drives/s/Data/Parvisto/Logs"))) {
      const std::string name = e.path().filename().string();
      if (name == "NoParents.txt" || e.path().extension() == ".xml") continue;
      int day = 0, month = 0, year = 0;
      char end = 0;
      const bool dayLog = name.size() == 14 && std::sscanf(name.c_str(), "%2d-%2d-%4d.tx%c", &day,
                                                           &month, &year, &end) == 4 && end == 't';
      char key[16];
      std::snprintf(key, sizeof key, "%04d%02d%02d", year, month, day);
      files.emplace_back(dayLog ? std::string("0") + key : "1" + name, e.path().string());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> paths;
    for (const auto& file : files) paths.push_back(file.second);
    return paths;
  }
  std::string Log() {
    std::string all;
    for (const std::string& file : LogFiles()) all += ReadAll(file);
    return all;
  }
  // The log written since the last call: what each file gained (the whole of a new one).
  std::string NewLog() {
    std::string fresh;
    for (const std::string& file : LogFiles()) {
      const std::string text = ReadAll(file);
      size_t& seen = logSeen[file];
      if (text.size() < seen) seen = 0;  // started again
      fresh += text.substr(seen);
      seen = text.size();
    }
    return fresh;
  }
  // What the program handed to the desktop's opener, one target a line, in order.
  std::vector<std::string> Opened() {
    std::vector<std::string> targets;
    std::istringstream in(ReadAll(opener.File("opened.txt")));
    for (std::string line; std::getline(in, line);) targets.push_back(line);
    return targets;
  }
  std::string Db(const std::string& sql) { return odbc.Dump("PV_DATA_P.db", sql); }
  // The first line of a query's answer, without its end.
  std::string DbFirst(const std::string& sql) {
    const std::string all = Db(sql);
    return all.substr(0, all.find('\n'));
  }
  // The request of that method the service took last (an empty one when none came).
  SimProcess::Request LastRequest(const std::string& method) {
    SimProcess::Request last;
    for (const auto& r : sim->Requests())
      if (r.method == method) last = r;
    return last;
  }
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
  // After the Send/Receive that followed a change in the Contact details window: the
  // amended report of that call went to the service once and left the queue.
  void ExpectAmendedReportSent(const RunResult& r, const std::string& log,
                               const std::string& callId) {
    ExpectClean(r, log, "Send/Receive after the change");
    EXPECT_EQ(1, Requests("UpdateReports334"));
    const SimProcess::Request amended = LastRequest("UpdateReports334");
    EXPECT_EQ(callId, amended.Form("CallID")) << amended.body;
    EXPECT_NE(std::string::npos, amended.Form("Response").find("Seen at the surgery"))
        << amended.body;
    EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM UpdateCall"));
    EXPECT_NE(std::string::npos, log.find("Report updated ok")) << log;
  }
  std::string Shot(const std::string& name) {
    const char* dir = std::getenv("PV_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
  }

  TempFolder root;
  TempFolder opener;  // the desktop opener's stand-in and what it was given
  // After the simulator and before the folders go.
  EndsLeftoverPrograms leftovers;
  OdbcTestEnv odbc;
  std::string program = PV_PROGRAM_FILE;  // the program file each run starts
  // false: the program shows its own windows (log in from `args` then), as the demo's
  // run without a display does.
  bool scriptedPrompts = true;
  // false: the program stays open after its start (and command) until `whileRunning` ends it.
  bool exitAfterStart = true;
  // The point at which the next runs are killed (PV_TEST_KILL_AT); none when empty.
  std::string killAt;
  std::unique_ptr<SimProcess> sim;
  std::map<std::string, size_t> logSeen;  // how much of each log file NewLog gave
  // The pupil whose line of the call list the next run opens, as a double-click does.
  std::string openRow;
  // Commands the next runs take in turn ("32772,32772"), in place of their one command,
  // and the file that must exist before each after the first.
  std::string commandList;
  std::string betweenCommands;

 private:
  std::string misSettings_;
};

// The Contact details window of a called pupil, worked as at the screen: on the Amend
// Report page the reason typed (the code picks its line of the lists), further
// information given, OK.
inline std::string AmendReportSteps(const std::string& code) {
  return "WINDOW Amend Report/1003=" + code + ";Amend Report/1182=Seen at the surgery;OK\n";
}

inline const char* const kCalls =
    "SELECT RecID, Status, Response1 FROM CurrentDay WHERE SchoolID = 42 ORDER BY RecID";

}  // namespace schoolday

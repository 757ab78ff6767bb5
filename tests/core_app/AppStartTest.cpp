#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "platform/MachineFacts.h"
#include "tests/platform/TempFolder.h"
#include "tests/platform_db/FaultInjection.h"
#include "tests/platform_db/OdbcTestEnv.h"
#include "testing/servicesim/SimProcess.h"

namespace {

using pv::testing::SimProcess;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct RunResult {
  bool exited = false;  // false: killed after the time limit
  int code = -1;
  std::string errors;  // what the program wrote to its error stream
};

// A workstation of school 42 with the administrator password "Secret1" on the simulator.
class AppStart : public ::testing::Test {
 public:
  void SetUp() override {
    SimProcess::ExportCaFile();
    ASSERT_TRUE(sim.Start());
    ASSERT_TRUE(sim.Set("school_id", "42"));
    ASSERT_TRUE(sim.Set("admin_password", "Secret1"));
    ASSERT_TRUE(sim.AddUser("jsmith", "Pw0rd-x1"));
    std::filesystem::create_directories(root.File("prog"));
    std::filesystem::create_directories(root.File("drives/s/Data/Parvisto/Logs"));
    WriteSettings("");
    // The updater is in place, so the start-up does not try to fetch it.
    std::ofstream(root.File("prog/PVUpdate4")) << "updater";

    const std::string schema = ReadAll(PV_SCHEMA_FILE);
    ASSERT_FALSE(schema.empty());
    ASSERT_TRUE(odbc.MakeDatabase("PV_DATA_P", "PV_DATA_P.db", schema)) << odbc.LastError();
    // Today has been started already, so the first run of the day only checks.
    char today[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(today, sizeof today, "%Y-%m-%d 00:00:00", std::localtime(&now));
    ASSERT_TRUE(odbc.Exec("PV_DATA_P.db",
                          std::string("INSERT INTO [Date] ([Date]) VALUES ('") + today + "')"));
  }

  // The extra lines go first, so they win over the defaults here.
  void WriteSettings(const std::string& central, const std::string& local = "") {
    std::ofstream(root.File("prog/PVLocalSettings.INI"))
        << "[SETTINGS]\r\n"
        << local
        << "SchID=42\r\nWSID=3\r\nDSNNAME=PV_DATA_P\r\nDataFilePath=S:\\Data\r\n"
           "SheetFileName=S:\\Data\\contacts.csv\r\n"
           "LogFilePath=S:\\Data\\Parvisto\\Logs\r\nAudioPath=S:\\Data\\Parvisto\\Audio\r\n";
    std::ofstream(CentralFile())
        << "[SETTINGS]\r\n"
        << central << "SchName=Hill School\r\nEnc=1\r\nAutoUpdate=0\r\n"
        << "Filtersetup=0\r\nCountry=2\r\nInterfaceType=8\r\nDontWarnNoSound=1\r\n"
        << "BaseUrl=" << sim.HostPort() << "\r\nServiceHost=" << sim.HostPort()
        << "\r\nWebHost=" << sim.HostPort() << "\r\nAudioHost=" << sim.HostPort() << "\r\n";
    std::ofstream(root.File("drives/s/Data/Parvisto/PV_DATA_P.mdb")) << "db";
    // A SEEMIS school: its pupil load reads today's contact report.
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d", std::localtime(&now));
    std::ofstream(root.File("drives/s/Data/contacts.csv"))
        << "\"Report Date: " << stamp << "\"\r\nx\r\nx\r\nx\r\nx\r\n"
        << "\"4201\",\"Hill\",\"Hal\",\"7A\",\"7\",\"1 Hill Rd\",\"1\",\"Parent\",\"Mrs\","
           "\"Hill\",\"Hana\",\"\",\"07700900123\",\"\",\"\"\r\n";
  }
  std::string CentralFile() const {
    return root.File("drives/s/Data/Parvisto/PVCentralSettings42.INI");
  }

  // Runs the program with the answers and the arguments; one that hangs is stopped.
  RunResult Run(const std::string& answers, const std::vector<std::string>& args = {},
                bool exitAfterStart = true) {
    const std::string script = root.File("answers.txt");
    std::ofstream(script) << answers;
    const std::string errors = root.File("stderr.txt");
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("PV_PROGRAM_DIR", root.File("prog").c_str(), 1);
      setenv("PV_DRIVE_ROOT", root.File("drives").c_str(), 1);
      setenv("PV_PROFILE_FILE", root.File("profile.ini").c_str(), 1);
      setenv("PV_SCRIPTED_PROMPTS", script.c_str(), 1);
      if (exitAfterStart) setenv("PV_EXIT_AFTER_START", "1", 1);
      if (startMask >= 0) umask(static_cast<mode_t>(startMask));
      for (const auto& e : extraEnv) setenv(e.first.c_str(), e.second.c_str(), 1);
      if (!freopen(errors.c_str(), "w", stderr)) _exit(126);
      std::vector<char*> argv;
      std::string program = PV_PROGRAM_FILE;
      argv.push_back(program.data());
      std::vector<std::string> copy = args;
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    RunResult result;
    int status = 0;
    // Only a program that hangs reaches the limit; a busy machine may take minutes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline || (whileRunning && whileRunning(pid))) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        result.errors = ReadAll(errors);
        return result;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
  bool Logged(const std::string& line) { return Log().find(line) != std::string::npos; }
  std::string Trace(const RunResult& r) { return "stderr:\n" + r.errors + "\nlog:\n" + Log(); }

  // Looks at the running program; true stops it.
  std::function<bool(pid_t)> whileRunning;
  // The file-creation mask the next runs start with (-1: the test's own).
  int startMask = -1;
  // More environment for the next runs.
  std::vector<std::pair<std::string, std::string>> extraEnv;
  TempFolder root;
  OdbcTestEnv odbc;
  SimProcess sim;
};

TEST_F(AppStart, LogInReachesTheMainWindowAndClosesCleanly) {
  struct Case {
    const char* name;
    std::string answers;
    std::vector<std::string> args;
    const char* launchLine;
  } cases[] = {
      {"log-in dialog", "IDOK SchoolID=42;Password=SECRET1\n", {}, "*** PV Version : "},
      {"command line",
       "",
       {"/un:admin", "/pw:Secret1", "/sc:42"},
       "*** PV Launch from SIDEBAR Version : "},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.answers, c.args);
    ASSERT_TRUE(r.exited) << c.name << "\n" << Trace(r);
    EXPECT_EQ(0, r.code) << c.name << "\n" << Trace(r);
    for (const char* line : {c.launchLine, "Login OK for admin", "Password OK", "School ID = 42",
                             "Start-up complete - closing as asked"})
      EXPECT_TRUE(Logged(line)) << c.name << ": " << line << "\n" << Trace(r);
    EXPECT_EQ(std::string::npos, Log().find("Secret1")) << c.name;
    EXPECT_EQ(std::string::npos, Log().find("SECRET1")) << c.name;
    EXPECT_EQ(std::string::npos, r.errors.find("no answer left")) << c.name << "\n" << r.errors;
    std::filesystem::remove_all(root.File("drives/s/Data/Parvisto/Logs"));
    std::filesystem::create_directories(root.File("drives/s/Data/Parvisto/Logs"));
  }
}

// What is under the test's folder, with each entry's permission bits.
std::map<std::string, unsigned> Entries(const std::string& folder) {
  std::map<std::string, unsigned> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat st {};
    if (lstat(e.path().c_str(), &st) == 0) out[e.path().string()] = st.st_mode & 07777;
  }
  return out;
}

// Started with a mask that lets every user of the machine read and write new files, as a
// login's or a service's default may, the program still keeps every file and folder it
// makes (day log, database journal, settings) to its users and their group: pupils' and
// parents' details are never readable by everyone.
TEST_F(AppStart, WhatItMakesIsNeverForEveryUserWhateverMaskItStartsWith) {
  for (const int mask : {0, 022}) {
    SCOPED_TRACE(mask);
    std::filesystem::remove_all(root.File("drives/s/Data/Parvisto/Logs"));
    std::filesystem::create_directories(root.File("drives/s/Data/Parvisto/Logs"));
    const auto before = Entries(root.Path());
    startMask = mask;
    const RunResult r = Run("", {"/un:admin", "/pw:Secret1", "/sc:42"});
    ASSERT_TRUE(r.exited) << Trace(r);
    ASSERT_TRUE(Logged("Start-up complete - closing as asked")) << Trace(r);
    int made = 0;
    for (const auto& [path, mode] : Entries(root.Path())) {
      // The answers and the error stream are the test's own files.
      if (before.count(path) || path == root.File("answers.txt") || path == root.File("stderr.txt"))
        continue;
      ++made;
      EXPECT_EQ(0u, mode & 07) << path << " has mode 0" << std::oct << mode;
    }
    EXPECT_GT(made, 0) << "the start made no file (a day log at least)";
  }
}

// Others on the machine read a running program's arguments; the password is not left there.
TEST_F(AppStart, CommandLinePasswordIsNotReadableFromTheRunningProgram) {
  std::string cmdline;
  whileRunning = [&](pid_t pid) {
    if (!Logged("Password OK")) return false;
    cmdline = ReadAll("/proc/" + std::to_string(pid) + "/cmdline");
    return true;
  };
  const RunResult r = Run("", {"/un:admin", "/pw:Secret1", "/sc:42"}, false);
  ASSERT_FALSE(cmdline.empty()) << Trace(r);
  EXPECT_EQ(std::string::npos, cmdline.find("Secret1")) << cmdline;
  // Same length, so the other switches and argc are as they were.
  EXPECT_NE(std::string::npos, cmdline.find(std::string("/pw:*******\0/sc:42", 18))) << cmdline;
  EXPECT_NE(std::string::npos, cmdline.find("/un:admin")) << cmdline;
}

TEST_F(AppStart, RefusedOrCancelledLogInEndsTheProgram) {
  struct Case {
    const char* name;
    std::string answers;
    std::vector<std::string> args;
  } cases[] = {
      // Without user accounts four attempts are allowed; each wrong one is told, and so
      // is the close after the last.
      {"four wrong passwords",
       "IDOK SchoolID=42;Password=nope\nIDOK\nIDOK SchoolID=42;Password=nope\nIDOK\n"
       "IDOK SchoolID=42;Password=nope\nIDOK\nIDOK SchoolID=42;Password=nope\nIDOK\nIDOK\n",
       {}},
      {"cancelled", "IDCANCEL\n", {}},
      {"wrong school on the command line", "", {"/un:admin", "/pw:Secret1", "/sc:43"}},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.answers, c.args);
    ASSERT_TRUE(r.exited) << c.name << "\n" << Trace(r);
    EXPECT_NE(0, r.code) << c.name << "\n" << Trace(r);
    EXPECT_FALSE(Logged("Password OK")) << c.name << "\n" << Trace(r);
    EXPECT_FALSE(Logged("Start-up complete")) << c.name;
    EXPECT_EQ(std::string::npos, r.errors.find("no answer left")) << c.name << "\n" << r.errors;
    if (c.answers.find("nope") != std::string::npos) {
      EXPECT_NE(std::string::npos, r.errors.find("wrong too many times: Parvisto closes now"))
          << r.errors;
    }
  }
}

TEST_F(AppStart, ProxyChangesBeforeTheLogInAreWrittenOnlyOnceItIsAccepted) {
  const std::string proxy = "1167\nIDOK ProxyType=1;ProxyUN=bob;ProxyPW=px-Hidden9;Timeout=45\n";
  RunResult r = Run(proxy + "IDCANCEL\n");
  ASSERT_TRUE(r.exited) << Trace(r);
  EXPECT_NE(0, r.code);
  EXPECT_EQ(std::string::npos, ReadAll(CentralFile()).find("ProxyUN=bob"))
      << ReadAll(CentralFile());

  r = Run(proxy + "IDOK SchoolID=42;Password=Secret1\n");
  ASSERT_TRUE(r.exited) << Trace(r);
  EXPECT_EQ(0, r.code) << Trace(r);
  const std::string central = ReadAll(CentralFile());
  EXPECT_NE(std::string::npos, central.find("ProxyUN=bob")) << central;
  EXPECT_NE(std::string::npos, central.find("Timeout=45")) << central;
  // The proxy password is stored scrambled and logged nowhere.
  EXPECT_EQ(std::string::npos, central.find("px-Hidden9"));
  EXPECT_TRUE(Logged("Proxy settings saved un: bob"));
  EXPECT_EQ(std::string::npos, Log().find("px-Hidden9"));
}

TEST_F(AppStart, FirstInstallationRunsItsFormsAndStarts) {
  std::ofstream(root.File("prog/PVLocalSettings.INI"))
      << "[SETTINGS]\r\nSchID=0\r\nDSNNAME=PV_DATA_P\r\nDontWarnNoSound=1\r\n"
      << "SheetFileName=S:\\Data\\contacts.csv\r\n";
  // The set-up copies the program folder's empty database into the school's folder; this
  // one already holds today, so the start goes on without a rollover.
  std::filesystem::remove(root.File("drives/s/Data/Parvisto/PV_DATA_P.mdb"));
  std::filesystem::copy_file(odbc.File("PV_DATA_P.db"), root.File("prog/empty.mdb"));
  // A workstation without a data folder reads its central settings from the current
  // drive's Parvisto folder: here they name the simulator, which confirms the school.
  std::filesystem::create_directories(root.File("drives/c/Parvisto"));
  std::ofstream(root.File("drives/c/Parvisto/PVCentralSettings0.INI"))
      << "[SETTINGS]\r\nAutoUpdate=0\r\nBaseUrl=" << sim.HostPort()
      << "\r\nServiceHost=" << sim.HostPort() << "\r\nWebHost=" << sim.HostPort()
      << "\r\nAudioHost=" << sim.HostPort() << "\r\n";
  // The school's central settings are there already, from its first workstation.
  std::filesystem::create_directories(root.File("drives/s/Data/Parvisto/Parvisto"));
  std::filesystem::copy_file(CentralFile(),
                             root.File("drives/s/Data/Parvisto/Parvisto/PVCentralSettings42.INI"));
  // Before the installation no settings file can say not to warn of a missing sound card.
  const std::string noSound = pv::CMachineFacts().HasSoundDevice() ? "" : "IDOK\n";
  const RunResult r = Run(noSound +
                          "IDOK MISKind=3;First=S:\\Data\\contacts.csv\n"
                          "IDOK SchoolID=42;AreaCode=01632\n"
                          "IDOK\n"
                          "IDOK\n");
  ASSERT_TRUE(r.exited) << Trace(r);
  EXPECT_EQ(0, r.code) << Trace(r);
  // A SEEMIS school's data folder is the Parvisto folder beside its report, and the day
  // log lies in the Parvisto folder of the data folder.
  std::string log;
  const std::string logs = root.File("drives/s/Data/Parvisto/Parvisto/Logs");
  if (std::filesystem::exists(logs))
    for (const auto& e : std::filesystem::directory_iterator(logs)) log += ReadAll(e.path());
  for (const char* line :
       {"Installing PV", "Setup complete", "Start-up complete - closing as asked"})
    EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log << r.errors;
  EXPECT_NE(std::string::npos, r.errors.find("prompt MessageBox: Setup complete!")) << r.errors;
  EXPECT_EQ(std::string::npos, r.errors.find("no answer left")) << r.errors << log;
  const std::string local = ReadAll(root.File("prog/PVLocalSettings.INI"));
  EXPECT_NE(std::string::npos, local.find("SchID=42")) << local;
  EXPECT_NE(std::string::npos, local.find("WSID=1")) << local;
  EXPECT_EQ("WSID=1", ReadAll(root.File("prog/WSID.INI")));
  EXPECT_EQ(ReadAll(root.File("prog/empty.mdb")).size(),
            ReadAll(root.File("drives/s/Data/Parvisto/PV_DATA_P.mdb")).size());
}

// Force New Day from the menu ends the program as its message says; the next start is
// the first of the day and rolls over.
TEST_F(AppStart, ForceNewDayEndsTheProgramAndTheNextStartRollsOver) {
  extraEnv = {{"PV_COMMAND_AFTER_START", "32833"}};
  RunResult r = Run("IDOK SchoolID=42;Password=Secret1\nIDOK\n", {}, false);
  ASSERT_TRUE(r.exited) << Trace(r);
  EXPECT_TRUE(Logged("Program closing down")) << Trace(r);
  EXPECT_EQ("0\n", odbc.Dump("PV_DATA_P.db", "SELECT COUNT(*) FROM [Date]"));
  EXPECT_EQ(std::string::npos, r.errors.find("no answer left")) << r.errors;

  extraEnv.clear();
  std::filesystem::remove_all(root.File("drives/s/Data/Parvisto/Logs"));
  std::filesystem::create_directories(root.File("drives/s/Data/Parvisto/Logs"));
  r = Run("IDOK SchoolID=42;Password=Secret1\n");
  ASSERT_TRUE(r.exited) << Trace(r);
  EXPECT_FALSE(Logged("PV has already been started today")) << Trace(r);
  EXPECT_EQ("1\n", odbc.Dump("PV_DATA_P.db", "SELECT COUNT(*) FROM [Date]")) << Trace(r);
}

// The first start of a day while another workstation reads the shared database: the
// rollover cannot be committed, so the start ends with the message and nothing of the
// new day is written; yesterday stays whole. Once the other lets go, the next start rolls
// over.
TEST_F(AppStart, FailedRolloverEndsTheStartAndTheNextStartRollsOver) {
  ASSERT_TRUE(odbc.Exec("PV_DATA_P.db",
                        "UPDATE [Date] SET [Date] = date([Date], '-1 day');"
                        "INSERT INTO CurrentDay (RecID, SchoolID, CallID, Status) VALUES "
                        "('y1', 42, 5001, 'Aware'), ('y2', 42, 0, 'Ready to Call');"
                        "INSERT INTO Temp2 (RecID) VALUES ('t1');"));
  const std::string yesterday = odbc.Dump("PV_DATA_P.db", "SELECT * FROM [Date]") +
                                odbc.Dump("PV_DATA_P.db", "SELECT * FROM CurrentDay") +
                                odbc.Dump("PV_DATA_P.db", "SELECT * FROM Temp2");
  {
    HeldReadLock reader(odbc.File("PV_DATA_P.db"), "Temp2");
    ASSERT_TRUE(reader.Holding());
    const RunResult r = Run("IDOK SchoolID=42;Password=Secret1\nIDOK\n");
    ASSERT_TRUE(r.exited) << Trace(r);
    EXPECT_NE(0, r.code) << Trace(r);
    EXPECT_NE(std::string::npos,
              r.errors.find("An error has occurred setting up the database\n\nPlease ensure the "
                            "file PV_DATA_P.mdb does not have a 'Read-only' attribute set"))
        << r.errors;
    EXPECT_TRUE(Logged("New Day failed: ")) << Trace(r);
    EXPECT_FALSE(Logged("Start-up complete")) << Trace(r);
    EXPECT_FALSE(Logged("Searching for student data")) << Trace(r);
  }
  EXPECT_EQ(yesterday, odbc.Dump("PV_DATA_P.db", "SELECT * FROM [Date]") +
                           odbc.Dump("PV_DATA_P.db", "SELECT * FROM CurrentDay") +
                           odbc.Dump("PV_DATA_P.db", "SELECT * FROM Temp2"));

  const RunResult r = Run("IDOK SchoolID=42;Password=Secret1\n");
  ASSERT_TRUE(r.exited) << Trace(r);
  EXPECT_EQ(0, r.code) << Trace(r);
  EXPECT_TRUE(Logged("New Day succeeded")) << Trace(r);
  EXPECT_EQ("0\n", odbc.Dump("PV_DATA_P.db", "SELECT COUNT(*) FROM CurrentDay"));
  EXPECT_EQ("1\n", odbc.Dump("PV_DATA_P.db",
                             "SELECT COUNT(*) FROM [Date] WHERE date([Date]) = "
                             "date('now', 'localtime')"));
}

// Help, About Interface shows the interface of the school's MIS and the build; the command
// run once the window is up logs its time.
TEST_F(AppStart, AboutBoxNamesTheInterface) {
  extraEnv = {{"PV_COMMAND_AFTER_START", "57664"}};
  const RunResult r = Run("IDOK SchoolID=42;Password=Secret1\nIDOK\n");
  ASSERT_TRUE(r.exited) << Trace(r);
  EXPECT_NE(std::string::npos,
            r.errors.find("MessageBox: Parvisto - SEEMIS Interface\nParvisto\nBuild ref : 4.104"))
      << r.errors;
  EXPECT_EQ(std::string::npos, r.errors.find("no answer left")) << r.errors;
  // How long the command took, the line the unattended benchmarks read.
  EXPECT_TRUE(Logged("Start-up command 57664 done in ")) << Trace(r);
}

// Administration, Compact database: the form's Compact button compacts the live data
// source's file in place, which shrinks once rows were deleted, and every kept row stays.
TEST_F(AppStart, CompactFromTheMenuShrinksTheDatabaseAndKeepsItsRows) {
  std::string fill = "BEGIN;";
  for (int i = 0; i < 3000; ++i)
    fill += "INSERT INTO PreviousDay (RecID, Surname, TextMessage) VALUES ('gone" +
            std::to_string(i) + "', 'Filler', '" + std::string(300, 'x') + "');";
  for (int i = 0; i < 40; ++i)
    fill += "INSERT INTO PreviousDay (RecID, Surname, TextMessage) VALUES ('keep" +
            std::to_string(i) + "', 'O''Neill', 'kept row " + std::to_string(i) + "');";
  fill += "COMMIT; DELETE FROM PreviousDay WHERE RecID LIKE 'gone%';";
  ASSERT_TRUE(odbc.Exec("PV_DATA_P.db", fill)) << odbc.LastError();
  const std::string file = odbc.File("PV_DATA_P.db");
  const auto before = std::filesystem::file_size(file);
  const std::string kept = "SELECT RecID, Surname, TextMessage FROM PreviousDay ORDER BY RecID";
  const std::string rows = odbc.Dump("PV_DATA_P.db", kept);
  ASSERT_EQ(40u, static_cast<size_t>(std::count(rows.begin(), rows.end(), '\n')));

  extraEnv = {{"PV_COMMAND_AFTER_START", "32840"}};
  // Log-in; the form's Compact button; its message; the form again, closed.
  const RunResult r = Run("IDOK SchoolID=42;Password=Secret1\n1011\nIDOK\nIDCANCEL\n");
  ASSERT_TRUE(r.exited) << Trace(r);
  EXPECT_EQ(0, r.code) << Trace(r);
  EXPECT_TRUE(Logged("Compact db btn pressed")) << Trace(r);
  EXPECT_TRUE(Logged("Compact db ok")) << Trace(r);
  EXPECT_NE(std::string::npos, r.errors.find("Database successfully compacted")) << r.errors;
  EXPECT_EQ(std::string::npos, r.errors.find("no answer left")) << r.errors;

  EXPECT_LT(std::filesystem::file_size(file), before / 2);
  EXPECT_EQ(rows, odbc.Dump("PV_DATA_P.db", kept));
  EXPECT_EQ("ok\n", odbc.Dump("PV_DATA_P.db", "PRAGMA integrity_check"));
  EXPECT_TRUE(std::filesystem::exists(odbc.File("PV_DATA_P.bak")));
}

}  // namespace

// The demo school's workstation for the day's benchmarks: its folders and settings, and
// one start of the real program timed to its main window, its menu command as the program
// logs it and its peak resident memory.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/BenchHelpers.h"
#include "testing/servicesim/SimProcess.h"

namespace bench::day {

using bench::Clock;
using bench::Seconds;
using pv::testing::SimProcess;

constexpr int kSchool = 1234;

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::tm Now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

inline std::string SetId() {
  const std::tm tm = Now();
  return std::to_string(tm.tm_year + 1900 - (tm.tm_mon + 1 < 9 ? 1 : 0));
}

struct ProgramRun {
  double toWindow = -1;  // seconds from the start to the main window
  double total = 0;      // seconds until it closed
  long peakKb = 0;
  double command = -1;  // seconds the menu command took to the refreshed list, as logged
  bool ok = false;
};

class Workstation {
 public:
  // `local` goes before the workstation's own local settings (the first of a key wins);
  // `mis` is the central settings that choose the MIS (CMIS on the data source PV_CMIS).
  Workstation(const std::string& root, SimProcess& sim, const std::string& local = "",
              const std::string& mis = "InterfaceType=2\r\n")
      : root_(root), sim_(sim) {
    for (const char* dir : {"prog", "drives/s/Data/Parvisto/Logs", "drives/s/Data/Parvisto/Audio"})
      std::filesystem::create_directories(root_ + "/" + dir);
    std::ofstream(root_ + "/prog/PVUpdate4") << "updater";
    std::ofstream(root_ + "/prog/PVLocalSettings.INI")
        << "[SETTINGS]\r\n" << local << "SchID=" << kSchool
        << "\r\nWSID=1\r\nDSNNAME=PV_DATA_P\r\nDataFilePath=S:\\Data\r\n"
           "LogFilePath=S:\\Data\\Parvisto\\Logs\r\nAudioPath=S:\\Data\\Parvisto\\Audio\r\n"
           "DontWarnNoSound=1\r\n";
    std::ofstream(root_ + "/drives/s/Data/Parvisto/PVCentralSettings" + std::to_string(kSchool) +
                  ".INI")
        << "[SETTINGS]\r\nSchName=Demo School\r\nSchSTD=01632\r\nCallMode=2\r\nCountry=1\r\n"
        << mis << "AttendType=0\r\nSetID="
        << SetId()
        << "\r\nReasonCodes=N;I;M;O;\r\nLateCodes=L;\r\nAM=1\r\nPM=1\r\nLATE=1\r\n"
           "VoiceMsg=1\r\nAutoUpdate=0\r\nDontWarnNoSound=1\r\n"
        << "BaseUrl=" << sim_.HostPort() << "\r\nServiceHost=" << sim_.HostPort()
        << "\r\nWebHost=" << sim_.PlainHostPort() << "\r\nAudioHost=" << sim_.PlainHostPort()
        << "\r\nTavrelXmlHost=" << sim_.HostPort() << "\r\nDigestHost=" << sim_.HostPort()
        << "\r\n";
    std::ofstream(root_ + "/drives/s/Data/Parvisto/PV_DATA_P.mdb") << "db";
  }

  // One start: the log-in and `answers` from a script, `command` once the window is up,
  // then it closes. `program` is started with `args`; a start with arguments logs in from
  // them.
  ProgramRun Run(int command, const std::string& answers,
                 const std::string& program = PV_PROGRAM_FILE,
                 const std::vector<std::string>& args = {}) {
    const std::string script = root_ + "/answers.txt";
    std::ofstream(script) << (args.empty() ? "IDOK SchoolID=" + std::to_string(kSchool) +
                                                 ";Password=Secret1\n"
                                           : std::string())
                          << answers;
    const std::string log = LogFile();
    const size_t logStart =
        std::filesystem::exists(log) ? static_cast<size_t>(std::filesystem::file_size(log)) : 0;
    ProgramRun run;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("PV_PROGRAM_DIR", (root_ + "/prog").c_str(), 1);
      setenv("PV_DRIVE_ROOT", (root_ + "/drives").c_str(), 1);
      setenv("PV_PROFILE_FILE", (root_ + "/profile.ini").c_str(), 1);
      setenv("PV_SCRIPTED_PROMPTS", script.c_str(), 1);
      setenv("PV_EXIT_AFTER_START", "1", 1);
      if (command > 0) setenv("PV_COMMAND_AFTER_START", std::to_string(command).c_str(), 1);
      if (!freopen((root_ + "/stderr.txt").c_str(), "w", stderr)) _exit(126);
      std::vector<char*> argv;
      for (const std::string& arg : wrapper_) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
      if (run.toWindow < 0) {
        // The program logs this line as its main window shows.
        std::ifstream in(log, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(logStart));
        std::ostringstream fresh;
        fresh << in.rdbuf();
        if (fresh.str().find("Start-up complete - closing as asked") != std::string::npos)
          run.toWindow = Seconds(start);
      }
      if (Seconds(start) > 300) kill(pid, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.total = Seconds(start);
    run.peakKb = usage.ru_maxrss;
    if (command > 0) {
      const std::string text = ReadAll(log);
      const std::string mark = "Start-up command " + std::to_string(command) + " done in ";
      const size_t at = text.find(mark, logStart);
      if (at != std::string::npos) run.command = std::atof(text.c_str() + at + mark.size());
    }
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
  }

  // Each start runs the program under this command (e.g. a tracer and its options);
  // empty runs it on its own.
  void WrapWith(std::vector<std::string> wrapper) { wrapper_ = std::move(wrapper); }

  std::string LogFile() const {
    const std::tm tm = Now();
    char name[32];
    std::strftime(name, sizeof name, "%d-%m-%Y.txt", &tm);
    return root_ + "/drives/s/Data/Parvisto/Logs/" + name;
  }

 private:
  std::string root_;
  SimProcess& sim_;
  std::vector<std::string> wrapper_;
};

}  // namespace bench::day

// Round trips of the demo school's day (2,000 pupils, about 300 marks, or the size given):
// what would cross the network on a school's file server and a remote desktop. The real
// program goes through the day one start a step, as in pv_bench_day: the first start of
// the day (rollover, pupil import), a later start, Get Absent Students, Get Late Students
// and Send/Receive twice, then a start with the day's whole list. Each step runs twice on
// a school of its own: once on its own for its times, once under strace for its counts:
//   - the opens (and looks at) each settings file gets, at each start;
//   - the file-lock calls (fcntl F_SETLK, F_SETLKW, F_GETLK) on each database, per mark,
//     also for each stage of the work that the day log marks: the rollover, the new day's
//     set-up after it, each validation pass of the call list and Send/Receive (a lock call
//     belongs to the stage whose log line was written last before it);
//   - the blocking waits on the X server (a poll of the X connection alone), per pupil asked
//     for a last-absent date.
//
// pv_bench_trips [--pupils N] [--share DIR] [--program FILE]: with --share the school's
// folder and both databases lie in DIR (a network file system mounted there, e.g. by
// bench/trips/share-on-loopback.sh), the program folder stays on the local disk; with
// --program another build of the program goes through the day (an earlier one, to compare);
// with --traces DIR each step's trace is kept there (with PV_TRACE_STACKS=1 in the
// environment, each call's stack with it: where the calls come from).
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchHelpers.h"
#include "bench/day/BenchWorkstation.h"
#include "core/MainFrameModel.h"
#include "platform/OdbcInstaller.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

using namespace bench::day;
using pv::testing::SimProcess;

struct Step {
  const char* name;
  int command;
  const char* answers;
};

const Step kSteps[] = {
    {"first start (rollover, pupil import)", 0, ""},
    {"later start", 0, ""},
    {"Get Absent Students", ID_GET_ABSENT, ""},
    {"Get Late Students", ID_GET_LATE, ""},
    {"Send/Receive (calls up)", ID_SEND_RECEIVE, "IDYES\n"},
    {"Send/Receive (results back)", ID_SEND_RECEIVE, ""},
    {"start with the day's list", 0, ""},
};
constexpr size_t kStepCount = sizeof kSteps / sizeof kSteps[0];

// A stage of a run as the day log marks it: from the line that opens it to the line that
// opens another stage (kOutside: the work of no stage). Lines are matched on the text after
// the log line's tab.
struct Stage {
  const char* name;
  const char* opens;  // the line's text begins so
};

const char kOutside[] = "-";
const Stage kStages[] = {
    {"rollover", "New Day detected"},
    {"new day's set-up", "New Day succeeded"},
    {kOutside, "New Day failed"},
    {"validation pass", "Validating data"},
    {kOutside, "Validated "},
    {"Send/Receive", "Send/Receive button pressed"},
};

// What one traced run did.
struct Counts {
  std::map<std::string, int> opens;  // settings file (and /etc/passwd) -> opens
  std::map<std::string, int> looks;  // the same files -> stat, access and the like
  std::map<std::string, int> locks;  // database file -> lock calls
  std::map<std::string, int> stageLocks;  // stage -> lock calls on the databases
  int xWaits = 0;
  long calls = 0;
};

struct StepFigures {
  ProgramRun run;
  Counts counts;
  int marks = -1;     // marks the command found
  int asked = 0;      // pupils asked for their last absence
  int validated = -1;  // rows of the call list the step's last validation pass went through
  bool traced = false;
};

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsSettingsFile(const std::string& path) {
  if (path == "/etc/passwd") return true;
  const std::string name = BaseName(path);
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(), ::tolower);
  return end == ".ini";
}

// The first quoted text of a traced call: the path of an open or a stat.
std::string FirstQuoted(const std::string& line, size_t from) {
  const size_t open = line.find('"', from);
  if (open == std::string::npos) return "";
  const size_t close = line.find('"', open + 1);
  return close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
}

// The path strace -y shows after a call's first descriptor: "fcntl(5</a/b.db>, ...".
std::string FirstFdPath(const std::string& line, size_t from) {
  const size_t open = line.find('<', from);
  const size_t close = line.find('>', open == std::string::npos ? from : open);
  if (open == std::string::npos || close == std::string::npos) return "";
  return line.substr(open + 1, close - open - 1);
}

// Reads a trace of strace -f -y: one call a line, "<pid> <name>(<arguments>) = <result>";
// a call that another thread's call interrupted is counted on its first line.
Counts ReadTrace(const std::string& file) {
  Counts counts;
  std::ifstream in(file);
  std::string line;
  std::set<std::string> xSockets;
  std::string stage = kOutside;
  while (std::getline(in, line)) {
    size_t at = 0;
    while (at < line.size() && (std::isdigit(static_cast<unsigned char>(line[at])) != 0)) ++at;
    while (at < line.size() && line[at] == ' ') ++at;
    if (line.compare(at, 4, "<...") == 0 || line.compare(at, 3, "+++") == 0 ||
        line.compare(at, 3, "---") == 0)
      continue;
    const size_t paren = line.find('(', at);
    if (paren == std::string::npos) continue;
    const std::string name = line.substr(at, paren - at);
    ++counts.calls;
    if (name == "write") {
      // A day-log line: "write(7</.../Logs/....txt>, "18-12-2026 10:00:00 WSID: 1\tText"...".
      const std::string written = FirstFdPath(line, paren);
      const size_t tab = line.find("\\t", paren);
      if (written.find("/Logs/") == std::string::npos || tab == std::string::npos) continue;
      for (const Stage& s : kStages)
        if (line.compare(tab + 2, std::strlen(s.opens), s.opens) == 0) stage = s.name;
    } else if (name == "openat" || name == "open") {
      const std::string path = FirstQuoted(line, paren);
      if (IsSettingsFile(path)) ++counts.opens[BaseName(path)];
    } else if (name == "newfstatat" || name == "stat" || name == "lstat" || name == "statx" ||
               name == "access" || name == "faccessat" || name == "faccessat2") {
      const std::string path = FirstQuoted(line, paren);
      if (IsSettingsFile(path)) ++counts.looks[BaseName(path)];
    } else if (name == "fcntl" || name == "fcntl64") {
      if (line.find("F_SETLK", paren) != std::string::npos ||
          line.find("F_GETLK", paren) != std::string::npos ||
          line.find("F_OFD_", paren) != std::string::npos) {
        ++counts.locks[BaseName(FirstFdPath(line, paren))];
        ++counts.stageLocks[stage];
      }
    } else if (name == "connect") {
      if (line.find(".X11-unix/X", paren) != std::string::npos)
        xSockets.insert(FirstFdPath(line, paren));
    } else if (name == "poll" || name == "ppoll") {
      // One descriptor, the X connection: the program waits for the X server's answer.
      const size_t list = line.find("], 1,", paren);
      if (list != std::string::npos && line.find("}, {", paren) == std::string::npos &&
          xSockets.count(FirstFdPath(line, paren)) != 0)
        ++counts.xWaits;
    }
  }
  return counts;
}

// The figure the program logs after a marker in the part of the log after `from`.
int LoggedCount(const std::string& log, size_t from, const std::string& after) {
  const size_t at = log.find(after, from);
  if (at == std::string::npos) return -1;
  size_t start = log.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  // "12:00:00 - 275 new absences found": the number right before the text.
  size_t digits = at;
  while (digits > start && log[digits - 1] == ' ') --digits;
  size_t first = digits;
  while (first > start && std::isdigit(static_cast<unsigned char>(log[first - 1])) != 0) --first;
  return first < digits ? std::atoi(log.c_str() + first) : -1;
}

// One day of the school through the real program; `trace` runs each start under strace.
bool RunDay(SimProcess& sim, const std::function<bool()>& school, int pupils,
            const std::string& share, const std::string& program, bool trace,
            const std::string& keepTraces, std::vector<StepFigures>* figures) {
  sim.Reset();
  school();
  OdbcTestEnv env;
  const std::string folder = share.empty() ? env.Dir() : share;
  if (!share.empty()) std::filesystem::create_directories(share);
  const std::string local = folder + "/day.db", cmis = folder + "/cmis.db";
  std::filesystem::remove(local);
  std::filesystem::remove(cmis);
  if (!env.MakeDatabase("PV_DATA_P", "day.db", bench::Schema())) {
    std::fprintf(stderr, "the local database could not be made: %s\n", env.LastError().c_str());
    return false;
  }
  const std::string generate = std::string(PV_DEMO_SCHOOL_EXE) + " --cmis " + env.File("cmis.db") +
                               " --local " + env.File("day.db") + " --set-id " + SetId() +
                               " --pupils " + std::to_string(pupils) + " --absent " +
                               std::to_string(pupils * 270 / 2000) + " --late " +
                               std::to_string(pupils * 30 / 2000) + " > /dev/null";
  if (std::system(generate.c_str()) != 0 || !env.MakeDatabase("PV_CMIS", "cmis.db", "SELECT 1;")) {
    std::fprintf(stderr, "the demo school could not be made\n");
    return false;
  }
  std::string error;
  if (!share.empty()) {
    std::filesystem::copy_file(env.File("day.db"), local);
    std::filesystem::copy_file(env.File("cmis.db"), cmis);
    if (!OdbcInstaller::WriteDataSource("PV_DATA_P", local, &error) ||
        !OdbcInstaller::WriteDataSource("PV_CMIS", cmis, &error)) {
      std::fprintf(stderr, "the data sources could not be moved to the share: %s\n",
                   error.c_str());
      return false;
    }
  }
  // The program folder on the local disk; the school's folder (settings, logs) where the
  // databases are.
  const std::string root = env.File("workstation");
  if (!share.empty()) {
    std::filesystem::remove_all(share + "/s");
    std::filesystem::create_directories(share + "/s");
    std::filesystem::create_directories(root + "/drives");
    std::filesystem::create_directory_symlink(share + "/s", root + "/drives/s");
  }
  Workstation workstation(root, sim, "ShowSMSDlg=1\r\n");
  const std::string traceFile = env.File("trace.txt");
  for (const Step& step : kSteps) {
    StepFigures f;
    f.traced = trace;
    if (trace) {
      // Long enough strings for a day-log line's time, workstation and first words.
      std::vector<std::string> strace = {"/usr/bin/strace", "-f", "-qq", "-y", "-s", "96",
                                         "-o", traceFile};
      const char* stacks = std::getenv("PV_TRACE_STACKS");
      if (stacks != nullptr && std::string(stacks) == "1") strace.push_back("-k");
      strace.insert(strace.end(), {"-e",
                                   "trace=openat,open,newfstatat,stat,lstat,statx,access,"
                                   "faccessat,faccessat2,fcntl,connect,poll,ppoll,write"});
      workstation.WrapWith(strace);
    }
    sim.ClearRequests();
    const std::string log = workstation.LogFile();
    const size_t logStart =
        std::filesystem::exists(log) ? static_cast<size_t>(std::filesystem::file_size(log)) : 0;
    f.run = workstation.Run(step.command, step.answers, program);
    const std::string text = ReadAll(log);
    if (step.command == ID_GET_ABSENT) f.marks = LoggedCount(text, logStart, "new absences found");
    if (step.command == ID_GET_LATE) f.marks = LoggedCount(text, logStart, "new lates found");
    if (step.command == ID_SEND_RECEIVE) f.marks = LoggedCount(text, logStart, " to Parvisto call");
    f.validated = LoggedCount(text, logStart, " row(s) of the call list");
    for (const auto& r : sim.Requests())
      if (r.method.find("LastAbsent") != std::string::npos) ++f.asked;
    if (trace) f.counts = ReadTrace(traceFile);
    if (trace && !keepTraces.empty()) {
      std::filesystem::create_directories(keepTraces);
      std::filesystem::copy_file(traceFile,
                                 keepTraces + "/step" + std::to_string(figures->size() + 1) + ".txt",
                                 std::filesystem::copy_options::overwrite_existing);
    }
    figures->push_back(f);
  }
  return true;
}

std::string Joined(const std::map<std::string, int>& counts, const std::map<std::string, int>& also) {
  std::string text;
  for (const auto& [name, n] : counts) {
    const auto look = also.find(name);
    text += (text.empty() ? "" : ", ") + name + " " + std::to_string(n);
    if (look != also.end()) text += " (+" + std::to_string(look->second) + " looks)";
  }
  for (const auto& [name, n] : also)
    if (counts.count(name) == 0)
      text += (text.empty() ? "" : ", ") + name + " 0 (+" + std::to_string(n) + " looks)";
  return text.empty() ? "-" : text;
}

}  // namespace

int main(int argc, char** argv) {
  // The program needs a display; without one the bench runs itself on a private one.
  if (!std::getenv("DISPLAY")) return bench::RunOnAPrivateDisplay(argc, argv);
  int pupils = 2000;
  std::string share, program = PV_PROGRAM_FILE, keepTraces;
  for (int i = 1; i < argc; i += 2) {
    const std::string arg = argv[i];
    if (i + 1 >= argc ||
        (arg != "--pupils" && arg != "--share" && arg != "--program" && arg != "--traces")) {
      std::fprintf(stderr,
                   "usage: pv_bench_trips [--pupils N] [--share DIR] [--program FILE] "
                   "[--traces DIR]\n");
      return 2;
    }
    if (arg == "--pupils") pupils = std::max(100, std::atoi(argv[i + 1]));
    if (arg == "--share") share = argv[i + 1];
    if (arg == "--program") program = argv[i + 1];
    if (arg == "--traces") keepTraces = argv[i + 1];
  }
  if (access("/usr/bin/strace", X_OK) != 0) {
    std::fprintf(stderr, "strace is needed (scripts/install-deps.sh installs it)\n");
    return 1;
  }
  SimProcess::Options options;
  options.alsoPlainPort = true;
  SimProcess sim(options);
  if (!sim.Start()) {
    std::fprintf(stderr, "the service simulator did not start\n");
    return 1;
  }
  SimProcess::ExportCaFile();
  const std::function<bool()> school = [&sim] {
    return sim.Set("school_id", std::to_string(kSchool)) && sim.Set("admin_password", "Secret1") &&
           sim.Set("result_delay", "0") && sim.Set("result_share", "80") &&
           sim.Set("contact_mobile", "07700 900999") &&
           sim.Set("contact_email", "head@demo-school.example") &&
           sim.Set("contact_amended", "2099-01-01T08:00:00");
  };
  std::vector<StepFigures> timed, traced;
  if (!RunDay(sim, school, pupils, share, program, false, "", &timed) ||
      !RunDay(sim, school, pupils, share, program, true, keepTraces, &traced))
    return 1;

  std::printf("The demo school's day, %d pupils, %s (%s)\n", pupils,
              share.empty() ? "on the local disk" : ("shared folder in " + share).c_str(),
              program.c_str());
  // A command's own figures: its start's (those of the later start) taken off.
  const auto lockCalls = [](const Counts& c) {
    int n = 0;
    for (const auto& [file, calls] : c.locks) n += calls;
    return n;
  };
  const int startLocks = lockCalls(traced[1].counts), startWaits = traced[1].counts.xWaits;
  std::printf("%-38s %9s %9s %6s %10s %10s %8s %8s %6s %9s\n", "step", "window s", "command s",
              "marks", "lock calls", "command's", "per mark", "X waits", "asked", "per pupil");
  bool ok = true;
  for (size_t i = 0; i < kStepCount && i < timed.size() && i < traced.size(); ++i) {
    const StepFigures& t = timed[i];
    const StepFigures& c = traced[i];
    const int locks = lockCalls(c.counts);
    const bool command = kSteps[i].command > 0;
    const int ownLocks = command ? locks - startLocks : locks;
    const int ownWaits = command ? c.counts.xWaits - startWaits : c.counts.xWaits;
    const int marks = t.marks >= 0 ? t.marks : c.marks;
    char perMark[32] = "-", perPupil[32] = "-", marksText[16] = "-", own[16] = "-";
    if (command) std::snprintf(own, sizeof own, "%d", ownLocks);
    if (marks > 0) std::snprintf(perMark, sizeof perMark, "%.1f", 1.0 * ownLocks / marks);
    if (marks >= 0) std::snprintf(marksText, sizeof marksText, "%d", marks);
    if (c.asked > 0) std::snprintf(perPupil, sizeof perPupil, "%.2f", 1.0 * ownWaits / c.asked);
    std::printf("%-38s %9.3f %9.3f %6s %10d %10s %8s %8d %6d %9s%s\n", kSteps[i].name,
                t.run.toWindow, t.run.command, marksText, locks, own, perMark, ownWaits, c.asked,
                perPupil, t.run.ok && c.run.ok ? "" : "  (a run did not end cleanly)");
    ok = ok && t.run.ok && c.run.ok;
  }
  std::printf("(each step is a start of its own: the lock calls are the whole run's; a command's "
              "own figures, and its X waits, are the run's less the later start's)\n");
  std::printf("\nPer step: opens of each settings file (looks at it besides), lock calls per "
              "database, system calls traced\n");
  for (size_t i = 0; i < kStepCount && i < traced.size(); ++i) {
    const Counts& c = traced[i].counts;
    std::string locks;
    for (const auto& [file, n] : c.locks)
      locks += (locks.empty() ? "" : ", ") + file + " " + std::to_string(n);
    std::printf("%s:\n  settings: %s\n  locks: %s\n  traced calls: %ld\n", kSteps[i].name,
                Joined(c.opens, c.looks).c_str(), locks.empty() ? "-" : locks.c_str(), c.calls);
  }
  // The stages' lock calls, per mark of the day (those Get Absent and Get Late found).
  int dayMarks = 0;
  for (size_t i = 0; i < kStepCount && i < timed.size(); ++i)
    if ((kSteps[i].command == ID_GET_ABSENT || kSteps[i].command == ID_GET_LATE) &&
        timed[i].marks > 0)
      dayMarks += timed[i].marks;
  std::printf("\nLock calls per stage of the work (as the day log marks it; per mark: of the "
              "day's %d marks; rows: those the step's first validation pass went through)\n"
              "%-38s %-18s %10s %8s %10s\n",
              dayMarks, "step", "stage", "lock calls", "per mark", "rows");
  for (size_t i = 0; i < kStepCount && i < traced.size(); ++i) {
    for (const Stage& stage : kStages) {
      const auto found = traced[i].counts.stageLocks.find(stage.name);
      if (std::strcmp(stage.name, kOutside) == 0 || found == traced[i].counts.stageLocks.end())
        continue;
      char perMark[32] = "-", rows[16] = "-";
      if (dayMarks > 0) std::snprintf(perMark, sizeof perMark, "%.2f", 1.0 * found->second / dayMarks);
      if (std::strcmp(stage.name, "validation pass") == 0 && traced[i].validated >= 0)
        std::snprintf(rows, sizeof rows, "%d", traced[i].validated);
      std::printf("%-38s %-18s %10d %8s %10s\n", kSteps[i].name, stage.name, found->second,
                  perMark, rows);
    }
  }
  // The targets, from the later start and Get Absent Students. The data sources' file
  // (odbc.ini, the user's found through /etc/passwd) is the program's to read. The driver
  // files (odbcinst.ini and the user's .odbcinst.ini) are the driver manager's own: at a
  // process's first connection it opens both for each key it looks up (the environment
  // handle's pooling and trace keys, then the driver's library and options), and keeps
  // the answers for twenty seconds; nothing a program passes it changes those lookups.
  int worstOpens = 0, dataSourceOpens = 0, driverOpens = 0;
  std::string worstFile = "-";
  for (const auto& [file, n] : traced[1].counts.opens) {
    if (file == "odbc.ini" || file == "passwd") {
      dataSourceOpens = std::max(dataSourceOpens, n);
    } else if (file == "odbcinst.ini" || file == ".odbcinst.ini") {
      driverOpens = std::max(driverOpens, n);
    } else if (n > worstOpens) {
      worstOpens = n;
      worstFile = file;
    }
  }
  std::printf(
      "\ntargets: each settings file opened at most 3 times at a later start (the program's: "
      "most %d, %s; the data sources' odbc.ini (and /etc/passwd for "
      "the user's copy): most %d; the driver manager's own odbcinst.ini lookups: %d); lock "
      "calls in Get Absent Students under 1,000 (%d for %d marks); X waits in Get Absent "
      "Students under 300 (%d for %d pupils asked)\n",
      worstOpens, worstFile.c_str(), dataSourceOpens, driverOpens,
      lockCalls(traced[2].counts) - startLocks, timed[2].marks,
      traced[2].counts.xWaits - startWaits, traced[2].asked);
  return ok ? 0 : 1;
}

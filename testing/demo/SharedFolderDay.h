// Several workstations of the demo CMIS school on one shared folder and one shared local
// database, each the real program: after the day's first start, every workstation presses
// Get Absent Students and then Send/Receive, each at a random moment, as offices do; the
// service simulator is slowed as a real service is. Each workstation's start runs one
// command unattended (scripted answers) and closes. A run is judged against one
// workstation's day on the same data: which pupils are listed, which calls the service
// took in, and every message shown. Used by the end-to-end test and the soak bench. A
// second day has one workstation send its calls to a slowed service while another starts,
// runs Get Late Students and edits two pupils' contact sheets: how long that one waits,
// whether the upload's heartbeat moves meanwhile, and what is lost or sent twice.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/demo/OtherComputer.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/platform_db/OdbcTestEnv.h"

extern char** environ;

namespace shareddemo {

using pv::testing::SimProcess;

constexpr int kSchool = 1234;
constexpr int kGetAbsent = 32834;
constexpr int kGetLate = 32784;
constexpr int kSendReceive = 32772;
constexpr int kUngreySendReceive = 32861;
constexpr int kForceNewDay = 32833;

struct DayOptions {
  std::string program;        // the program file
  std::string demoSchoolExe;  // the demo school's generator
  std::string schemaFile;
  int pupils = 2000, absent = 270, late = 30;
  int maxOffsetMs = 1000;          // each press comes 0..this after the last step
  int serviceDelayMs = 150;        // every request to the service takes this long
  int programTimeoutSec = 240;     // a start that runs longer is killed
  std::string dayFile = "day.db";  // the day's database, in the run's folder
  int requestTimeoutSec = 0;       // the program's Timeout setting; 0 leaves its default
  int unansweredHoldSec = 0;       // the program's UnansweredHold setting; 0 leaves its default
  // Set in every start's environment (the upload lock's shortened pace, say).
  std::map<std::string, std::string> env;
  // The workstation number written for workstation k (k when not given; 0 for none).
  std::map<int, int> wsids;
  // Set in the environment of workstation k's starts (another computer's name, say).
  std::map<int, std::map<std::string, std::string>> stationEnv;
  // The computer workstation k's starts run on (this machine when not given).
  std::map<int, PlayedComputer> stationComputers;
};

// The slowed day's row: the other workstation's start and Get Late Students while the
// first one's calls go up, one request at a time, to a service that takes `delay` over each.
struct SlowDayResult {
  double uploadSec = 0;          // the first workstation's Send/Receive
  double otherSec = 0;           // the other's start and Get Late, from its start to its end
  bool otherEndedFirst = false;  // it ended before the upload did
  int callsReceived = 0;         // calls the service took in
  int receivedTwice = 0;         // calls that reached the service more than once
  int notSent = 0;               // rows ready to call left without their call at the end
  int lostWrites = 0;            // log lines of writes given up as the database was busy
  bool clean = true;
  // The other workstation's sheet edits, each its own start that opens a pupil's line of
  // the call list and adds a number on its Contacts page, while the upload goes on: one
  // pupil of the upload, one it listed late itself.
  double editsSec = 0;  // both edits, from the first one's start to the last one's end
  int edits = 0;        // edits made
  int editsKept = 0;    // edits found in the database at the end of the day
  // The upload lock's heartbeat as another workstation sees it (the later of the beat
  // file and the lock's BusyBeat), read every `beatReadMs` while the upload runs.
  int beatReads = 0;           // reads that found the lock held
  int beatMoves = 0;           // reads that found it moved on since the one before
  double longestStillSec = 0;  // the longest it stood still between two reads
  std::vector<std::string> shown;
  std::string problems;
};

// What a run left: the table's row.
struct DayResult {
  int listed = 0;                  // rows of the call list
  int duplicates = 0;              // rows beyond one per pupil and session
  int leftOut = 0;                 // pupils one workstation lists that these did not
  int callsReceived = 0;           // pupils whose call the service took in
  int receivedTwice = 0;           // calls that reached the service more than once
  int notSent = 0;                 // calls one workstation sends that these did not
  int messages = 0;                // messages shown (the scripted questions aside)
  int wordless = 0;                // messages with no words
  bool clean = true;               // every start ended by itself with status 0
  std::vector<std::string> shown;  // the messages' texts
  std::string problems;            // starts that did not end cleanly
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string SetId() {
  const std::time_t now = std::time(nullptr);
  const std::tm tm = *std::localtime(&now);
  return std::to_string(tm.tm_year + 1900 - (tm.tm_mon + 1 < 9 ? 1 : 0));
}

// `at` in faketime's absolute form (local time): a clock that starts there and runs on.
inline std::string FaketimeAt(std::time_t at) {
  char text[32] = {0};
  std::strftime(text, sizeof text, "@%Y-%m-%d %H:%M:%S", std::localtime(&at));
  return text;
}

// The questions the unattended steps answer; anything else counts as a message.
inline bool IsExpectedQuestion(const std::string& text) {
  return text.rfind("Send ", 0) == 0 && text.find(" new call(s) to Parvisto") != std::string::npos;
}

// The message boxes a start showed, from the scripted prompter's lines on its error
// stream ("prompt MessageBox: <text> -> <result>").
inline std::vector<std::string> MessagesOf(const std::string& errors) {
  std::vector<std::string> out;
  static const std::regex line(
      "prompt MessageBox: ([\\s\\S]*?) -> -?[0-9]+( \\(no answer left\\))?\n");
  for (std::sregex_iterator it(errors.begin(), errors.end(), line), end; it != end; ++it)
    out.push_back((*it)[1].str());
  return out;
}

// A start that another thread watches while it runs: its process, once there, and the
// file of its error stream (the prompts it met), written before the process is.
struct RunningStart {
  std::atomic<pid_t> pid{0};
  std::string errors;
};
// More of a start: further commands after `command` ("32772,32772"), each once the
// file `between` exists, and the process to watch.
struct StartExtras {
  std::string more;
  std::string between;
  RunningStart* running = nullptr;
  std::map<std::string, std::string> env;  // set in this start's environment
  std::vector<std::string> unset;          // taken out of this start's environment
  PlayedComputer computer;                 // the computer it runs on, when not its station's
};

class SharedFolderDay {
 public:
  explicit SharedFolderDay(DayOptions options) : options_(std::move(options)) {}

  // The simulator, the school's files and, unless `baseline` is false, one workstation's
  // day for the comparison.
  bool Prepare(std::string* error, bool baseline = true) {
    SimProcess::Options simOptions;
    simOptions.alsoPlainPort = true;
    sim_ = std::make_unique<SimProcess>(simOptions);
    if (!sim_->Start()) return Fail(error, "the service simulator did not start");
    SimProcess::ExportCaFile();
    if (!env_.MakeDatabase("PV_DATA_P", "template.db", ReadAll(options_.schemaFile)))
      return Fail(error, "the local database could not be made: " + env_.LastError());
    const std::string generate = options_.demoSchoolExe + " --cmis " + env_.File("cmis.db") +
                                 " --local " + env_.File("template.db") + " --set-id " + SetId() +
                                 " --pupils " + std::to_string(options_.pupils) + " --absent " +
                                 std::to_string(options_.absent) + " --late " +
                                 std::to_string(options_.late) + " > /dev/null";
    if (std::system(generate.c_str()) != 0 || !env_.MakeDatabase("PV_CMIS", "cmis.db", "SELECT 1;"))
      return Fail(error, "the demo school could not be made");
    // The data source of the day's database: each run starts from the template.
    if (!env_.MakeDatabase("PV_DATA_P", options_.dayFile, "SELECT 1;"))
      return Fail(error, "the day's data source could not be made");
    if (!baseline) return true;
    baseline_ = true;
    DayResult one = Run(1, 1);
    baseline_ = false;
    if (!one.clean || one.messages != 0)
      return Fail(error, "one workstation's day did not run cleanly: " + one.problems +
                             (one.shown.empty() ? "" : " / " + one.shown[0]));
    if (expectedRows_.empty() || expectedCalls_.empty())
      return Fail(error, "one workstation's day listed or sent nothing");
    return true;
  }

  int ExpectedRows() const { return static_cast<int>(expectedRows_.size()); }
  int ExpectedCalls() const { return static_cast<int>(expectedCalls_.size()); }

  // One day of `workstations` workstations; `seed` chooses the moments of the presses.
  DayResult Run(int workstations, unsigned seed) {
    DayResult result;
    NewDay(workstations);

    // The day's first start (rollover, the pupil list from the MIS), on the first
    // workstation alone, as the first office in does.
    Collect(Start(1, 0, ""), result);
    if (!Slow(options_.serviceDelayMs, "", &result.problems)) {
      result.clean = false;
      return result;
    }
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> offset(0, options_.maxOffsetMs);
    std::vector<std::thread> threads;
    std::vector<std::vector<Outcome>> outcomes(static_cast<size_t>(workstations));
    for (int k = 1; k <= workstations; ++k) {
      const int first = offset(random), second = offset(random);
      threads.emplace_back([this, k, first, second, &outcomes] {
        std::this_thread::sleep_for(std::chrono::milliseconds(first));
        // A workstation that finds every absent pupil listed already says so.
        outcomes[static_cast<size_t>(k - 1)].push_back(Start(k, kGetAbsent, "IDOK\n"));
        std::this_thread::sleep_for(std::chrono::milliseconds(second));
        outcomes[static_cast<size_t>(k - 1)].push_back(Start(k, kSendReceive, "IDYES\nIDOK\n"));
      });
    }
    for (std::thread& t : threads) t.join();
    for (const auto& list : outcomes)
      for (const Outcome& o : list) Collect(o, result);
    if (!Quick(&result.problems)) result.clean = false;
    // The last Send/Receive of the day: calls that waited for another workstation's
    // upload go now.
    Collect(Start(1, kSendReceive, "IDYES\nIDOK\n"), result);
    Judge(result);
    return result;
  }

  std::string Db(const std::string& sql) { return env_.Dump(options_.dayFile, sql); }
  // Workstation `k`'s day log, every file of it.
  std::string LogText(int k) const {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(
             Shared("drives/s/Data/Parvisto/Logs" + std::to_string(k))))
      all += ReadAll(e.path());
    return all;
  }

  // The service simulator, to change its settings between presses.
  SimProcess& Sim() { return *sim_; }
  // A file of the run's folder.
  std::string File(const std::string& name) const { return env_.File(name); }

  // The day's database afresh from the school's template, the shared folder and the
  // workstations' settings, the simulator as the day's start finds it.
  void NewDay(int workstations) {
    std::error_code ec;
    std::filesystem::remove_all(env_.File("shared"), ec);
    std::filesystem::copy_file(env_.File("template.db"), env_.File(options_.dayFile),
                               std::filesystem::copy_options::overwrite_existing, ec);
    std::filesystem::remove(env_.File(options_.dayFile + "-journal"), ec);
    sim_->Reset();
    sim_->Set("school_id", std::to_string(kSchool));
    sim_->Set("admin_password", "Secret1");
    sim_->Set("result_delay", "0");
    sim_->Set("result_share", "80");
    sim_->Set("contact_mobile", "07700 900999");
    sim_->Set("contact_email", "head@demo-school.example");
    sim_->Set("contact_amended", "2099-01-01T08:00:00");
    WriteSharedFolder();
    for (int k = 1; k <= workstations; ++k) WriteWorkstation(k);
  }

  // One start of workstation `k` that presses `command` (0: the start alone) with
  // `answers` to its questions: whether it ended cleanly, and the messages it showed.
  struct Press {
    bool clean = false;
    std::vector<std::string> shown;
    std::string problems;  // what kept the press from being the one described
  };
  Press PressOnce(int k, int command, const std::string& answers) {
    return ToPress(Start(k, command, answers));
  }
  // Several commands, separated by commas, one after the other in one start.
  Press PressEach(int k, const std::string& commands, const std::string& answers,
                  StartExtras extras = StartExtras()) {
    const size_t comma = commands.find(',');
    if (comma != std::string::npos) extras.more = commands.substr(comma + 1);
    return ToPress(Start(k, std::atoi(commands.c_str()), answers, "", extras));
  }

  // The pupils listed now: the number of rows, and those one workstation's day lists
  // that are missing.
  DayResult Listed() {
    DayResult result;
    const bool baseline = baseline_;
    baseline_ = false;
    Judge(result);
    baseline_ = baseline;
    return result;
  }

  // Workstation 1 sends the calls listed to a service slowed by `delayMs` over each
  // upload request, and `meanwhile` runs once the first batch is on its way (the
  // database taken away, say; `running` shows the start meanwhile). The press, once it
  // has ended.
  Press SendWhile(int delayMs, const std::function<void()>& meanwhile,
                  RunningStart* running = nullptr) {
    Press refused;
    if (!Slow(delayMs, "AddCallNewSP", &refused.problems)) return refused;
    const size_t before = LogText(1).size();
    Outcome upload;
    std::thread first([&] {
      StartExtras extras;
      extras.running = running;
      upload = Start(1, kSendReceive, "IDYES\nIDOK\nIDOK\nIDOK\nIDOK\nIDOK\n", "", extras);
    });
    WaitForFirstBatch(1, before);
    meanwhile();
    first.join();
    Press press = ToPress(upload);
    if (!Quick(&press.problems)) press.clean = false;
    return press;
  }

  // Workstation 1 sends the calls listed to a service slowed by `delayMs` over each upload
  // request, and hangs (stopped, as a frozen computer or a debugger stops it) while its
  // first request is in flight. Workstation 2 runs Get Late Students, then presses
  // Send/Receive in one start: at once, and again `quietSec` later. Then the holder goes
  // on, and once any call without an answer may be asked about it sends what is left.
  struct HungDay {
    double lateSec = 0;  // workstation 2's start and Get Late Students during the hang
    bool lateClean = false;
    std::string lateLog;     // what workstation 2 logged over its start and Get Late
    double hungSec = 0;      // how long the holder hung
    bool takenOver = false;  // workstation 2 cleared the holder's lock
    Press first;             // workstation 2's Send/Receive presses during the hang
    Press holder;            // the holder's start, once it went on
    Press last;              // its Send/Receive afterwards
    int callsReceived = 0, receivedTwice = 0, notSent = 0;
    std::string problems;  // what kept the day from being the one described
  };
  HungDay HungHolder(int delayMs, int quietSec) {
    HungDay result;
    NewDay(2);
    PressOnce(1, 0, "");
    PressOnce(1, kGetAbsent, "IDOK\n");
    if (!Slow(delayMs, "AddCallNewSP", &result.problems)) return result;
    const size_t before = LogText(1).size();
    RunningStart holder;
    Outcome upload;
    std::thread first = HolderUpload(&holder, &upload);
    WaitForFirstBatch(1, before);
    while (holder.pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Hung with its request in flight: its first batch marked and the lock confirmed,
    // both committed, and the database not held at the moment it stopped (a stop inside
    // a transaction would hold the database for everyone, which is not this day).
    for (int i = 0; i < 6000; ++i) {
      if (std::atoi(Db("SELECT COUNT(*) FROM CallsBeingSent").c_str()) > 0 &&
          Db("SELECT BusyBeat > BusySince FROM DbBusy") == "1\n")
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int i = 0; i < 500; ++i) {
      kill(holder.pid, SIGSTOP);
      while (!IsStopped(holder.pid)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (DatabaseFree()) break;
      kill(holder.pid, SIGCONT);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto hung = std::chrono::steady_clock::now();
    const auto lateStart = std::chrono::steady_clock::now();
    result.lateClean = PressOnce(2, 0, "").clean;
    result.lateClean = PressOnce(2, kGetLate, "IDOK\nIDOK\n").clean && result.lateClean;
    result.lateSec =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - lateStart).count();
    result.lateLog = LogText(2);
    // One start that presses Send/Receive twice, the second time once `go` is there; the
    // answers: the first press's message, then those of an upload taken over.
    const std::string go = Station(2, "go");
    RunningStart other;
    Outcome pressed;
    std::thread second([&] {
      StartExtras extras;
      extras.more = std::to_string(kSendReceive);
      extras.between = go;
      extras.running = &other;
      pressed = Start(2, kSendReceive, "IDOK\nIDYES\nIDOK\nIDOK\nIDOK\nIDOK\n", "", extras);
    });
    // The quiet time counts from the first press, when workstation 2 first saw the lock.
    while (other.pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 0;
         i < 6000 && ReadAll(other.errors).find("prompt MessageBox:") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::seconds(quietSec));
    Quick(&result.problems);
    std::ofstream(go) << "go";
    second.join();
    result.hungSec = std::chrono::duration<double>(std::chrono::steady_clock::now() - hung).count();
    result.takenOver = LogText(2).find("Upload lock cleared") != std::string::npos;
    kill(holder.pid, SIGCONT);
    first.join();
    std::filesystem::remove(go);
    result.first = ToPress(pressed);
    result.holder = ToPress(upload);
    WaitForHeldCalls();
    result.last = PressOnce(1, kSendReceive, "IDYES\nIDOK\nIDOK\nIDOK\n");
    // A request the holder gave up on ends at the service before the day is judged.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    CountCalls(&result.callsReceived, &result.receivedTwice, &result.notSent);
    return result;
  }

  // Workstation 1 sends the calls listed and stops itself at the stop point `stopAt`
  // (as a frozen computer or a debugger stops it). Workstation 2 presses Send/Receive at
  // once, and again `quietSec` later: both presses in one start that stays open, or each
  // in a start of its own. Then the holder is let go, and once any call held back may be
  // asked about, workstation 2 sends what is left.
  struct TakeOverDay {
    bool stopped = false;      // the holder stopped at the point
    double takeOverSec = -1;   // from the holder's stop until workstation 2 held the lock
    double pressedSec = 0;     // from the holder's stop until workstation 2's presses ended
    Press first;               // workstation 2's first press (and, when open, the second)
    Press second;              // its press after the quiet time, in a start of its own
    Press holder;              // the holder's start, once it went on
    Press last;                // workstation 2's Send/Receive at the end
    std::string holderLog;     // what the holder logged once it went on
    std::string otherLog;      // what workstation 2 logged
    std::string holderErrors;  // the end of the holder's error stream
    int callsReceived = 0, receivedTwice = 0, notSent = 0;
  };
  TakeOverDay TakeOver(const std::string& stopAt, bool fresh, int quietSec) {
    TakeOverDay result;
    NewDay(2);
    PressOnce(1, 0, "");
    PressOnce(1, kGetAbsent, "IDOK\n");
    RunningStart holder;
    Outcome upload;
    std::thread first = HolderUpload(&holder, &upload, {{"PV_TEST_STOP_AT", stopAt}});
    using Clock = std::chrono::steady_clock;
    while (holder.pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 0; i < 6000 && !result.stopped; ++i) {
      result.stopped = IsStopped(holder.pid);
      if (!result.stopped) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto stoppedAt = Clock::now();
    if (!result.stopped) {
      kill(holder.pid, SIGKILL);
      first.join();
      return result;
    }
    // When workstation 2 took the lock over, watched from outside.
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
      while (watching && result.takeOverSec < 0) {
        if (LogText(2).find("Upload lock cleared") != std::string::npos)
          result.takeOverSec = std::chrono::duration<double>(Clock::now() - stoppedAt).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    const std::string answers = "IDOK\nIDYES\nIDOK\nIDOK\nIDOK\nIDOK\n";
    if (fresh) {
      result.first = PressOnce(2, kSendReceive, answers);
      std::this_thread::sleep_until(stoppedAt + std::chrono::seconds(quietSec + 2));
      result.second = PressOnce(2, kSendReceive, "IDYES\nIDOK\nIDOK\nIDOK\nIDOK\n");
    } else {
      const std::string go = Station(2, "go");
      std::thread goLater([&] {
        std::this_thread::sleep_until(stoppedAt + std::chrono::seconds(quietSec + 2));
        std::ofstream(go) << "go";
      });
      StartExtras extras;
      extras.more = std::to_string(kSendReceive);
      extras.between = go;
      result.first = ToPress(Start(2, kSendReceive, answers, "", extras));
      goLater.join();
      std::filesystem::remove(go);
    }
    const auto pressed = Clock::now();
    result.pressedSec = std::chrono::duration<double>(pressed - stoppedAt).count();
    watching = false;
    watcher.join();
    // The watcher may have read the line only after the press had ended; the press's
    // process had written it by then.
    if (result.takeOverSec > result.pressedSec) result.takeOverSec = result.pressedSec;
    // A log line written as the start closed is seen only now: at most this long.
    if (result.takeOverSec < 0 && LogText(2).find("Upload lock cleared") != std::string::npos)
      result.takeOverSec = std::chrono::duration<double>(pressed - stoppedAt).count();
    const size_t before = LogText(1).size();
    kill(holder.pid, SIGCONT);
    first.join();
    result.holder = ToPress(upload);
    const size_t tail = upload.errors.size() > 3000 ? upload.errors.size() - 3000 : 0;
    result.holderErrors = upload.errors.substr(tail);
    result.holderLog = LogText(1).substr(before);
    WaitForHeldCalls();
    result.last = PressOnce(2, kSendReceive, "IDYES\nIDOK\nIDOK\nIDOK\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    CountCalls(&result.callsReceived, &result.receivedTwice, &result.notSent);
    result.otherLog = LogText(2);
    return result;
  }

  // Workstation 1 sends the calls listed and stops itself at the stop point `stopAt`.
  // Workstation 2 presses Send/Receive at once and again `quietSec` later, in one start
  // that stays open, takes the upload over and sends the calls to a service slowed by
  // `delayMs` over each upload request. Once workstation 2 holds the lock, workstation 1
  // is let go and ends while workstation 2 still sends; the lock's beat file is read
  // meanwhile, as the others watch it.
  struct WokenDay {
    bool stopped = false;     // the holder stopped at the point
    bool woke = false;        // let go once workstation 2 held the lock
    bool endedFirst = false;  // it ended while workstation 2 still held the lock
    int reads = 0;            // reads of the beat file from then until workstation 2 let go
    int missing = 0;          // of those, reads that found no line of workstation 2's hold
    double longestMissingSec = 0;
    bool replaced = false;  // another file came in its place meanwhile (it was removed)
    Press taker;            // workstation 2's presses
    Press holder;           // the holder's start, once it went on
    Press last;             // workstation 2's Send/Receive at the end
    int callsReceived = 0, receivedTwice = 0, notSent = 0;
    std::string problems;
  };
  WokenDay WokenHolder(const std::string& stopAt, int quietSec, int delayMs) {
    WokenDay result;
    using Clock = std::chrono::steady_clock;
    NewDay(2);
    PressOnce(1, 0, "");
    PressOnce(1, kGetAbsent, "IDOK\n");
    RunningStart holder;
    Outcome upload;
    std::atomic<bool> holderEnded{false};
    std::thread first([&] {
      StartExtras extras;
      extras.running = &holder;
      extras.env = {{"PV_TEST_STOP_AT", stopAt}};
      upload = Start(1, kSendReceive, "IDYES\nIDOK\nIDOK\nIDOK\nIDOK\nIDOK\n", "", extras);
      holderEnded = true;
    });
    while (holder.pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 0; i < 6000 && !result.stopped; ++i) {
      result.stopped = IsStopped(holder.pid);
      if (!result.stopped) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto stoppedAt = Clock::now();
    if (!result.stopped || !Slow(delayMs, "AddCallNewSP", &result.problems)) {
      kill(holder.pid, SIGKILL);
      kill(holder.pid, SIGCONT);
      first.join();
      return result;
    }
    const std::string go = Station(2, "go");
    std::thread goLater([&] {
      std::this_thread::sleep_until(stoppedAt + std::chrono::seconds(quietSec + 2));
      std::ofstream(go) << "go";
    });
    Outcome taken;
    std::atomic<bool> takerEnded{false};
    std::thread second([&] {
      StartExtras extras;
      extras.more = std::to_string(kSendReceive);
      extras.between = go;
      taken = Start(2, kSendReceive, kYesToAll, "", extras);
      takerEnded = true;
    });
    // Workstation 2's hold, once its beat file names it.
    const std::string beatFile = env_.File(options_.dayFile) + ".lockbeat";
    // The lock's holder and the start of its hold; false while the database is held.
    const auto readLock = [&](long long* holderNo, long long* since) {
      return std::sscanf(Db("SELECT Busy, BusySince FROM DbBusy").c_str(), "%lld|%lld", holderNo,
                         since) == 2;
    };
    const auto lineOf = [&](long long since) {
      long long owner = 0, fileSince = 0;
      return std::sscanf(ReadAll(beatFile).c_str(), "%lld %lld", &owner, &fileSince) == 2 &&
             owner == 2 && fileSince == since;
    };
    const auto inode = [&] {
      struct stat st {};
      return stat(beatFile.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    long long holderNo = 0, since = 0;
    const auto limit = Clock::now() + std::chrono::seconds(options_.programTimeoutSec);
    while (Clock::now() < limit && !takerEnded &&
           !(readLock(&holderNo, &since) && holderNo == 2 && lineOf(since)))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const ino_t firstInode = inode();
    result.woke = holderNo == 2 && kill(holder.pid, SIGCONT) == 0;
    Clock::time_point missingFrom;
    bool wasMissing = false;
    while (result.woke && Clock::now() < limit) {
      long long nowHolder = 0, nowSince = 0;
      if (!readLock(&nowHolder, &nowSince)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      if (nowHolder != 2 || nowSince != since) break;
      if (holderEnded) result.endedFirst = true;
      ++result.reads;
      const bool there = lineOf(since);
      if (!there) {
        ++result.missing;
        if (!wasMissing) missingFrom = Clock::now();
        result.longestMissingSec =
            std::max(result.longestMissingSec,
                     std::chrono::duration<double>(Clock::now() - missingFrom).count());
      }
      wasMissing = !there;
      if (inode() != 0 && inode() != firstInode) result.replaced = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    first.join();
    second.join();
    goLater.join();
    std::filesystem::remove(go);
    Quick(&result.problems);
    result.holder = ToPress(upload);
    if (!result.holder.clean)
      result.problems +=
          "the holder did not end cleanly: " +
          upload.errors.substr(upload.errors.size() > 300 ? upload.errors.size() - 300 : 0);
    result.taker = ToPress(taken);
    WaitForHeldCalls();
    result.last = PressOnce(2, kSendReceive, "IDYES\nIDOK\nIDOK\nIDOK\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    CountCalls(&result.callsReceived, &result.receivedTwice, &result.notSent);
    return result;
  }

  // Workstation 1 sends the calls listed to a service slowed by `delayMs` over each upload
  // request and is killed (kill -9) `killAfterMs` after its second request left, that
  // request still in flight. It is started again at once and Send/Receive pressed there;
  // once every call held back may be asked about, once more.
  // A new day of one workstation, started and its absent pupils listed, and the service
  // slowed by `delayMs` over each upload request; false, said in `problems`, when the
  // simulator would not slow it.
  bool ListedAndSlowed(int delayMs, std::string* problems) {
    NewDay(1);
    PressOnce(1, 0, "");
    PressOnce(1, kGetAbsent, "IDOK\n");
    return Slow(delayMs, "AddCallNewSP", problems);
  }

  // Answers to a press whose messages come in an order that differs between versions:
  // every question is a yes, and a message's OK ignores the answer.
  static constexpr const char* kYesToAll = "IDYES\nIDYES\nIDYES\nIDYES\nIDYES\nIDYES\nIDYES\n";

  struct RestartDay {
    bool killed = false;  // killed with its second request in flight
    Press restart;        // the start after the kill, with its press
    Press last;           // the press once the hold is over
    std::string restartLog;
    int receivedTwice = 0;  // by the time the dead request has landed, before the last press
    int callsReceived = 0, receivedTwiceAtEnd = 0, notSent = 0;
  };
  RestartDay KilledInFlight(int delayMs, int killAfterMs) {
    RestartDay result;
    std::string problems;
    if (!ListedAndSlowed(delayMs, &problems)) return result;
    RunningStart holder;
    Outcome upload;
    std::thread first = HolderUpload(&holder, &upload);
    while (holder.pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The second request has left once the first batch has its call ids and the second
    // is marked.
    for (int i = 0; i < 12000; ++i) {
      if (std::atoi(Db("SELECT COUNT(*) FROM CurrentDay WHERE CallID > 0").c_str()) > 0 &&
          std::atoi(Db("SELECT COUNT(*) FROM CallsBeingSent").c_str()) > 0)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
    result.killed = kill(holder.pid, SIGKILL) == 0;
    first.join();
    const size_t before = LogText(1).size();
    const auto restarted = std::chrono::steady_clock::now();
    result.restart = PressOnce(1, kSendReceive, kYesToAll);
    result.restartLog = LogText(1).substr(before);
    // The dead request lands at the service.
    std::this_thread::sleep_until(restarted + std::chrono::milliseconds(delayMs + 1000));
    int received = 0, notSent = 0;
    CountCalls(&received, &result.receivedTwice, &notSent);
    Quick(&problems);
    WaitForHeldCalls();
    result.last = PressOnce(1, kSendReceive, kYesToAll);
    CountCalls(&result.callsReceived, &result.receivedTwiceAtEnd, &result.notSent);
    return result;
  }

  // Workstation 1 sends the calls listed to a service slowed by `delayMs` over each upload
  // request, on `firstComputer`; while it does, a second copy of the program with the same
  // workstation number starts, with `secondEnv` in its environment (its own profile, say)
  // on `secondComputer` (this machine, or another computer), and presses Send/Receive.
  // Then, once every call held back may be asked about, workstation 1 presses once more.
  struct SecondCopyDay {
    Press first;   // the upload
    Press second;  // the second copy's start and press
    Press last;
    std::string secondLog;
    int held = 0;  // calls the second copy held as in doubt
    int callsReceived = 0, receivedTwice = 0, notSent = 0;
  };
  SecondCopyDay SecondCopy(int delayMs, const std::map<std::string, std::string>& secondEnv,
                           const PlayedComputer& firstComputer = PlayedComputer(),
                           const PlayedComputer& secondComputer = PlayedComputer()) {
    SecondCopyDay result;
    std::string problems;
    if (!ListedAndSlowed(delayMs, &problems)) return result;
    const size_t before = LogText(1).size();
    Outcome upload;
    std::thread first([&] {
      StartExtras extras;
      extras.computer = firstComputer;
      upload = Start(1, kSendReceive, "IDYES\nIDOK\nIDOK\nIDOK\nIDOK\nIDOK\n", "", extras);
    });
    WaitForFirstBatch(1, before);
    const size_t secondFrom = LogText(1).size();
    StartExtras extras;
    extras.env = secondEnv;
    extras.computer = secondComputer;
    result.second = ToPress(Start(1, kSendReceive, kYesToAll, "", extras));
    result.secondLog = LogText(1).substr(secondFrom);
    // The calls it held, as its log says (they may have left the table by the end, once the
    // request they were in came back).
    static const std::regex heldLine(
        "(\\d+) call\\(s\\) went to Parvisto but no answer came in time");
    std::smatch held;
    if (std::regex_search(result.secondLog, held, heldLine)) result.held = std::stoi(held[1].str());
    first.join();
    result.first = ToPress(upload);
    Quick(&problems);
    WaitForHeldCalls();
    result.last = PressOnce(1, kSendReceive, kYesToAll);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    CountCalls(&result.callsReceived, &result.receivedTwice, &result.notSent);
    return result;
  }

  // A day of two workstations whose upload lock went from under workstation 1's upload.
  struct LockDay {
    Press first;         // workstation 1's presses
    Press second;        // workstation 2's presses meanwhile
    Press last1, last2;  // Send/Receive on each once the hold is over
    int held = 0;        // calls workstation 2 said it held
    int callsReceived = 0, receivedTwice = 0, notSent = 0;
    int pupilsTwice = 0;  // calls beyond the first of a pupil (a row listed again is a new call)
    std::string problems;
  };

  // Workstation 1 sends the calls listed to a service slowed by `delayMs` over each upload
  // request; once its first request is in flight workstation 2 clears its lock: by the
  // "Un Grey Send/Receive button" command answered Yes, then Send/Receive in the same
  // start; or by the day's rollover (Force New Day, then a start, as the office does the
  // next morning), Get Absent Students and Send/Receive. Then, once any call held back may be asked
  // about, Send/Receive on both.
  enum class Clearing { kUngrey, kRollover };
  LockDay ClearedInFlight(Clearing how, int delayMs) {
    LockDay result;
    if (!ListedAndSlowed(delayMs, &result.problems)) return result;
    WriteWorkstation(2);
    const size_t before = LogText(1).size();
    RunningStart holder;
    Outcome upload;
    std::thread first = HolderUpload(&holder, &upload);
    WaitForFirstBatch(1, before);
    StartExtras extras;
    extras.more = std::to_string(kSendReceive);
    if (how == Clearing::kUngrey) {
      result.second = ToPress(Start(2, kUngreySendReceive, kYesToAll, "", extras));
    } else {
      // Force New Day warns that calls were sent today (Yes) and closes the program; the
      // next start rolls the day over, lists the day's absent pupils again and sends.
      const Press forced = PressOnce(2, kForceNewDay, kYesToAll);
      result.second = ToPress(Start(2, kGetAbsent, kYesToAll, "", extras));
      result.second.shown.insert(result.second.shown.begin(), forced.shown.begin(),
                                 forced.shown.end());
      result.second.clean = result.second.clean && forced.clean;
    }
    first.join();
    result.first = ToPress(upload);
    static const std::regex held("([0-9]+) call\\(s\\) went to Parvisto but no answer");
    for (const std::string& text : result.second.shown) {
      std::smatch m;
      if (std::regex_search(text, m, held)) result.held += std::atoi(m[1].str().c_str());
    }
    Quick(&result.problems);
    BothSendTheRest(delayMs, result);
    return result;
  }

  // Workstation 1 sends the calls listed to a service slowed by `delayMs` over each upload
  // request, in a start that stays open for a second press; once its first request is in
  // flight the folder of the shared database (the day's file must lie in a folder of its
  // own) is renamed away for `awaySec`, so that the run's end cannot release the lock.
  // Once it is back, workstation 1 presses Send/Receive again and then workstation 2
  // does; then, once any call held back may be asked about, both once more.
  LockDay ReleaseFailed(int delayMs, int awaySec) {
    LockDay result;
    if (!ListedAndSlowed(delayMs, &result.problems)) return result;
    WriteWorkstation(2);
    const std::string folder =
        std::filesystem::path(env_.File(options_.dayFile)).parent_path().string();
    const std::string away = folder + ".away";
    const std::string go = Station(1, "go");
    const size_t before = LogText(1).size();
    Outcome pressed;
    std::thread first([&] {
      StartExtras extras;
      extras.more = std::to_string(kSendReceive);
      extras.between = go;
      pressed = Start(1, kSendReceive, kYesToAll, "", extras);
    });
    WaitForFirstBatch(1, before);
    std::error_code ec;
    std::filesystem::rename(folder, away, ec);
    if (ec) result.problems += "the shared folder could not be renamed: " + ec.message() + "; ";
    std::this_thread::sleep_for(std::chrono::seconds(awaySec));
    std::filesystem::rename(away, folder, ec);
    Quick(&result.problems);
    std::ofstream(go) << "go";
    first.join();
    std::filesystem::remove(go, ec);
    result.first = ToPress(pressed);
    result.second = PressOnce(2, kSendReceive, kYesToAll);
    BothSendTheRest(delayMs, result);
    return result;
  }

  // One start of workstation `k` pressing `commands` on a clock set with faketime to
  // `clock` (its form of FAKETIME) from the start's stop before the day's first run on:
  // until then this machine's clock, so that its log-in meets the simulator's certificate,
  // made at the build, within its dates. `realStamps`: the shared folder's files keep the
  // stamps of this machine's clock, as a file server's clock does. When this machine's
  // clock is itself faked (a whole run at another date), the start's clock replaces it and
  // whatever else is preloaded stays, so `clock` is best given as an absolute time taken
  // from this process's clock.
  Press PressOnClockFromFirstRun(int k, const std::string& commands, const std::string& answers,
                                 const std::string& clock, bool realStamps,
                                 const std::string& faketimeLib) {
    const std::string spec = Station(k, "faketime-spec.txt");
    std::ofstream(spec) << FaketimeAt(std::time(nullptr)) << "\n";
    RunningStart running;
    StartExtras extras;
    extras.running = &running;
    std::string preload;
    if (const char* outer = std::getenv("LD_PRELOAD")) {
      std::stringstream entries(outer);
      std::string entry;
      while (std::getline(entries, entry, ':'))
        if (!entry.empty() && entry != faketimeLib) preload += entry + ":";
    }
    preload += faketimeLib;
    extras.env = {{"LD_PRELOAD", preload},
                  {"FAKETIME_TIMESTAMP_FILE", spec},
                  {"FAKETIME_NO_CACHE", "1"},
                  {"PV_TEST_STOP_AT", "before-first-run"}};
    // FAKETIME in the environment would win over the file.
    extras.unset = {"FAKETIME"};
    if (realStamps)
      extras.env["NO_FAKE_STAT"] = "1";
    else
      extras.unset.push_back("NO_FAKE_STAT");
    const size_t comma = commands.find(',');
    if (comma != std::string::npos) extras.more = commands.substr(comma + 1);
    Outcome outcome;
    std::thread start(
        [&] { outcome = Start(k, std::atoi(commands.c_str()), answers, "", extras); });
    while (running.pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    bool stopped = false;
    for (int i = 0; i < 12000 && !stopped; ++i) {
      stopped = IsStopped(running.pid);
      if (!stopped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ofstream(spec) << clock << "\n";
    kill(running.pid, SIGCONT);
    start.join();
    Press press = ToPress(outcome);
    if (!stopped) press.problems += "the start did not stop before the day's first run; ";
    return press;
  }

  // The calls the service took in beyond the first for the same pupil: a pupil listed again
  // after the rows were emptied comes as a call of a row of its own, taken in once.
  int PupilsCalledTwice() {
    std::map<std::string, int> calls;
    for (const SimProcess::Call& call : sim_->Calls())
      if (call.method == 8) ++calls[call.recId];
    int twice = 0;
    for (const auto& pupil : calls) twice += pupil.second - 1;
    return twice;
  }

  // Waits until every call held back after a time-out may be asked about again.
  void WaitForHeldCalls() {
    const long long heldUntil =
        std::atoll(Db("SELECT COALESCE(MAX(AskAfter), 0) FROM CallsBeingSent").c_str());
    while (heldUntil > 0 && std::time(nullptr) <= heldUntil)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }

  // The calls the service took in, those it took more than once, and the rows ready to
  // call left without their call.
  void CountCalls(int* received, int* twice, int* notSent) {
    *received = *twice = 0;
    for (const SimProcess::Call& call : sim_->Calls()) {
      if (call.method != 8) continue;
      ++*received;
      if (call.receipts > 1) *twice += call.receipts - 1;
    }
    *notSent = std::atoi(
        Db("SELECT COUNT(*) FROM CurrentDay WHERE CallID = 0 AND Status LIKE 'Ready%'").c_str());
  }

  // One workstation lists the day's absent pupils and sends their calls to a service
  // slowed by `delayMs` over each upload request; once the upload is under way the second
  // workstation starts, runs Get Late Students and adds a number to two pupils' contact
  // sheets, while the lock's heartbeat is read every `beatReadMs`. Then the service is
  // quick again, and once any call left without an answer may be asked about, the first
  // workstation sends what is left.
  SlowDayResult SlowService(int delayMs, int beatReadMs = 5000) {
    SlowDayResult result;
    DayResult day;
    NewDay(2);
    Collect(Start(1, 0, ""), day);
    Collect(Start(1, kGetAbsent, "IDOK\n"), day);
    if (!Slow(delayMs, "AddCallNewSP", &result.problems)) {
      result.clean = false;
      return result;
    }
    const size_t before = LogText(1).size();
    using Clock = std::chrono::steady_clock;
    const auto uploadStart = Clock::now();
    Clock::time_point uploadEnd;
    Outcome upload;
    std::atomic<bool> uploading{true};
    std::thread first([&] {
      upload = Start(1, kSendReceive, "IDYES\nIDOK\nIDOK\nIDOK\nIDOK\nIDOK\n");
      uploadEnd = Clock::now();
      uploading = false;
    });
    std::thread watcher([&] { WatchBeat(uploading, beatReadMs, result); });
    WaitForFirstBatch(1, before);
    const auto otherStart = Clock::now();
    Collect(Start(2, 0, ""), day);
    Collect(Start(2, kGetLate, "IDOK\nIDOK\n"), day);
    const auto otherEnd = Clock::now();
    // The sheet edits: a pupil of the upload (one whose call has not gone yet while there
    // is one), and one listed late just now.
    struct Edit {
      std::string recId, number;
    };
    std::vector<Edit> edits;
    for (const char* sql :
         {"SELECT RecID FROM CurrentDay WHERE Session NOT LIKE 'LATE%' AND Status NOT LIKE "
          "'UNABLE%' ORDER BY CallID = 0 DESC, RecID DESC LIMIT 1",
          "SELECT RecID FROM CurrentDay WHERE Session LIKE 'LATE%' ORDER BY RecID LIMIT 1"}) {
      std::string recId = Db(sql);
      recId = recId.substr(0, recId.find('\n'));
      if (!recId.empty()) edits.push_back({recId, "07700900" + std::to_string(101 + edits.size())});
    }
    const auto editsStart = Clock::now();
    for (const Edit& edit : edits) {
      Collect(
          Start(2, 0, "WINDOW Contacts/1002=" + edit.number + ";Contacts/1132;OK\n", edit.recId),
          day);
    }
    const auto editsEnd = Clock::now();
    first.join();
    watcher.join();
    Collect(upload, day);
    if (!Quick(&result.problems)) result.clean = false;
    result.uploadSec = std::chrono::duration<double>(uploadEnd - uploadStart).count();
    result.otherSec = std::chrono::duration<double>(otherEnd - otherStart).count();
    result.editsSec = std::chrono::duration<double>(editsEnd - editsStart).count();
    result.edits = static_cast<int>(edits.size());
    result.otherEndedFirst = editsEnd < uploadEnd;
    // The office presses again at once, as after a time-out it does; then, once every call
    // that got no answer may be asked about, once more.
    Collect(Start(1, kSendReceive, "IDYES\nIDOK\nIDOK\nIDOK\n"), day);
    WaitForHeldCalls();
    Collect(Start(1, kSendReceive, "IDYES\nIDOK\nIDOK\nIDOK\n"), day);
    Collect(Start(2, kSendReceive, "IDYES\nIDOK\nIDOK\nIDOK\n"), day);
    // A slowed request that the first upload gave up on ends at the service before the
    // day is judged.
    std::this_thread::sleep_until(uploadEnd + std::chrono::milliseconds(delayMs + 1000));

    CountCalls(&result.callsReceived, &result.receivedTwice, &result.notSent);
    // An edit is kept when its number is among the pupil's added numbers and on the
    // pupil's line of the call list.
    for (const Edit& edit : edits) {
      const std::string pupil = "'" + edit.recId + "'", number = "'" + edit.number + "'";
      result.editsKept += Db("SELECT COUNT(*) FROM UnRestricted WHERE StudentID = " + pupil +
                             " AND PhoneNo = " + number) != "0\n" &&
                          Db("SELECT COUNT(*) FROM CurrentDay WHERE RecID = " + pupil + " AND " +
                             number + " IN (DayPhone, Phone2, Phone3, Phone4, Phone5)") != "0\n";
    }
    static const std::regex lost(
        "could not be committed|StorePreviousDayResult failed|database is locked");
    for (int k = 1; k <= 2; ++k) {
      const std::string text = LogText(k);
      result.lostWrites +=
          static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), lost), {}));
    }
    result.clean = day.clean;
    result.problems = day.problems;
    result.shown = day.shown;
    return result;
  }

 private:
  struct Outcome {
    int workstation = 0;
    int command = 0;
    bool clean = false;
    std::string errors;
  };

  // A slowed request given up on lands at the service; once any call held back may be
  // asked about, Send/Receive on workstation 1 and then 2; the calls counted.
  void BothSendTheRest(int delayMs, LockDay& day) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs + 1000));
    WaitForHeldCalls();
    day.last1 = PressOnce(1, kSendReceive, kYesToAll);
    day.last2 = PressOnce(2, kSendReceive, kYesToAll);
    CountCalls(&day.callsReceived, &day.receivedTwice, &day.notSent);
    day.pupilsTwice = PupilsCalledTwice();
  }

  // Whether a start ended cleanly, and the messages it showed.
  static Press ToPress(const Outcome& o) {
    Press press;
    press.clean = o.clean && o.errors.find("no answer left") == std::string::npos;
    for (const std::string& text : MessagesOf(o.errors))
      if (!IsExpectedQuestion(text)) press.shown.push_back(text);
    return press;
  }

  // The service slowed by `delayMs` over each request whose path holds `match` (every
  // request when empty), and quick again; false, and why added to `problems`, when the
  // simulator did not take it: a day that meant to meet a slow service and met a quick
  // one would pass without testing anything.
  bool Slow(int delayMs, const std::string& match, std::string* problems) {
    if (sim_->SetFailure("slow", 0, delayMs, match, 0)) return true;
    *problems += "the service simulator refused to slow its replies by " + std::to_string(delayMs) +
                 " ms" + (match.empty() ? "" : " for " + match) + "; ";
    return false;
  }
  bool Quick(std::string* problems) {
    if (sim_->ClearFailure()) return true;
    *problems += "the service simulator refused to answer quickly again; ";
    return false;
  }

  static bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
  }

  // The upload lock as another workstation reads it: its holder and the start of its
  // hold from DbBusy, its beat the later of the lock's BusyBeat and the holder's beat file
  // beside the database (which no database lock holds back). False while it is free, or
  // when neither can be read.
  struct Beat {
    long long holder = 0, since = 0, beat = 0;
  };
  bool ReadBeat(Beat* out) {
    Beat row;
    const std::string text = Db("SELECT Busy, BusySince, COALESCE(BusyBeat, 0) FROM DbBusy");
    const bool read =
        std::sscanf(text.c_str(), "%lld|%lld|%lld", &row.holder, &row.since, &row.beat) == 3;
    if (read && row.holder == 0) return false;
    Beat file;
    const std::string line = ReadAll(env_.File(options_.dayFile) + ".lockbeat");
    const bool inFile =
        std::sscanf(line.c_str(), "%lld %lld %lld", &file.holder, &file.since, &file.beat) == 3 &&
        (!read || (file.holder == row.holder && file.since == row.since));
    if (!read && !inFile) return false;
    *out = read ? row : file;
    if (inFile && file.beat > out->beat) out->beat = file.beat;
    return true;
  }

  // Reads the heartbeat every `everyMs` while `running`: how often it moved, and the
  // longest it stood still, as another workstation would judge the holder.
  void WatchBeat(const std::atomic<bool>& running, int everyMs, SlowDayResult& result) {
    using Clock = std::chrono::steady_clock;
    Beat last;
    bool seen = false;
    Clock::time_point moved;
    while (running) {
      const auto next = Clock::now() + std::chrono::milliseconds(everyMs);
      while (running && Clock::now() < next)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!running) break;
      Beat now;
      if (!ReadBeat(&now)) continue;
      const auto at = Clock::now();
      ++result.beatReads;
      const bool sameHold = seen && now.holder == last.holder && now.since == last.since;
      if (!sameHold || now.beat != last.beat) {
        if (sameHold) ++result.beatMoves;
        moved = at;
      }
      result.longestStillSec =
          std::max(result.longestStillSec, std::chrono::duration<double>(at - moved).count());
      last = now;
      seen = true;
    }
  }

  // Waits until workstation `k`'s first batch of calls is on its way: its log has the
  // count of the calls beyond the `before` bytes it had, and a moment has passed.
  void WaitForFirstBatch(int k, size_t before) const {
    for (int i = 0; i < 6000; ++i) {
      const std::string text = LogText(k);
      if (text.size() > before && text.find("to Parvisto call", before) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }

  std::string Shared(const std::string& rel) const { return env_.File("shared/" + rel); }
  std::string Station(int k, const std::string& rel) const {
    return env_.File("shared/ws" + std::to_string(k) + "/" + rel);
  }

  void WriteSharedFolder() {
    std::filesystem::create_directories(Shared("drives/s/Data/Parvisto/Audio"));
    std::ofstream(Shared("drives/s/Data/Parvisto/PV_DATA_P.mdb")) << "db";
    std::ofstream(
        Shared("drives/s/Data/Parvisto/PVCentralSettings" + std::to_string(kSchool) + ".INI"))
        << "[SETTINGS]\r\nSchName=Demo School\r\nSchSTD=01632\r\nCallMode=2\r\nCountry=1\r\n"
           "InterfaceType=2\r\nAttendType=0\r\nSetID="
        << SetId()
        << "\r\nReasonCodes=N;I;M;O;\r\nLateCodes=L;\r\nAM=1\r\nPM=1\r\nLATE=1\r\n"
           "VoiceMsg=1\r\nAutoUpdate=0\r\nDontWarnNoSound=1\r\n"
        << (options_.requestTimeoutSec > 0
                ? "Timeout=" + std::to_string(options_.requestTimeoutSec) + "\r\n"
                : std::string())
        << (options_.unansweredHoldSec > 0
                ? "UnansweredHold=" + std::to_string(options_.unansweredHoldSec) + "\r\n"
                : std::string())
        << "BaseUrl=" << sim_->HostPort() << "\r\nServiceHost=" << sim_->HostPort()
        << "\r\nWebHost=" << sim_->PlainHostPort() << "\r\nAudioHost=" << sim_->PlainHostPort()
        << "\r\nTavrelXmlHost=" << sim_->HostPort() << "\r\nDigestHost=" << sim_->HostPort()
        << "\r\n";
  }

  // A workstation's own program folder and settings; its day log in its own folder of
  // the shared drive.
  void WriteWorkstation(int k) {
    const std::string ws = std::to_string(k);
    starts_[k] = 0;  // made here, so that the threads only change their own count
    std::filesystem::create_directories(Station(k, "prog"));
    std::filesystem::create_directories(Shared("drives/s/Data/Parvisto/Logs" + ws));
    std::ofstream(Station(k, "prog/PVUpdate4")) << "updater";
    std::ofstream(Station(k, "prog/PVLocalSettings.INI"))
        << "[SETTINGS]\r\nShowSMSDlg=1\r\nSchID=" << kSchool
        << "\r\nWSID=" << (options_.wsids.count(k) != 0 ? std::to_string(options_.wsids.at(k)) : ws)
        << "\r\nDSNNAME=PV_DATA_P\r\nDataFilePath=S:\\Data\r\nLogFilePath=S:\\Data\\Parvisto\\Logs"
        << ws << "\r\nAudioPath=S:\\Data\\Parvisto\\Audio\r\nDontWarnNoSound=1\r\n";
  }

  // Workstation 1's Send/Receive, answered yes and OK, on a thread of its own:
  // `holder` names its process once it runs, `upload` gets what it did once it has ended.
  std::thread HolderUpload(RunningStart* holder, Outcome* upload,
                           std::map<std::string, std::string> env = {}) {
    return std::thread([this, holder, upload, env = std::move(env)] {
      StartExtras extras;
      extras.running = holder;
      extras.env = env;
      *upload = Start(1, kSendReceive, "IDYES\nIDOK\nIDOK\nIDOK\nIDOK\nIDOK\n", "", extras);
    });
  }

  // One start of workstation `k`: the log-in and `answers` from its script, the line of
  // the call list of pupil `openRow` opened (when given) and `command` once its window is
  // up, then it closes. Safe from several threads: the child only
  // redirects its error stream and runs the program with an environment made here.
  Outcome Start(int k, int command, const std::string& answers, const std::string& openRow = "",
                const StartExtras& extras = StartExtras()) {
    Outcome outcome;
    outcome.workstation = k;
    outcome.command = command;
    const std::string tag = std::to_string(command) + "-" + std::to_string(++starts_[k]);
    const std::string script = Station(k, "answers-" + tag + ".txt");
    std::ofstream(script) << "IDOK SchoolID=" << kSchool << ";Password=Secret1\n" << answers;
    const std::string errors = Station(k, "stderr-" + tag + ".txt");
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const size_t eq = entry.find('=');
      if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    vars["PV_PROGRAM_DIR"] = Station(k, "prog");
    vars["PV_DRIVE_ROOT"] = Shared("drives");
    vars["PV_PROFILE_FILE"] = Station(k, "profile.ini");
    vars["PV_SCRIPTED_PROMPTS"] = script;
    vars["PV_EXIT_AFTER_START"] = "1";
    for (const auto& v : options_.env) vars[v.first] = v.second;
    if (options_.stationEnv.count(k) != 0)
      for (const auto& v : options_.stationEnv.at(k)) vars[v.first] = v.second;
    for (const auto& v : extras.env) vars[v.first] = v.second;
    for (const std::string& name : extras.unset) vars.erase(name);
    if (!openRow.empty())
      vars["PV_OPEN_ROW_AFTER_START"] = openRow;
    else
      vars.erase("PV_OPEN_ROW_AFTER_START");
    if (command > 0)
      vars["PV_COMMAND_AFTER_START"] =
          std::to_string(command) + (extras.more.empty() ? "" : "," + extras.more);
    else
      vars.erase("PV_COMMAND_AFTER_START");
    if (!extras.between.empty())
      vars["PV_BETWEEN_COMMANDS_FILE"] = extras.between;
    else
      vars.erase("PV_BETWEEN_COMMANDS_FILE");
    std::vector<std::string> entries;
    for (const auto& v : vars) entries.push_back(v.first + "=" + v.second);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    std::string program = options_.program;
    char* argv[] = {&program[0], nullptr};
    const int errorFd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    PlayedComputer computer = extras.computer;
    if (computer.hostName.empty() && options_.stationComputers.count(k) != 0)
      computer = options_.stationComputers.at(k);
    const ComputerSetUp computerSetUp(computer, Station(k, ""));
    const pid_t pid = fork();
    if (pid == 0) {
      if (errorFd < 0 || dup2(errorFd, 2) < 0) _exit(126);
      if (!computerSetUp.Become()) _exit(125);
      execve(argv[0], argv, envp.data());
      _exit(127);
    }
    if (errorFd >= 0) close(errorFd);
    if (extras.running != nullptr) {
      extras.running->errors = errors;
      extras.running->pid = pid;
    }
    int status = 0;
    // The time a test holds the start stopped is not the start's: its deadline moves on
    // meanwhile.
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options_.programTimeoutSec);
    auto looked = std::chrono::steady_clock::now();
    bool killed = false;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      const auto now = std::chrono::steady_clock::now();
      if (IsStopped(pid)) deadline += now - looked;
      looked = now;
      if (now > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        killed = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    outcome.clean = !killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    outcome.errors = ReadAll(errors);
    // How a start that did not end cleanly ended, for the test's words about it.
    if (killed)
      outcome.errors +=
          "\n(killed: still running after " + std::to_string(options_.programTimeoutSec) + " s)\n";
    else if (WIFSIGNALED(status))
      outcome.errors += "\n(ended by signal " + std::to_string(WTERMSIG(status)) + ")\n";
    else if (!outcome.clean)
      outcome.errors += "\n(exit status " + std::to_string(WEXITSTATUS(status)) + ")\n";
    return outcome;
  }

  // Whether no connection holds the day's database, not even for reading: an exclusive
  // hold of it is had at once.
  bool DatabaseFree() const {
    sqlite3* db = nullptr;
    bool free = false;
    if (sqlite3_open(env_.File(options_.dayFile).c_str(), &db) == SQLITE_OK) {
      sqlite3_busy_timeout(db, 0);
      free = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
      if (free) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return free;
  }

  // Whether process `pid` is stopped (by a signal or its own stop point).
  static bool IsStopped(pid_t pid) {
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    const size_t name = stat.rfind(')');
    return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'T';
  }

  void Collect(const Outcome& o, DayResult& result) {
    if (!o.clean) {
      result.clean = false;
      result.problems += "workstation " + std::to_string(o.workstation) + " command " +
                         std::to_string(o.command) + " did not end cleanly; ";
    }
    if (o.errors.find("no answer left") != std::string::npos) {
      result.clean = false;
      result.problems +=
          "workstation " + std::to_string(o.workstation) + " met a prompt it had no answer for; ";
    }
    for (const std::string& text : MessagesOf(o.errors)) {
      if (IsExpectedQuestion(text)) continue;
      ++result.messages;
      if (text.find_first_not_of(" \t\r\n") == std::string::npos) ++result.wordless;
      result.shown.push_back(text);
    }
  }

  static std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.insert(line);
    return out;
  }

  void Judge(DayResult& result) {
    const std::string school = std::to_string(kSchool);
    result.listed =
        std::atoi(Db("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID = " + school).c_str());
    const std::set<std::string> rows =
        Lines(Db("SELECT RecID || ' ' || Session FROM CurrentDay WHERE SchoolID = " + school));
    result.duplicates = result.listed - static_cast<int>(rows.size());
    std::map<std::string, int> received;
    for (const SimProcess::Call& call : sim_->Calls()) {
      if (call.method != 8) continue;
      received[call.recId] += 1;
      if (call.receipts > 1) result.receivedTwice += call.receipts - 1;
    }
    for (const auto& r : received)
      if (r.second > 1) result.receivedTwice += r.second - 1;
    result.callsReceived = static_cast<int>(received.size());
    if (baseline_) {
      expectedRows_ = rows;
      expectedCalls_.clear();
      for (const auto& r : received) expectedCalls_.insert(r.first);
      return;
    }
    for (const std::string& row : expectedRows_) result.leftOut += rows.count(row) == 0;
    for (const std::string& call : expectedCalls_) result.notSent += received.count(call) == 0;
  }

  DayOptions options_;
  OdbcTestEnv env_;
  std::unique_ptr<SimProcess> sim_;
  std::map<int, int> starts_;
  bool baseline_ = false;
  std::set<std::string> expectedRows_;
  std::set<std::string> expectedCalls_;
};

}  // namespace shareddemo

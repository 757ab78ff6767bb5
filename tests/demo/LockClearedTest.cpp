// Another workstation's upload lock cleared while its request is in flight, or a lock
// whose release did not take: the real program on one shared folder, with the service
// simulator slowed. The office clears the lock with "Un Grey Send/Receive button" and
// presses Send/Receive, or the day is rolled over (Force New Day, then a start), at a slow
// service and at a quick one; or the shared folder is renamed away for half a minute at
// the end of an upload. No call reaches the service twice and none is left unsent: the
// calls that may be in flight are held and said; the question names the upload at work;
// a workstation whose release did not take releases it at its next press and is never
// told about itself as another copy. Each row runs in a process of its own, all at once;
// the quiet time is the program's, and so is the hold in the first row (the request in
// flight settles its calls when its reply comes); the others shorten the hold.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testing/demo/SharedFolderDay.h"
#include "tests/platform/TempFolder.h"

namespace {

using shareddemo::DayOptions;
using shareddemo::SharedFolderDay;

// What a row measured, one item to a line: counts first, then what each office was told.
struct RowResult {
  bool ran = false;
  int callsReceived = 0, receivedTwice = 0, held = 0, notSent = 0, pupilsTwice = 0;
  bool clean = false;
  std::string problems;
  std::vector<std::pair<std::string, std::string>> told;  // who, what
};

std::string Said(const SharedFolderDay::Press& press) {
  std::string all;
  for (const std::string& text : press.shown) all += "<" + text + "> ";
  return all;
}

std::string Flat(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

std::string Write(const RowResult& r) {
  std::ostringstream out;
  out << r.callsReceived << ' ' << r.receivedTwice << ' ' << r.held << ' ' << r.notSent << ' '
      << r.pupilsTwice << ' ' << (r.clean ? 1 : 0) << '\n'
      << Flat(r.problems) << '\n';
  for (const auto& t : r.told) out << t.first << '\t' << Flat(t.second) << '\n';
  return out.str();
}

RowResult Read(const std::string& text) {
  RowResult r;
  std::istringstream in(text);
  int clean = 0;
  if (!(in >> r.callsReceived >> r.receivedTwice >> r.held >> r.notSent >> r.pupilsTwice >> clean))
    return r;
  r.ran = true;
  r.clean = clean == 1;
  std::string line;
  std::getline(in, line);
  std::getline(in, r.problems);
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) r.told.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return r;
}

// A row in a process of its own and its own process group, so that its folders, data
// sources and simulator are its own and every program it started ends with it: the group
// is ended on every way out.
class RowProcess {
 public:
  RowProcess(const std::function<RowResult()>& row, const std::string& file) {
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      // Ended with the test, should the test itself be killed (its time-out).
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const std::string text = Write(row());
      std::ofstream(file) << text;
      _exit(0);
    }
    if (pid_ > 0) setpgid(pid_, pid_);
  }
  ~RowProcess() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    if (!reaped_) waitpid(pid_, nullptr, 0);
  }
  RowProcess(const RowProcess&) = delete;
  RowProcess& operator=(const RowProcess&) = delete;
  void Wait() {
    if (pid_ > 0 && !reaped_) waitpid(pid_, nullptr, 0);
    reaped_ = true;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

TEST(LockClearedTest, ALockClearedOrNotReleasedNeverSendsACallTwice) {
  enum Kind { kUngrey, kRollover, kReleaseFails };
  struct Case {
    const char* name;
    Kind kind;
    int delayMs;      // the service's time over each upload request
    int absent;       // pupils absent: batches of 20
    int minReceived;  // calls the service must have taken in by the end
    bool ownHold;
  };
  const Case cases[] = {
      {"un-grey during another's upload, a slow service", kUngrey, 15000, 54, 40, true},
      {"un-grey during another's upload, a quick service", kUngrey, 1500, 200, 150, false},
      // The new day keeps the calls in flight, lists the others again and sends them.
      {"the day's rollover during another's upload", kRollover, 15000, 54, 53, false},
      {"a release that fails, the shared folder away for 30 s", kReleaseFails, 12000, 54, 40,
       false},
  };
  // Where each row leaves its result.
  const TempFolder results;
  std::vector<std::unique_ptr<RowProcess>> rows;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    rows.push_back(std::make_unique<RowProcess>(
        [c] {
          DayOptions options;
          options.program = PV_PROGRAM_FILE;
          options.demoSchoolExe = PV_DEMO_SCHOOL_EXE;
          options.schemaFile = PV_SCHEMA_FILE;
          options.pupils = 400 + 5 * c.absent;
          options.absent = c.absent;
          options.late = 6;
          options.requestTimeoutSec = 20;
          // Longer than the slowest request takes, so that one in flight lands within it.
          options.unansweredHoldSec = c.ownHold ? 0 : 40;
          options.programTimeoutSec = c.ownHold ? 1500 : 300;
          // The shared database in a folder of its own, which can be renamed away.
          options.dayFile = "share/day.db";
          RowResult r;
          SharedFolderDay day(options);
          std::filesystem::create_directories(day.File("share"));
          if (!day.Prepare(&r.problems, false)) return r;
          const SharedFolderDay::LockDay d =
              c.kind == kReleaseFails
                  ? day.ReleaseFailed(c.delayMs, 30)
                  : day.ClearedInFlight(c.kind == kUngrey ? SharedFolderDay::Clearing::kUngrey
                                                          : SharedFolderDay::Clearing::kRollover,
                                        c.delayMs);
          r.callsReceived = d.callsReceived;
          r.receivedTwice = d.receivedTwice;
          r.held = d.held;
          r.notSent = d.notSent;
          r.pupilsTwice = d.pupilsTwice;
          r.problems = d.problems;
          r.told = {{c.kind == kReleaseFails ? "workstation 1, its two presses"
                                             : "workstation 1, its upload",
                     Said(d.first)},
                    {c.kind == kReleaseFails ? "workstation 2, its press once the folder was back"
                                             : "workstation 2, clearing and Send/Receive",
                     Said(d.second)},
                    {"workstation 1 at the end", Said(d.last1)},
                    {"workstation 2 at the end", Said(d.last2)}};
          r.clean = d.first.clean && d.second.clean && d.last1.clean && d.last2.clean;
          return r;
        },
        results.File("row" + std::to_string(i) + ".txt")));
  }
  for (auto& row : rows) row->Wait();
  for (size_t i = 0; i < rows.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const RowResult r = Read(shareddemo::ReadAll(results.File("row" + std::to_string(i) + ".txt")));
    ASSERT_TRUE(r.ran) << "the row's process ended without a result";
    std::printf("%s: received %d, twice %d, pupils called twice %d, held %d, not sent %d\n", c.name,
                r.callsReceived, r.receivedTwice, r.pupilsTwice, r.held, r.notSent);
    for (const auto& t : r.told) std::printf("  %s: %s\n", t.first.c_str(), t.second.c_str());
    EXPECT_EQ("", r.problems);
    EXPECT_TRUE(r.clean);
    EXPECT_EQ(0, r.receivedTwice);
    EXPECT_EQ(0, r.pupilsTwice);
    EXPECT_EQ(0, r.notSent);
    EXPECT_LE(c.minReceived, r.callsReceived);
    std::string told;
    for (const auto& t : r.told) told += t.second + "\n";
    // No office is told about itself as another copy.
    EXPECT_EQ(std::string::npos, told.find("already running on this computer")) << told;
    if (c.kind == kUngrey) {
      // The question named the upload at work before Yes, and the calls that may have been
      // in flight were held and said.
      EXPECT_NE(std::string::npos,
                r.told[1].second.find("Workstation 1 is sending calls to Parvisto now: it has "
                                      "held the upload lock since "))
          << r.told[1].second;
      EXPECT_LT(0, r.held) << r.told[1].second;
    }
    if (c.kind == kRollover) {
      // The uploading office is told that the new day removed the calls it had not sent.
      EXPECT_NE(std::string::npos,
                r.told[0].second.find("A new day was started on another workstation while "
                                      "these calls were being sent"))
          << r.told[0].second;
    }
    if (c.kind == kReleaseFails) {
      // Its own lock, released at its next press: the other workstation is not kept waiting.
      EXPECT_EQ(std::string::npos, r.told[0].second.find("Workstation 1 is sending")) << told;
      EXPECT_EQ(std::string::npos, r.told[1].second.find("Workstation 1 ")) << told;
    }
  }
}

}  // namespace

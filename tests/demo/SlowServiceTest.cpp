// Two workstations of one school on one shared folder, each the real program, and a slow
// service: while one sends its calls, the other starts, runs Get Late Students and adds a
// number to two pupils' contact sheets without waiting for that upload, and sees the
// upload's heartbeat move at every beat; no write is given up, no edit lost, no call
// reaches the service twice, and every call goes in the end. The delays are the shortest
// that show it: an upload whose requests each take most of the time-out, long enough for
// a few beats, and one whose first request outlasts it, with the office pressing
// Send/Receive again at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "core/UploadLimits.h"
#include "testing/demo/SharedFolderDay.h"

namespace {

using shareddemo::DayOptions;
using shareddemo::SharedFolderDay;
using shareddemo::SlowDayResult;

TEST(SlowServiceTest, TheOtherWorkstationNeverWaitsForAnUploadAndNoCallGoesTwice) {
  // The heartbeat is read every few seconds, as an idle workstation reads it.
  constexpr int kBeatReadMs = 5000;
  struct Case {
    const char* name;
    int delayMs;     // the service's time over each upload request
    int timeoutSec;  // the program's time-out
    bool uploadOutlastsTheOther;
  };
  std::vector<Case> cases = {
      {"each request answered within the time-out", 12000, 20, true},
      // The program's shortest time-out.
      {"the first request answered after the time-out", 25000, 10, false},
  };
  // For measuring by hand a service that takes minutes, with the program's own hold:
  // PV_SLOWSERVICE_MEASURE_MS runs that one row alone.
  const char* measure = std::getenv("PV_SLOWSERVICE_MEASURE_MS");
  if (measure != nullptr)
    cases = {{"measured by hand, the program's own hold", std::atoi(measure), 20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DayOptions options;
    options.program = PV_PROGRAM_FILE;
    options.demoSchoolExe = PV_DEMO_SCHOOL_EXE;
    options.schemaFile = PV_SCHEMA_FILE;
    // Five batches of calls: the upload lasts several requests.
    options.pupils = 400;
    options.absent = 90;
    options.late = 6;
    options.programTimeoutSec = measure != nullptr ? 1800 : 180;
    options.requestTimeoutSec = c.timeoutSec;
    // Held longer than the slowest request takes (the program's 15 minutes when measured).
    options.unansweredHoldSec = measure != nullptr ? 0 : 40;
    SharedFolderDay day(options);
    std::string error;
    ASSERT_TRUE(day.Prepare(&error, false)) << error;
    const SlowDayResult r = day.SlowService(c.delayMs, kBeatReadMs);
    std::printf("%s: upload %.0f s; calls %d, twice %d, not sent %d\n", c.name, r.uploadSec,
                r.callsReceived, r.receivedTwice, r.notSent);
    for (const std::string& text : r.shown) std::printf("shown: %s\n", text.c_str());
    EXPECT_TRUE(r.clean) << r.problems;
    if (c.uploadOutlastsTheOther) {
      EXPECT_TRUE(r.otherEndedFirst)
          << "the other workstation took " << r.otherSec << " s and its edits " << r.editsSec
          << " s, the upload " << r.uploadSec << " s";
      // A holder at work shows it at every beat: never still for two of them, far short
      // of the time after which the others would call it stopped.
      EXPECT_GE(r.uploadSec, 2 * kUploadLockBeatSeconds) << "too short an upload to judge";
      EXPECT_GE(r.beatMoves, static_cast<int>(r.uploadSec) / kUploadLockBeatSeconds - 1)
          << r.beatReads << " reads in " << r.uploadSec << " s";
      EXPECT_LT(r.longestStillSec, 2 * kUploadLockBeatSeconds) << r.beatMoves << " moves";
    }
    EXPECT_EQ(2, r.edits);
    EXPECT_EQ(r.edits, r.editsKept);
    EXPECT_EQ(0, r.lostWrites);
    EXPECT_LT(80, r.callsReceived);
    EXPECT_EQ(0, r.receivedTwice);
    EXPECT_EQ(0, r.notSent);
    // Within the time-out nothing goes wrong; after one the office is told of the errors
    // and of the calls held back.
    for (const std::string& text : r.shown) {
      EXPECT_NE(std::string::npos, text.find_first_not_of(" \t\r\n")) << "a wordless message";
      if (c.uploadOutlastsTheOther) {
        EXPECT_EQ(std::string::npos, text.find("could not")) << text;
        EXPECT_EQ(std::string::npos, text.find("rror")) << text;
      }
    }
  }
}

// The holder hangs (stopped, not killed) with a request in flight, for longer than the
// others wait for a holder that shows no sign of work: the other workstation's Get Late
// Students goes on meanwhile, its Send/Receive names the holder at once and takes its
// upload over once the holder has been quiet that long. When the holder comes back it
// says so, no call goes twice and none is left unsent.
TEST(SlowServiceTest, AHungHolderIsNamedAndTakenOverAndNoCallGoesTwice) {
  DayOptions options;
  options.program = PV_PROGRAM_FILE;
  options.demoSchoolExe = PV_DEMO_SCHOOL_EXE;
  options.schemaFile = PV_SCHEMA_FILE;
  options.pupils = 400;
  options.absent = 54;
  options.late = 6;
  options.requestTimeoutSec = 20;
  options.programTimeoutSec = 600;
  options.unansweredHoldSec = 40;
  SharedFolderDay day(options);
  std::string error;
  ASSERT_TRUE(day.Prepare(&error, false)) << error;
  const shareddemo::SharedFolderDay::HungDay r =
      day.HungHolder(12000, kUploadLockQuietSeconds + 10);
  ASSERT_EQ("", r.problems);
  EXPECT_TRUE(r.lateClean);
  // Nothing of the hang held it back: the holder stays hung until long after, so a start
  // that waited for it would be killed; one that gave up waiting says so in its log.
  std::printf("workstation 2's start and Get Late: %.0f s, the hang %.0f s\n", r.lateSec,
              r.hungSec);
  for (const char* wait : {"elsewhere", "database is locked", "could not be committed",
                           "StorePreviousDayResult failed"})
    EXPECT_EQ(std::string::npos, r.lateLog.find(wait)) << r.lateLog;
  EXPECT_TRUE(r.first.clean);
  ASSERT_FALSE(r.first.shown.empty());
  EXPECT_NE(std::string::npos, r.first.shown[0].find("Workstation 1 ")) << r.first.shown[0];
  EXPECT_TRUE(r.takenOver);
  EXPECT_TRUE(r.holder.clean);
  // The holder, going on, says that its upload was taken over, not that the internet failed.
  std::string holderSaid;
  for (const std::string& text : r.holder.shown) holderSaid += text + "\n";
  EXPECT_NE(std::string::npos, holderSaid.find("upload was taken over by another workstation"))
      << holderSaid;
  EXPECT_EQ(std::string::npos, holderSaid.find("internet")) << holderSaid;
  EXPECT_TRUE(r.last.clean);
  EXPECT_LT(40, r.callsReceived);
  EXPECT_EQ(0, r.receivedTwice);
  EXPECT_EQ(0, r.notSent);
  for (const auto* press : {&r.first, &r.holder, &r.last})
    for (const std::string& text : press->shown) std::printf("shown: %s\n", text.c_str());
  // What the holder did once it went on.
  std::istringstream log(day.LogText(1));
  for (std::string line; std::getline(log, line);)
    if (line.find("Calls not sent") != std::string::npos ||
        line.find("Error") != std::string::npos || line.find("call(s)") != std::string::npos)
      std::printf("holder's log: %s\n", line.c_str());
}

// The holder stops itself (as a frozen computer or a debugger stops it) at each of its
// stop points of Send/Receive where it holds the upload lock but not the database: before
// its first request, and between two batches. The other workstation takes its upload
// over after the quiet time, whether it stays open or is started for each press, and
// holds the calls the holder had marked. Let go, the holder sends nothing more and says
// so. Every call reaches the service once. So too for two workstations without a number
// (on two computers), and for one started for each press that cannot keep its record of
// the lock beside the database (a directory stands in its place): it judges the holder by
// its beat file's age, which must outlast a default beat. The heartbeat and the quiet
// time are shortened; the hold is the setting's.
TEST(SlowServiceTest, AStoppedHolderIsTakenOverAndSendsNothingMore) {
  // PV_TAKEOVER_QUIET_SEC: the program's own quiet time, for measuring an older program.
  // PV_TAKEOVER_DEFAULTS: the program's own heartbeat, quiet time and hold, for measuring
  // by hand; PV_TAKEOVER_ROW then runs only the rows whose names hold it.
  const bool defaults = std::getenv("PV_TAKEOVER_DEFAULTS") != nullptr;
  const char* quiet = std::getenv("PV_TAKEOVER_QUIET_SEC");
  const char* only = std::getenv("PV_TAKEOVER_ROW");
  const int kQuietSec = defaults           ? kUploadLockQuietSeconds
                        : quiet != nullptr ? std::atoi(quiet)
                                           : 12;
  enum Kind { kNumbered, kNoNumbers, kRecordNotKept };
  struct Case {
    const char* name;
    const char* stopAt;
    bool fresh;
    Kind kind;
  } const cases[] = {
      {"before its first request, the other open", "before-post", false, kNumbered},
      {"before its first request, the other started for each press", "before-post", true,
       kNumbered},
      {"between batches, the other open", "before-post#2", false, kNumbered},
      {"between batches, the other started for each press", "before-post#2", true, kNumbered},
      {"without numbers, between batches, the other open", "before-post#2", false, kNoNumbers},
      {"its record not kept, the other started for each press", "before-post", true,
       kRecordNotKept},
  };
  for (const Case& c : cases) {
    if (only != nullptr && std::string(c.name).find(only) == std::string::npos) continue;
    SCOPED_TRACE(c.name);
    const int quietSec =
        c.kind == kRecordNotKept ? std::max(kQuietSec, kUploadLockBeatSeconds + 10) : kQuietSec;
    DayOptions options;
    options.program = PV_PROGRAM_FILE;
    options.demoSchoolExe = PV_DEMO_SCHOOL_EXE;
    options.schemaFile = PV_SCHEMA_FILE;
    options.pupils = 400;
    options.absent = 54;
    options.late = 6;
    options.requestTimeoutSec = 10;
    options.unansweredHoldSec = defaults ? 0 : 20;
    options.programTimeoutSec = (defaults ? 1500 : 300) + quietSec;
    if (!defaults) {
      options.env["PV_TEST_LOCK_BEAT_MS"] = "1000";
      options.env["PV_TEST_LOCK_QUIET_SEC"] = std::to_string(quietSec);
    }
    if (c.kind == kNoNumbers) {
      options.wsids = {{1, 0}, {2, 0}};
      // Two computers: the holder's processes stay visible to the first, whose stop
      // point is watched.
      options.stationComputers[1] = {"office-pc", "", "", false};
      options.stationComputers[2] = {"head-pc", "4ead0000000000000000000000000002",
                                     "4ead0000-0000-0000-0000-000000000002", true};
    }
    SharedFolderDay day(options);
    std::string error;
    ASSERT_TRUE(day.Prepare(&error, false)) << error;
    // Where another computer cannot be played the row is left out; the others still run.
    if (c.kind == kNoNumbers && !shareddemo::CanPlayAnotherComputer(day.File(""), &error)) {
      std::printf("%s: left out: %s\n", c.name, error.c_str());
      continue;
    }
    if (c.kind == kRecordNotKept)
      std::filesystem::create_directories(day.File("day.db.lockbeat.seen2"));
    const SharedFolderDay::TakeOverDay r = day.TakeOver(c.stopAt, c.fresh, quietSec);
    ASSERT_TRUE(r.stopped) << "the holder never reached " << c.stopAt;
    std::printf("%s: taken over after %.1f s; calls %d, twice %d, not sent %d\n", c.name,
                r.takeOverSec, r.callsReceived, r.receivedTwice, r.notSent);
    // Not before the quiet time, and by the press after it (however long a start takes).
    EXPECT_GE(r.takeOverSec, quietSec);
    EXPECT_LE(r.takeOverSec, r.pressedSec);
    ASSERT_FALSE(r.first.shown.empty());
    EXPECT_NE(std::string::npos,
              r.first.shown[0].find(c.kind == kNoNumbers ? "A workstation without a number "
                                                         : "Workstation 1 "))
        << r.first.shown[0];
    if (c.kind == kRecordNotKept) {
      EXPECT_NE(std::string::npos, r.otherLog.find("record of the upload lock cannot be kept"));
    }
    // The calls the holder had marked are held, and said, by the one that took over.
    std::string takerSaid;
    for (const auto* press : {&r.first, &r.second})
      for (const std::string& text : press->shown) takerSaid += text + "\n";
    EXPECT_NE(std::string::npos, takerSaid.find("or were being sent by a workstation that stopped"))
        << takerSaid;
    // Let go, the holder says that its upload was taken over, not that the internet failed.
    std::string holderSaid;
    for (const std::string& text : r.holder.shown) holderSaid += text + "\n";
    EXPECT_NE(std::string::npos, holderSaid.find("upload was taken over by another workstation"))
        << holderSaid;
    EXPECT_EQ(std::string::npos, holderSaid.find("internet")) << holderSaid;
    EXPECT_NE(
        std::string::npos,
        r.holderLog.find("Calls not sent: another workstation has taken over the upload lock"));
    EXPECT_TRUE(r.holder.clean) << r.holderErrors;
    EXPECT_TRUE(r.last.clean);
    for (const auto* press : {&r.first, &r.second, &r.holder, &r.last})
      for (const std::string& text : press->shown) std::printf("shown: %s\n", text.c_str());
    std::printf("holder's log after it went on:\n%s\n", r.holderLog.c_str());
    EXPECT_LT(40, r.callsReceived);
    EXPECT_EQ(0, r.receivedTwice);
    EXPECT_EQ(0, r.notSent);
  }
}

// A holder stopped in the middle of its upload and taken over, then let go while the new
// holder still sends: it ends without removing the new holder's beat file, which the
// others watch (it would stand missing until the new holder's next beat). The heartbeat
// and the quiet time are shortened.
TEST(SlowServiceTest, AWokenHolderLeavesTheNewHoldersBeatFile) {
  constexpr int kQuietSec = 12;
  DayOptions options;
  options.program = PV_PROGRAM_FILE;
  options.demoSchoolExe = PV_DEMO_SCHOOL_EXE;
  options.schemaFile = PV_SCHEMA_FILE;
  options.pupils = 400;
  options.absent = 54;
  options.late = 6;
  options.requestTimeoutSec = 10;
  options.unansweredHoldSec = 20;
  options.programTimeoutSec = 300;
  options.env["PV_TEST_LOCK_BEAT_MS"] = "1000";
  options.env["PV_TEST_LOCK_QUIET_SEC"] = std::to_string(kQuietSec);
  SharedFolderDay day(options);
  std::string error;
  ASSERT_TRUE(day.Prepare(&error, false)) << error;
  const SharedFolderDay::WokenDay r = day.WokenHolder("before-post", kQuietSec, 4000);
  ASSERT_TRUE(r.stopped) << "the holder never reached its stop point";
  ASSERT_EQ("", r.problems);
  std::printf(
      "woken holder: reads %d, line missing %d (longest %.2f s), file replaced %d; "
      "calls %d, twice %d, not sent %d\n",
      r.reads, r.missing, r.longestMissingSec, r.replaced ? 1 : 0, r.callsReceived, r.receivedTwice,
      r.notSent);
  for (const auto* press : {&r.taker, &r.holder, &r.last})
    for (const std::string& text : press->shown) std::printf("shown: %s\n", text.c_str());
  EXPECT_TRUE(r.woke);
  // The holder ended while the new one still held the lock: the case in question.
  EXPECT_TRUE(r.endedFirst);
  EXPECT_LT(0, r.reads);
  EXPECT_EQ(0, r.missing);
  EXPECT_FALSE(r.replaced);
  EXPECT_TRUE(r.holder.clean);
  EXPECT_TRUE(r.taker.clean);
  EXPECT_TRUE(r.last.clean);
  EXPECT_LT(40, r.callsReceived);
  EXPECT_EQ(0, r.receivedTwice);
  EXPECT_EQ(0, r.notSent);
}

}  // namespace

// Two workstations of one school on one shared folder, each the real program, and a slow
// service: while one sends its calls, the other starts, runs Get Late Students and adds a
// number to two pupils' contact sheets without waiting for that upload, and sees the
// upload's heartbeat move at every beat; no write is given up, no edit lost, no call
// reaches the service twice, and every call goes in the end. The delays are the shortest
// that show it: an upload whose requests each take most of the time-out, long enough for
// a few beats, and one whose first request outlasts it, with the office pressing
// Send/Receive again at once.
#include <gtest/gtest.h>

#include <sstream>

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
  } const cases[] = {
      {"each request answered within the time-out", 12000, 20, true},
      // The program's shortest time-out.
      {"the first request answered after the time-out", 25000, 10, false},
  };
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
    options.programTimeoutSec = 180;
    options.requestTimeoutSec = c.timeoutSec;
    SharedFolderDay day(options);
    std::string error;
    ASSERT_TRUE(day.Prepare(&error, false)) << error;
    const SlowDayResult r = day.SlowService(c.delayMs, kBeatReadMs);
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
  SharedFolderDay day(options);
  std::string error;
  ASSERT_TRUE(day.Prepare(&error, false)) << error;
  const shareddemo::SharedFolderDay::HungDay r =
      day.HungHolder(12000, kUploadLockQuietSeconds + 10);
  ASSERT_EQ("", r.problems);
  EXPECT_TRUE(r.lateClean);
  // Nothing of the hang held it back (the hang lasts minutes).
  EXPECT_LT(r.lateSec, r.hungSec / 2);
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

}  // namespace

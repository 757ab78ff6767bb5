// One workstation number, more than one program: the workstation killed with a request in
// flight at a slow service and started again at once, and a second copy of the program
// with the same number started while the first sends its calls (the icon clicked again,
// with the same or its own profile, or a second computer given the same number). Each is
// the real program on one shared folder with the service simulator slowed. No call
// reaches the service twice, none is left unsent, and each office is told what is so:
// the calls of the request that may still be in flight are held and said, the second
// copy is told that Parvisto already runs there (or that another computer has the
// number), and the first is never told it was stopped. The hold is shortened; the
// environment variable PV_SAMEWORKSTATION_DEFAULT_HOLD runs the program's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "testing/demo/SharedFolderDay.h"

namespace {

using shareddemo::DayOptions;
using shareddemo::SharedFolderDay;

DayOptions Options() {
  DayOptions options;
  options.program = PV_PROGRAM_FILE;
  options.demoSchoolExe = PV_DEMO_SCHOOL_EXE;
  options.schemaFile = PV_SCHEMA_FILE;
  options.pupils = 400;
  options.absent = 54;
  options.late = 6;
  options.requestTimeoutSec = 20;
  const bool ownHold = std::getenv("PV_SAMEWORKSTATION_DEFAULT_HOLD") != nullptr;
  // Longer than the slowest request takes, so that the dead one lands within it.
  options.unansweredHoldSec = ownHold ? 0 : 40;
  options.programTimeoutSec = ownHold ? 1500 : 300;
  return options;
}

std::string Said(const SharedFolderDay::Press& press) {
  std::string all;
  for (const std::string& text : press.shown) all += text + "\n";
  return all;
}

// Killed 3 s after its second request left, at a service that takes 15 s over each
// (below the 20 s time-out), then started again and Send/Receive pressed at once.
TEST(SameWorkstationTest, AWorkstationKilledWithARequestInFlightHoldsItsCallsWhenStartedAgain) {
  SharedFolderDay day(Options());
  std::string error;
  ASSERT_TRUE(day.Prepare(&error, false)) << error;
  const SharedFolderDay::RestartDay r = day.KilledInFlight(15000, 3000);
  ASSERT_TRUE(r.killed);
  std::printf("restart: calls %d, twice %d (after the dead request %d), not sent %d\n",
              r.callsReceived, r.receivedTwiceAtEnd, r.receivedTwice, r.notSent);
  std::printf("restart said:\n%s\nlast press said:\n%s\nrestart's log:\n%s\n",
              Said(r.restart).c_str(), Said(r.last).c_str(), r.restartLog.c_str());
  EXPECT_TRUE(r.restart.clean) << r.restart.problems;
  EXPECT_TRUE(r.last.clean) << r.last.problems;
  EXPECT_EQ(0, r.receivedTwice);
  EXPECT_EQ(0, r.receivedTwiceAtEnd);
  EXPECT_EQ(0, r.notSent);
  EXPECT_LT(40, r.callsReceived);
  // The calls of the request that may still have been in flight are held, and the office
  // is told until when.
  EXPECT_NE(std::string::npos, r.restartLog.find("The calls it was sending are held until"))
      << r.restartLog;
  EXPECT_NE(std::string::npos, Said(r.restart).find("are not sent again before"))
      << Said(r.restart);
}

// The second copy on the same computer, or on another computer whose name agrees with
// this one's in its first 15 letters (as the computer's name is cut), with a number and
// with none, or on a copy of this computer that kept its name and machine id.
TEST(SameWorkstationTest, ASecondCopyWithTheSameNumberLeavesTheFirstsUploadAlone) {
  using shareddemo::PlayedComputer;
  const PlayedComputer laptop1{"office-laptop-01", "", "", false};
  const PlayedComputer laptop2{"office-laptop-02", "0ff1ce00000000000000000000000002",
                               "0ff1ce00-0000-0000-0000-000000000002", true};
  const PlayedComputer cloned{"office-laptop-01", "", "c1011ed0-0000-0000-0000-000000000002", true};
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;  // the second copy's
    PlayedComputer first, second;            // the computers they run on
    int wsid;                                // the workstation number of both
    const char* told;                        // what the second copy's office is told
  };
  const Case cases[] = {
      {"on the same computer, the same profile",
       {},
       {},
       {},
       1,
       "Parvisto is already running on this computer"},
      {"on the same computer, its own profile",
       {{"PV_PROFILE_FILE", ""}},
       {},
       {},
       1,
       "Parvisto is already running on this computer"},
      {"on another computer, its name the same in 15 letters, the same number",
       {{"PV_PROFILE_FILE", ""}},
       laptop1,
       laptop2,
       1,
       "Another computer, office-laptop-01, has this computer's workstation number (1)"},
      {"on another computer, its name the same in 15 letters, neither numbered",
       {{"PV_PROFILE_FILE", ""}},
       laptop1,
       laptop2,
       0,
       "A workstation without a number is sending calls"},
      {"on a copy of this computer that kept its name, the same number",
       {{"PV_PROFILE_FILE", ""}},
       laptop1,
       cloned,
       1,
       "Another computer with this computer's name (office-laptop-01)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DayOptions options = Options();
    options.wsids = {{1, c.wsid}};
    SharedFolderDay day(options);
    std::string error;
    ASSERT_TRUE(day.Prepare(&error, false)) << error;
    if (!c.second.hostName.empty() && !shareddemo::CanPlayAnotherComputer(day.File(""), &error))
      GTEST_SKIP() << error;
    std::map<std::string, std::string> env = c.env;
    if (env.count("PV_PROFILE_FILE") != 0) env["PV_PROFILE_FILE"] = day.File("second-profile.ini");
    const SharedFolderDay::SecondCopyDay r = day.SecondCopy(8000, env, c.first, c.second);
    std::printf("%s: calls %d, twice %d, not sent %d, held %d\n", c.name, r.callsReceived,
                r.receivedTwice, r.notSent, r.held);
    std::printf("first said:\n%s\nsecond said:\n%s\n", Said(r.first).c_str(),
                Said(r.second).c_str());
    EXPECT_TRUE(r.first.clean) << r.first.problems;
    EXPECT_TRUE(r.second.clean) << r.second.problems;
    EXPECT_TRUE(r.last.clean) << r.last.problems;
    EXPECT_EQ(0, r.receivedTwice);
    EXPECT_EQ(0, r.notSent);
    EXPECT_LT(40, r.callsReceived);
    EXPECT_NE(std::string::npos, Said(r.second).find(c.told)) << Said(r.second);
    // The first's upload goes on: its lock is not cleared, nor its calls held.
    EXPECT_EQ(std::string::npos, r.secondLog.find("Upload lock cleared")) << r.secondLog;
    EXPECT_EQ(0, r.held);
    // Neither copy was stopped: neither is told it was.
    for (const auto* press : {&r.first, &r.second}) {
      EXPECT_EQ(std::string::npos, Said(*press).find("stopped, asleep")) << Said(*press);
      EXPECT_EQ(std::string::npos, Said(*press).find("taken over")) << Said(*press);
    }
  }
}

}  // namespace

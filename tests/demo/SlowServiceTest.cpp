// Two workstations of one school on one shared folder, each the real program, and a slow
// service: while one sends its calls, the other starts and runs Get Late Students without
// waiting for that upload; no write is given up, no call reaches the service twice, and
// every call goes in the end. The delays are the shortest that show it: an upload whose
// requests each take a few seconds within the time-out, and one whose first request
// outlasts it, with the office pressing Send/Receive again at once.
#include <gtest/gtest.h>

#include "testing/demo/SharedFolderDay.h"

namespace {

using shareddemo::DayOptions;
using shareddemo::SharedFolderDay;
using shareddemo::SlowDayResult;

TEST(SlowServiceTest, TheOtherWorkstationNeverWaitsForAnUploadAndNoCallGoesTwice) {
  struct Case {
    const char* name;
    int delayMs;     // the service's time over each upload request
    int timeoutSec;  // the program's time-out
    bool uploadOutlastsTheOther;
  } const cases[] = {
      {"each request answered within the time-out", 4000, 10, true},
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
    const SlowDayResult r = day.SlowService(c.delayMs);
    EXPECT_TRUE(r.clean) << r.problems;
    if (c.uploadOutlastsTheOther) {
      EXPECT_TRUE(r.otherEndedFirst) << "the other workstation took " << r.otherSec
                                     << " s, the upload " << r.uploadSec << " s";
    }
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

}  // namespace

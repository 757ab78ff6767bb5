// Workstations of one school on one shared folder and database, each the real program,
// pressing Get Absent Students and then Send/Receive at random moments: the call list
// holds every absent pupil once, the service takes in every call once, and every message
// shown says something.
#include <gtest/gtest.h>

#include <cctype>

#include "testing/demo/SharedFolderDay.h"

namespace {

using shareddemo::DayOptions;
using shareddemo::DayResult;
using shareddemo::SharedFolderDay;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(SharedFolderDayTest, EveryPupilListedOnceAndEveryCallSentOnce) {
  DayOptions options;
  options.program = PV_PROGRAM_FILE;
  options.demoSchoolExe = PV_DEMO_SCHOOL_EXE;
  options.schemaFile = PV_SCHEMA_FILE;
  // A smaller school than the soak's, with the same share of absent and late pupils.
  options.pupils = 400;
  options.absent = 54;
  options.late = 6;
  options.programTimeoutSec = 120;
  SharedFolderDay day(options);
  std::string error;
  ASSERT_TRUE(day.Prepare(&error)) << error;

  struct Case {
    int workstations;
    unsigned seed;  // the moments of the presses
  } const cases[] = {{2, 11}, {2, 12}, {2, 13}, {4, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.workstations) + " workstations, seed " + std::to_string(c.seed));
    const DayResult r = day.Run(c.workstations, c.seed);
    EXPECT_TRUE(r.clean) << r.problems;
    EXPECT_EQ(day.ExpectedRows(), r.listed);
    EXPECT_EQ(0, r.duplicates);
    EXPECT_EQ(0, r.leftOut);
    EXPECT_EQ(day.ExpectedCalls(), r.callsReceived);
    EXPECT_EQ(0, r.receivedTwice);
    EXPECT_EQ(0, r.notSent);
    EXPECT_EQ(0, r.wordless);
    // A workstation that finds every absent pupil listed already may say so; a failure
    // to save, or an error, must not happen.
    for (const std::string& text : r.shown) {
      const std::string lower = Lower(text);
      EXPECT_EQ(std::string::npos, lower.find("could not")) << text;
      EXPECT_EQ(std::string::npos, lower.find("error")) << text;
    }
  }
}

}  // namespace

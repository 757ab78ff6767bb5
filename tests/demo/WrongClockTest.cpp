// A computer whose clock shows another day than the school's: the real program on one
// shared folder, its clock set with faketime. The school's day is set up and its calls
// sent on a computer whose clock is right; then a start on the wrong clock, with Get
// Absent Students and Send/Receive, as the office presses them; then the right computer
// again. The day's rows stay whole, nobody is called twice, and the office at the wrong
// clock is told in words which day its clock shows and which is the school's.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include "testing/demo/SharedFolderDay.h"

namespace {

using shareddemo::DayOptions;
using shareddemo::SharedFolderDay;

const char* const kFaketimeLib = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// Yesterday at 23:45 on this machine's clock, as faketime takes a moment to start from.
std::string YesterdayLateEvening() {
  const std::time_t now = std::time(nullptr);
  std::tm tm = *std::localtime(&now);
  tm.tm_mday -= 1;
  tm.tm_hour = 23;
  tm.tm_min = 45;
  tm.tm_sec = 0;
  tm.tm_isdst = -1;
  const std::time_t at = std::mktime(&tm);
  char text[32] = {0};
  std::strftime(text, sizeof text, "@%Y-%m-%d %H:%M:%S", std::localtime(&at));
  return text;
}

int Count(SharedFolderDay& day, const std::string& sql) { return std::atoi(day.Db(sql).c_str()); }

int CallsReceived(SharedFolderDay& day, int* twice) {
  int received = 0;
  *twice = 0;
  for (const auto& call : day.Sim().Calls()) {
    if (call.method != 8) continue;
    ++received;
    if (call.receipts > 1) *twice += call.receipts - 1;
  }
  return received;
}

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(WrongClockTest, AClockOnAnotherDayLeavesTheSchoolsDayWhole) {
  if (!std::filesystem::exists(kFaketimeLib)) GTEST_SKIP() << "faketime is not installed";
  struct Case {
    const char* name;
    std::string faketime;
    const char* words;  // what the office at the wrong clock is told
  };
  const Case cases[] = {
      {"15 minutes slow across midnight", YesterdayLateEvening(),
       "this computer's clock is behind the school's day"},
      {"a day behind", "-1d", "this computer's clock is behind the school's day"},
      // The shared folder's files are stamped by its own clock, which is right.
      {"a day ahead", "+1d", "this computer's clock is ahead of the school's day"},
  };
  DayOptions options;
  options.program = PV_PROGRAM_FILE;
  options.demoSchoolExe = PV_DEMO_SCHOOL_EXE;
  options.schemaFile = PV_SCHEMA_FILE;
  options.pupils = 600;
  options.absent = 54;
  options.late = 6;
  SharedFolderDay day(options);
  std::string problems;
  ASSERT_TRUE(day.Prepare(&problems, false)) << problems;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    day.NewDay(2);
    // The school's day, on the computer whose clock is right: listed, and every call sent.
    day.PressOnce(1, 0, "");
    day.PressOnce(1, shareddemo::kGetAbsent, "IDOK\n");
    day.PressOnce(1, shareddemo::kSendReceive, SharedFolderDay::kYesToAll);
    const std::string storedBefore = day.Db("SELECT [Date] FROM [Date]");
    const int rowsBefore = Count(day, "SELECT COUNT(*) FROM CurrentDay");
    int twice = 0;
    const int sentBefore = CallsReceived(day, &twice);
    ASSERT_LT(0, sentBefore);
    ASSERT_EQ(0, twice);

    shareddemo::StartExtras extras;
    extras.more = std::to_string(shareddemo::kSendReceive);
    extras.env = {{"LD_PRELOAD", kFaketimeLib}, {"FAKETIME", c.faketime}, {"NO_FAKE_STAT", "1"},
                  {"FAKETIME_DONT_RESET", "1"}};
    const SharedFolderDay::Press wrong =
        day.PressEach(2, std::to_string(shareddemo::kGetAbsent), SharedFolderDay::kYesToAll,
                      extras);
    std::string told;
    for (const std::string& text : wrong.shown) told += "<" + text + "> ";
    const int rowsAfterWrong = Count(day, "SELECT COUNT(*) FROM CurrentDay");
    const int sentAfterWrong = CallsReceived(day, &twice);
    const int twiceAfterWrong = twice;

    // The right computer once more: the day goes on, nothing rolled over or sent twice.
    const size_t logBefore = day.LogText(1).size();
    day.PressOnce(1, shareddemo::kGetAbsent, "IDOK\n");
    day.PressOnce(1, shareddemo::kSendReceive, SharedFolderDay::kYesToAll);
    const std::string rightLog = day.LogText(1).substr(logBefore);
    const int sentAtEnd = CallsReceived(day, &twice);

    std::printf(
        "%s: before: %d rows, %d calls; at the wrong clock: %d rows (%d deleted), %d calls "
        "received, %d twice, stored day %s -> %s; told: %s\n  right computer after: %d calls, "
        "%d twice, rollovers %d\n",
        c.name, rowsBefore, sentBefore, rowsAfterWrong, rowsBefore - rowsAfterWrong,
        sentAfterWrong - sentBefore, twiceAfterWrong, storedBefore.c_str(),
        day.Db("SELECT [Date] FROM [Date]").c_str(), told.c_str(), sentAtEnd - sentBefore, twice,
        Occurrences(rightLog, "New Day detected"));
    EXPECT_EQ(rowsBefore, rowsAfterWrong) << told;
    EXPECT_EQ(storedBefore, day.Db("SELECT [Date] FROM [Date]"));
    EXPECT_EQ(sentBefore, sentAfterWrong);
    EXPECT_EQ(0, twiceAfterWrong);
    EXPECT_NE(std::string::npos, told.find(c.words)) << told;
    EXPECT_NE(std::string::npos, told.find("This computer's clock shows ")) << told;
    EXPECT_EQ(1, Occurrences(told, "This computer's clock shows ")) << told;
    EXPECT_EQ(0, Occurrences(rightLog, "New Day detected"));
    EXPECT_EQ(rowsBefore, Count(day, "SELECT COUNT(*) FROM CurrentDay"));
    EXPECT_EQ(0, twice);
    EXPECT_EQ(sentBefore, sentAtEnd);
  }
}

}  // namespace

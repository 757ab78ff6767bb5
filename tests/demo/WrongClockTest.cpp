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
#include <map>
#include <regex>
#include <string>

#include "testing/demo/SharedFolderDay.h"

namespace {

using shareddemo::DayOptions;
using shareddemo::SharedFolderDay;

const char* const kFaketimeLib = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// `days` from now on this machine's clock, at `hour`:`minute` when given, in faketime's
// absolute form: a clock taken from this process's own, so that it is what it says when the
// whole run is itself at another date.
std::string DayAt(int days, int hour = -1, int minute = 0) {
  const std::time_t now = std::time(nullptr);
  std::tm tm = *std::localtime(&now);
  tm.tm_mday += days;
  if (hour >= 0) {
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = 0;
  }
  tm.tm_isdst = -1;
  return shareddemo::FaketimeAt(std::mktime(&tm));
}

int Count(SharedFolderDay& day, const std::string& sql) { return std::atoi(day.Db(sql).c_str()); }

std::string StoredDay(SharedFolderDay& day) {
  std::string text = day.Db("SELECT [Date] FROM [Date]");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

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
    int days, hour, minute;  // the wrong computer's clock, from this machine's (DayAt)
    const char* words;       // what the office at the wrong clock is told
  };
  const Case cases[] = {
      // The wrong computer shows 23:45 the evening before the school's day, as one that is
      // 15 minutes slow does just after midnight.
      {"15 minutes slow across midnight", -1, 23, 45,
       "this computer's clock is behind the school's day"},
      {"a day behind", -1, -1, 0, "this computer's clock is behind the school's day"},
      {"a day ahead", 1, -1, 0, "this computer's clock is ahead of the school's day"},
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
    std::string school;
    for (const std::string& command : {std::string("0"), std::to_string(shareddemo::kGetAbsent),
                                       std::to_string(shareddemo::kSendReceive)}) {
      const SharedFolderDay::Press press = day.PressEach(1, command, SharedFolderDay::kYesToAll);
      school += command + (press.clean ? " " : " (not clean) ") + press.problems;
      for (const std::string& text : press.shown) school += "<" + text + "> ";
    }
    const std::string storedBefore = StoredDay(day);
    const int rowsBefore = Count(day, "SELECT COUNT(*) FROM CurrentDay");
    int twice = 0;
    const int sentBefore = CallsReceived(day, &twice);
    ASSERT_LT(0, sentBefore) << school;
    ASSERT_EQ(0, twice);

    const SharedFolderDay::Press wrong = day.PressOnClockFromFirstRun(
        2, std::to_string(shareddemo::kGetAbsent) + "," + std::to_string(shareddemo::kSendReceive),
        SharedFolderDay::kYesToAll, DayAt(c.days, c.hour, c.minute), true, kFaketimeLib);
    std::string told;
    for (const std::string& text : wrong.shown) told += "<" + text + "> ";
    const int rowsAfterWrong = Count(day, "SELECT COUNT(*) FROM CurrentDay");
    const int sentAfterWrong = CallsReceived(day, &twice);
    const int twiceAfterWrong = twice;
    const std::string storedAfterWrong = StoredDay(day);

    // The right computer once more: the day goes on, nothing rolled over or sent twice.
    const size_t logBefore = day.LogText(1).size();
    day.PressEach(1, std::to_string(shareddemo::kGetAbsent), "IDOK\n");
    day.PressEach(1, std::to_string(shareddemo::kSendReceive), SharedFolderDay::kYesToAll);
    const std::string rightLog = day.LogText(1).substr(logBefore);
    const int sentAtEnd = CallsReceived(day, &twice);

    std::printf(
        "%s: before: %d rows, %d calls; at the wrong clock: %d rows (%d deleted), %d calls "
        "received, %d twice, stored day %s -> %s; told: %s\n  right computer after: %d calls, "
        "%d twice, %d pupils called twice, rollovers %d\n",
        c.name, rowsBefore, sentBefore, rowsAfterWrong, rowsBefore - rowsAfterWrong,
        sentAfterWrong - sentBefore, twiceAfterWrong, storedBefore.c_str(),
        storedAfterWrong.c_str(), told.c_str(), sentAtEnd - sentBefore, twice,
        day.PupilsCalledTwice(), Occurrences(rightLog, "New Day detected"));
    EXPECT_EQ(rowsBefore, rowsAfterWrong) << told;
    EXPECT_EQ(storedBefore, storedAfterWrong);
    EXPECT_EQ(storedBefore, StoredDay(day));
    EXPECT_EQ(sentBefore, sentAfterWrong);
    EXPECT_EQ(0, twiceAfterWrong);
    EXPECT_NE(std::string::npos, told.find(c.words)) << told;
    EXPECT_NE(std::string::npos, told.find("This computer's clock shows ")) << told;
    EXPECT_EQ(1, Occurrences(told, "This computer's clock shows ")) << told;
    EXPECT_EQ(0, Occurrences(rightLog, "New Day detected"));
    EXPECT_EQ(rowsBefore, Count(day, "SELECT COUNT(*) FROM CurrentDay"));
    EXPECT_EQ(0, twice);
    EXPECT_EQ(0, day.PupilsCalledTwice());
    EXPECT_EQ(sentBefore, sentAtEnd);
  }
}

}  // namespace

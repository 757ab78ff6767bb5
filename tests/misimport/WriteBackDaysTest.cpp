// The days of a write-back as local calendar dates, across both clock changes of the
// year, and the code cut from an entered mark.
#include <gtest/gtest.h>

#include "misimport/WriteBackDays.h"

namespace {

// Turns a calendar date and time into local time under the process's time zone. The struct counts
// years from 1900 and months from 0, so 5 March 2026 goes in as 126, 2, 5.
std::time_t At(int year, int month, int day, int hour = 0, int minute = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  // With -1, mktime works out from the zone's rules whether summer time applies. A fixed 0 would
  // turn midnight on 1 April into 01:00 local time.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Flattens a range to one string, so that a single comparison covers the dates, their order, the
// weekend flags, the end and the range flag. A range without days still gives its end, as in "end
// 04/03/2026 range".
std::string Dates(const WriteBackRange& range) {
  std::string out;
  for (const WriteBackDay& d : range.days) out += d.Text() + (d.IsWeekend() ? "w " : " ");
  return out + "end " + range.end.Text() + (range.isRange ? " range" : "");
}

}  // namespace

// Tests run with TZ=Europe/London: 29 March and 25 October 2026 are the clock changes.
TEST(WriteBackDays, EachLocalDateOnceAcrossClockChanges) {
  // A `to` of 0 means no expected date and gives one day. The end is the first day not covered.
  // Counting elapsed seconds would not do: 28 March 23:30 to 31 March 00:30 is exactly 48 hours,
  // yet three dates are due, and 25 October plus 86400 seconds is still 25 October, at 23:00.
  const struct {
    const char* name;
    std::time_t from, to;
    const char* dates;
  } cases[] = {
      {"one day", At(2026, 3, 5), 0, "05/03/2026 end 06/03/2026"},
      {"expected on the same day, later hour", At(2026, 3, 5), At(2026, 3, 5, 15),
       "05/03/2026 end 06/03/2026"},
      {"Monday to Friday: Monday to Thursday", At(2026, 3, 2), At(2026, 3, 6),
       "02/03/2026 03/03/2026 04/03/2026 05/03/2026 end 06/03/2026 range"},
      {"spring change inside the range", At(2026, 3, 27), At(2026, 4, 1),
       "27/03/2026 28/03/2026w 29/03/2026w 30/03/2026 31/03/2026 end 01/04/2026 range"},
      {"spring change, from a late hour", At(2026, 3, 28, 23, 30), At(2026, 3, 31, 0, 30),
       "28/03/2026w 29/03/2026w 30/03/2026 end 31/03/2026 range"},
      {"autumn change inside the range", At(2026, 10, 23), At(2026, 10, 28),
       "23/10/2026 24/10/2026w 25/10/2026w 26/10/2026 27/10/2026 end 28/10/2026 range"},
      {"autumn change, the 25-hour day alone", At(2026, 10, 25), At(2026, 10, 25) + 86400,
       "25/10/2026w end 26/10/2026"},
      {"from the autumn change's late evening", At(2026, 10, 25, 23, 30), At(2026, 10, 27),
       "25/10/2026w 26/10/2026 end 27/10/2026 range"},
      {"expected before absent: nothing", At(2026, 3, 5), At(2026, 3, 4), "end 04/03/2026 range"},
      {"across the year's end", At(2026, 12, 31), At(2027, 1, 2),
       "31/12/2026 01/01/2027 end 02/01/2027 range"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.dates, Dates(WriteBackDays(c.from, c.to))) << c.name;
}

TEST(WriteBackDays, MarkCodeAndTheValuesThatPickRows) {
  // A dash with spaces around it ends the code before a bare dash does: "A-1 - Late" keeps "A-1",
  // while "L-Late" is cut to "L". Outer spaces are dropped, and a lone dash leaves no code.
  const struct {
    const char* mark;
    const char* code;
  } codes[] = {
      {"N - No reason yet provided", "N"},
      {"A-1 - Late", "A-1"},
      {"L-Late", "L"},
      {"-", ""},
      {"", ""},
      {"  / ", "/"},
      {"N -", "N"},
      {"abs - Absent - long", "abs"},
  };
  for (const auto& c : codes) EXPECT_EQ(c.code, MarkCode(c.mark)) << c.mark;

  for (const char* ok : {"S1", "12345", "A-1", "2026/27"}) EXPECT_TRUE(IsExactSqlValue(ok)) << ok;
  for (const char* bad : {"O'X", "S1*", "a&b", "x?", "<y>", "q\"r"})
    EXPECT_FALSE(IsExactSqlValue(bad)) << bad;
  // Nine digits is the longest number accepted, and 999999999 still fits a 32-bit int. Signs,
  // spaces and the empty string are refused too.
  for (const char* ok : {"0", "1234", "999999999"}) EXPECT_TRUE(IsWholeNumber(ok)) << ok;
  for (const char* bad : {"", "-5", "+5", " 5", "5a", "12.5", "1234567890"})
    EXPECT_FALSE(IsWholeNumber(bad)) << bad;
}

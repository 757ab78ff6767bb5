#pragma once
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace pv::testing {

// The seconds from `now` to the next local midnight (the time zone of the process).
inline long SecondsToMidnight(std::time_t now) {
  std::tm tm{};
  localtime_r(&now, &tm);
  tm.tm_hour = 24;
  tm.tm_min = 0;
  tm.tm_sec = 0;
  tm.tm_isdst = -1;
  return static_cast<long>(std::mktime(&tm) - now);
}

// A test of one school day that might still run at midnight starts just after it instead:
// the program under test rolls its day over at midnight, as a school's does, and the
// test's day would no longer be the program's. `longest` is how long the test may take on
// a busy machine. Returns the seconds waited.
inline long StartAfterMidnightIfNear(std::chrono::seconds longest) {
  const long left = SecondsToMidnight(std::time(nullptr));
  if (left > longest.count()) return 0;
  const long wait = left + 2;
  std::printf("%ld s to midnight: the test waits %ld s so that its day is one day\n", left, wait);
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::seconds(wait));
  return wait;
}

}  // namespace pv::testing

// Whether this computer's clock may move the school's shared day. The day stored in the
// shared database only ever moves forward: a computer whose date is before it has a clock
// that is behind, and one whose date is after it while the shared folder's clock (the
// file server's, the one clock every workstation writes with) still shows the stored day,
// and this computer is ahead of that clock by more than a small lead, has a clock that is
// ahead. Neither changes anything.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

enum class DayClockVerdict {
  kSameDay,  // the stored day is this computer's date
  kNewDay,   // a later day (or none stored): this start rolls the day over
  kBehind,   // this computer's date is before the stored day
  kAhead,    // after the stored day, which the shared folder's clock still shows: far ahead
};

struct DayClockReading {
  std::time_t computerNow = 0;   // this computer's clock
  std::string storedDay;         // "%Y-%m-%d", "" when none is stored
  bool haveFolderClock = false;  // the shared folder's clock could be read
  std::int64_t folderNow = 0;    // its time
};

// How far this computer's clock may run ahead of the shared folder's before a new day it
// shows, and the folder's clock not yet, is taken as the clock's fault: a few minutes'
// drift across midnight rolls the day over a little early, which harms nothing.
constexpr std::int64_t kDayClockLeadSeconds = 3600;

// "%Y-%m-%d" of `t` in local time.
std::string IsoDayOf(std::time_t t);

DayClockVerdict JudgeDayClock(const DayClockReading& reading);

// What the office is told when the verdict is kBehind or kAhead ("" otherwise).
std::string DayClockWords(DayClockVerdict verdict, const DayClockReading& reading);

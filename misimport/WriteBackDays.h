// The days a mark write-back covers and the code it writes. Days are local calendar
// dates, stepped as dates rather than by adding a day's seconds, so that a clock change
// inside a range neither repeats a day nor drops one.
#pragma once

#include <ctime>
#include <string>
#include <vector>

struct WriteBackDay {
  int year = 0;
  int month = 0;             // 1 to 12
  int day = 0;               // 1 to 31
  int weekday = 0;           // 0 Sunday to 6 Saturday
  std::time_t midnight = 0;  // the start of the day, local time

  bool IsWeekend() const { return weekday == 0 || weekday == 6; }
  // "%d/%m/%Y", as the logs show a day.
  std::string Text() const;
};

struct WriteBackRange {
  // The days written, in order: from the day of absence up to, not including, the
  // expected date; the day of absence alone when there is no expected date (0) or it
  // falls on the same day. Empty when the expected date lies before the day of absence.
  std::vector<WriteBackDay> days;
  // The first day after the range, as the logs show it ("DateTo").
  WriteBackDay end;
  // True when an expected date other than the day of absence was given.
  bool isRange = false;
};

WriteBackDay LocalDay(std::time_t t);
// The sessions of weekend days (a range of them only, or a run of them inside a range),
// which SIMS .net is never asked to write, as the office is told them: "PM 07/03/2026 (a
// weekend day: nothing written)", "AM and PM 07/03/2026 to 08/03/2026 (weekend days: ...)".
std::string WeekendNotWritten(const std::string& session, const WriteBackRange& range);
WriteBackRange WriteBackDays(std::time_t from, std::time_t to);
// The day after `day`, as a calendar date.
WriteBackDay NextDay(const WriteBackDay& day);

// The attendance code of an entered mark: the text before its first " - " ("A-1 - Late"
// gives "A-1"), else before its first "-", without surrounding blanks. "-" gives "".
std::string MarkCode(const std::string& mark);

// Whether `text` can stand inside a quoted value of a write statement exactly as it is:
// the program's SQL cleaning would leave it unchanged. A pupil id, set id or roll-call code
// that cleaning would change names another record, so the write is refused instead.
bool IsExactSqlValue(const std::string& text);
// Whether a SIMS pupil id is a whole number (digits only, at least one).
bool IsWholeNumber(const std::string& text);

/*
 * Works out which calendar days a write-back covers, and checks or cuts the texts that go with
 * them. Times are first reduced to local dates, and every step to a next day goes through
 * FromDate, which lets the C library settle month ends and clock changes.
 */
#include "misimport/WriteBackDays.h"

#include <cstdio>

#include "core/TextHelpers.h"
#include "platform/Clock.h"

namespace {

// Orders days as plain numbers: 7 March 2026 is 20260307, below 20260401.
int DateKey(const WriteBackDay& d) { return d.year * 10000 + d.month * 100 + d.day; }

WriteBackDay FromDate(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 0;
  tm.tm_isdst = -1;
  // mktime also corrects the fields, so 32 March becomes 1 April; the date must therefore be read
  // back from tm after this call.
  const std::time_t midnight = std::mktime(&tm);
  WriteBackDay out;
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.weekday = tm.tm_wday;
  out.midnight = midnight;
  return out;
}

std::string Trim(const std::string& s) {
  const size_t start = s.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return std::string();
  const size_t end = s.find_last_not_of(" \t\r\n");
  return s.substr(start, end - start + 1);
}

}  // namespace

std::string WriteBackDay::Text() const {
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", day, month, year);
  return text;
}

WriteBackDay LocalDay(std::time_t t) {
  const std::tm tm = pv::LocalTime(t);
  return FromDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

WriteBackDay NextDay(const WriteBackDay& day) { return FromDate(day.year, day.month, day.day + 1); }

WriteBackRange WriteBackDays(std::time_t from, std::time_t to) {
  WriteBackRange range;
  const WriteBackDay first = LocalDay(from);
  WriteBackDay end = NextDay(first);
  if (to != 0) {
    const WriteBackDay expected = LocalDay(to);
    // Dates are compared, not times, so an expected time later on the same day still gives a
    // single day.
    if (DateKey(expected) != DateKey(first)) {
      end = expected;
      range.isRange = true;
    }
  }
  range.end = end;
  // From the 2nd to an expected 5th this gives the 2nd, 3rd and 4th; an earlier expected date
  // gives none.
  for (WriteBackDay d = first; DateKey(d) < DateKey(end); d = NextDay(d)) range.days.push_back(d);
  return range;
}

std::string MarkCode(const std::string& mark) {
  size_t cut = mark.find(" - ");
  if (cut == std::string::npos) cut = mark.find('-');
  return Trim(cut == std::string::npos ? mark : mark.substr(0, cut));
}

bool IsExactSqlValue(const std::string& text) { return CleanString(text, 0) == text; }

bool IsWholeNumber(const std::string& text) {
  // Nine digits at most, so the number fits a 32-bit long when it is converted.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string WeekendNotWritten(const std::string& session, const WriteBackRange& range) {
  if (range.days.empty()) return session;
  const bool several = range.days.size() > 1;
  return session + " " + range.days.front().Text() +
         (several ? " to " + range.days.back().Text() : std::string()) +
         (several ? " (weekend days: nothing written)" : " (a weekend day: nothing written)");
}

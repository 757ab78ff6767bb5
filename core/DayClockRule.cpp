#include "core/DayClockRule.h"

#include <cstdio>
#include <ctime>

#include "platform/Clock.h"

namespace {

// "Saturday 26/12/2026" from "%Y-%m-%d", as the office reads a date.
std::string SaidDay(const std::string& iso) {
  std::tm tm{};
  if (std::sscanf(iso.c_str(), "%d-%d-%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday) != 3) return iso;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  std::mktime(&tm);
  char text[48] = {0};
  std::strftime(text, sizeof text, "%A %d/%m/%Y", &tm);
  return text;
}

std::string SaidTime(std::time_t t) {
  const std::tm tm = pv::LocalTime(t);
  char text[48] = {0};
  std::strftime(text, sizeof text, "%A %d/%m/%Y %H:%M", &tm);
  return text;
}

}  // namespace

std::string IsoDayOf(std::time_t t) {
  const std::tm tm = pv::LocalTime(t);
  char text[32] = {0};
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

DayClockVerdict JudgeDayClock(const DayClockReading& reading) {
  const std::string today = IsoDayOf(reading.computerNow);
  if (!reading.storedDay.empty() && today == reading.storedDay) return DayClockVerdict::kSameDay;
  // Days as "%Y-%m-%d" sort as text.
  if (!reading.storedDay.empty() && today < reading.storedDay) return DayClockVerdict::kBehind;
  // Far ahead only of a day the shared folder's clock still shows as the school's: with
  // nothing stored (a first start, or after Force New Day) or an older day stored, this
  // computer's day is the next one for all that can be told.
  const std::string folderDay = IsoDayOf(static_cast<std::time_t>(reading.folderNow));
  if (reading.haveFolderClock && reading.storedDay == folderDay && folderDay < today &&
      reading.computerNow - reading.folderNow > kDayClockLeadSeconds)
    return DayClockVerdict::kAhead;
  return DayClockVerdict::kNewDay;
}

std::string DayClockWords(DayClockVerdict verdict, const DayClockReading& reading) {
  const std::string shows = "This computer's clock shows " + SaidTime(reading.computerNow);
  const std::string unchanged =
      "\n\nNothing has been changed: the school's list stays as it is, and this computer "
      "lists no pupils and sends no calls. Please set this computer's date and time right, "
      "then start Parvisto again.";
  if (verdict == DayClockVerdict::kBehind)
    return shows + ", but the school's day in Parvisto is already " + SaidDay(reading.storedDay) +
           ": this computer's clock is behind the school's day." + unchanged;
  if (verdict == DayClockVerdict::kAhead)
    return shows + ", but the clock of the shared folder that holds Parvisto's database shows " +
           SaidTime(static_cast<std::time_t>(reading.folderNow)) +
           (reading.storedDay.empty()
                ? std::string()
                : ", and the school's day in Parvisto is " + SaidDay(reading.storedDay)) +
           ": this computer's clock is ahead of the school's day." + unchanged;
  return std::string();
}

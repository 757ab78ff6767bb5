/*
 * Converts between time values and the date texts used on screen and by the service. ParseDateText
 * pads the text, cuts the fields from fixed positions, checks them and lets mktime build the local
 * time; DateToText goes the other way. SplitXMLDateTime only rearranges characters and checks no
 * ranges.
 */
#include "core/DateHelpers.h"

#include "platform/Clock.h"

#include <cctype>
#include <ctime>
#include <string_view>

namespace {

constexpr PvTime kLastRepresentable = 32535215999;  // 3000-12-31 23:59:59 UTC

// The characters [start, start + count) of `text`, cut to what it holds.
std::string Mid(const std::string& text, size_t start, size_t count) {
  return start >= text.size() ? std::string() : text.substr(start, count);
}

std::string Right(const std::string& text, size_t count) {
  return text.size() <= count ? text : text.substr(text.size() - count);
}

// Digits up to the first other character; no digits give 0.
int LeadingNumber(const std::string& text) {
  // The callers pass at most four characters, so the value cannot overflow.
  int value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "1-2-2024" first becomes "01-2-2024"; the second dash is then at 4, below 5, so a zero goes in
// at 3 and gives "01-02-2024". The fixed positions read later depend on this.
std::string PadDayAndMonth(std::string text) {
  size_t dash = text.find('-');
  if (dash == std::string::npos || dash < 2) text.insert(0, "0");
  dash = text.find('-');
  const size_t monthStart = dash == std::string::npos ? 1 : dash + 1;
  const size_t next = text.find('-', monthStart + 1);
  if (next == std::string::npos || next < 5)
    text.insert(monthStart < text.size() ? monthStart : text.size(), "0");
  return text;
}

}  // namespace

std::string DateToText(PvTime value) {
  if (value == 1) return "N/A";
  if (value == 0 || value == 2) return "No date provided";
  const std::tm tm = pv::LocalTime(static_cast<std::time_t>(value));
  char buffer[32];
  const size_t n = std::strftime(buffer, sizeof buffer, "%d/%m/%Y", &tm);
  return std::string(buffer, n);
}

PvTime AddOneDay(PvTime value) { return value + 86400; }

PvTime ParseDateText(const std::string& date, const std::string& time, std::int32_t* result) {
  if (result) *result = kDateParseOk;
  std::string lower = date;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "no date provided") return 0;

  const size_t dateLength = date.size();
  const size_t timeLength = time.size();
  std::string text = date;
  if (dateLength >= 2 && dateLength <= 9) text = PadDayAndMonth(text);
  // Tests the length before padding: "1-2-2024" with its 8 characters just passes. Anything
  // shorter is no date, not an error, so `result` stays kDateParseOk.
  if (dateLength <= 7) return 0;

  int hour = 0, minute = 0, second = 0;
  // A time shorter than HH:MM:SS is ignored and the value is local midnight.
  if (timeLength > 7) {
    hour = LeadingNumber(Mid(time, 0, 2));
    minute = LeadingNumber(Mid(time, 3, 2));
    second = LeadingNumber(Right(time, 2));
  }
  const int year = LeadingNumber(Right(text, 4));
  const int month = LeadingNumber(Mid(text, 3, 2));
  const int day = LeadingNumber(Mid(text, 0, 2));

  // 1 January 1900 stands for no date; without this it would go on to mktime and fail as a moment
  // before 1970.
  if (day == 1 && month == 1 && year == 1900 && second == 0) return 0;
  // A field that does not start with a digit reads as 0, so such text also ends here as no date.
  if (year <= 0 || month <= 0 || day <= 0) return 0;

  if (year < 1900 || month > 12 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    if (result) *result = kDateParseOutOfRange;
    return 0;
  }
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Lets mktime work out whether summer time applies on that date; the 0 from the initialisation
  // would put summer times an hour off.
  tm.tm_isdst = -1;
  const std::time_t built = std::mktime(&tm);
  // Also catches mktime's own failure, which it returns as -1.
  if (built < 0 || static_cast<PvTime>(built) > kLastRepresentable) {
    if (result) *result = kDateParseUnrepresentable;
    return 0;
  }
  return static_cast<PvTime>(built);
}

TwoStringRecord SplitXMLDateTime(const std::string& xmlDateTime, TwoStringRecord& pair) {
  // Read in place (every result record holds up to four of these), so a text that is one
  // of the pair's own is read from a copy.
  if (&xmlDateTime == &pair.One || &xmlDateTime == &pair.Two)
    return SplitXMLDateTime(std::string(xmlDateTime), pair);
  const std::string_view text(xmlDateTime);
  const size_t t = text.find('T');
  if (t == std::string_view::npos || t == 0) {
    pair = TwoStringRecord();
    return pair;
  }
  // The characters [start, start + count), cut to what the text holds.
  const auto mid = [](std::string_view part, size_t start, size_t count) {
    return start >= part.size() ? std::string_view() : part.substr(start, count);
  };
  const std::string_view date = text.substr(0, t);
  // Eight characters are HH:MM:SS, so a fraction or zone after them is dropped:
  // "2024-03-05T09:15:00Z" gives "05/03/2024" and "09:15:00".
  const std::string_view time = mid(text, t + 1, 8);
  pair.Two.assign(time.data(), time.size());
  const std::string_view day = date.size() <= 2 ? date : date.substr(date.size() - 2);
  pair.One.assign(day.data(), day.size());
  pair.One += '/';
  pair.One += mid(date, 5, 2);
  pair.One += '/';
  pair.One += mid(date, 0, 4);
  return pair;
}

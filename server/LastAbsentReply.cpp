#include "server/LastAbsentReply.h"

#include <cstdio>

#include "platform/Clock.h"
#include "platform/XmlDocument.h"

namespace {

// The time of a "%d/%m/%Y" text, 0 unless it names a day of the calendar: the parser
// would carry 31/02 over into March.
std::int64_t CalendarDay(const std::string& text,
                         const std::function<std::int64_t(const std::string&)>& parseDate) {
  const std::int64_t time = parseDate(text);
  int day = 0, month = 0, year = 0;
  if (time <= 0 || std::sscanf(text.c_str(), "%d/%d/%d", &day, &month, &year) != 3) return 0;
  const std::tm tm = pv::LocalTime(static_cast<std::time_t>(time));
  return tm.tm_mday == day && tm.tm_mon + 1 == month && tm.tm_year + 1900 == year ? time : 0;
}

}  // namespace

LastAbsentValues ReadLastAbsentReply(
    const std::string& reply, const std::function<std::int64_t(const std::string&)>& parseDate,
    std::time_t now, bool* loadFailed) {
  LastAbsentValues v;
  if (loadFailed) *loadFailed = false;
  if (!reply.empty()) {
    CXmlDocument document;
    if (!document.LoadXML(reply)) {
      if (loadFailed) *loadFailed = true;
    } else {
      const std::vector<CXmlNode> absent = document.GetElementsByTagName("Absent");
      if (!absent.empty()) {
        v.Found = true;
        for (const CXmlNode& child : absent.front().Children()) {
          if (!child.IsElement()) continue;
          if (child.Name() == "last_absent") v.LastAbsent = child.Text();
          if (child.Name() == "date_expected") v.DateExpected = child.Text();
        }
      }
    }
  }
  if (v.LastAbsent.size() > 1) {
    const std::int64_t day = CalendarDay(v.LastAbsent, parseDate);
    if (day > 0) {
      static const char* const kNames[] = {"", "Mon ", "Tue ", "Wed ", "Thu ", "Fri ", ""};
      v.LastAbsent = kNames[pv::LocalTime(static_cast<std::time_t>(day)).tm_wday] + v.LastAbsent;
    }
  }
  if (v.LastAbsent.empty()) v.LastAbsent = "-";
  v.NotExpectedToday = CalendarDay(v.DateExpected, parseDate) > static_cast<std::int64_t>(now);
  return v;
}

// The reading of one last-absent reply and the texts it gives a call-list row.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

struct LastAbsentValues {
  bool Found = false;            // the reply held an "Absent" element
  std::string LastAbsent = "-";  // with the weekday in front when it names a weekday
  std::string DateExpected = "-";
  bool NotExpectedToday = false;  // the expected return lies after the present moment
};

// `reply` is the reply text ("" for none); `parseDate` turns a "%d/%m/%Y" text into a
// time (0 when it is not a date); `now` is the present moment.
LastAbsentValues ReadLastAbsentReply(
    const std::string& reply, const std::function<std::int64_t(const std::string&)>& parseDate,
    std::time_t now, bool* loadFailed = nullptr);

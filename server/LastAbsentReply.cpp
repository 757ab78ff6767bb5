/*
 * Turns the XML reply about a pupil's last absence into display texts and a flag for a return
 * still to come. The element texts are read first, then the dates in them are parsed, which adds
 * the weekday and sets the flag.
 */
#include "server/LastAbsentReply.h"

#include "platform/Clock.h"
#include "platform/XmlDocument.h"

namespace {

std::int64_t ReadDate(const std::string& text, const LastAbsentDateFn& parseDate,
                      LastAbsentValues& v) {
  std::int32_t result = 0;
  const std::int64_t time = parseDate(text, &result);
  // Only the first refused date is kept, so an error in the last absence is not overwritten by one
  // in the expected return.
  if (result != 0 && v.DateError == 0) {
    v.DateError = result;
    v.BadDate = text;
  }
  return result == 0 ? time : 0;
}

}  // namespace

LastAbsentValues ReadLastAbsentReply(const std::string& reply, const LastAbsentDateFn& parseDate,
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
  // The default "-" has one character and so skips the date reader.
  if (v.LastAbsent.size() > 1) {
    const std::int64_t day = ReadDate(v.LastAbsent, parseDate, v);
    if (day > 0) {
      // Indexed by tm_wday, where 0 is Sunday and 6 Saturday; both weekend days add nothing.
      static const char* const kNames[] = {"", "Mon ", "Tue ", "Wed ", "Thu ", "Fri ", ""};
      v.LastAbsent = kNames[pv::LocalTime(static_cast<std::time_t>(day)).tm_wday] + v.LastAbsent;
    }
  }
  if (v.LastAbsent.empty()) v.LastAbsent = "-";
  // A refused date reads as 0, which is not later than the present, so the flag stays false.
  v.NotExpectedToday = ReadDate(v.DateExpected, parseDate, v) > static_cast<std::int64_t>(now);
  return v;
}

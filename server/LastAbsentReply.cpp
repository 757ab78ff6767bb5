#include "server/LastAbsentReply.h"

#include "platform/Clock.h"
#include "platform/XmlDocument.h"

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
    const std::int64_t day = parseDate(v.LastAbsent);
    if (day > 0) {
      static const char* const kNames[] = {"", "Mon ", "Tue ", "Wed ", "Thu ", "Fri ", ""};
      v.LastAbsent = kNames[pv::LocalTime(static_cast<std::time_t>(day)).tm_wday] + v.LastAbsent;
    }
  }
  if (v.LastAbsent.empty()) v.LastAbsent = "-";
  v.NotExpectedToday = parseDate(v.DateExpected) > static_cast<std::int64_t>(now);
  return v;
}

#include "server/ResultsXml.h"

#include <cctype>
#include <vector>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "core/DateHelpers.h"
#include "core/TextHelpers.h"
#include "platform/Clock.h"
#include "platform/XmlDocument.h"

namespace results {

namespace {

std::string FormatDay(std::int64_t t) {
  const std::tm tm = pv::LocalTime(static_cast<std::time_t>(t));
  char buf[16] = {0};
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

std::string Pair(const char* key, const std::string& value) {
  return std::string(key) + "=" + value;
}

// The decimal number at the start of a text, 0 when it starts otherwise.
int LeadingNumber(const std::string& text) {
  long long value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    value = value * 10 + (c - '0');
    if (value > 2147483647LL) return 0;
  }
  return static_cast<int>(value);
}

// The time of day of a service date-time ("-" for midnight) and its date as dd/mm/yyyy;
// a date that does not parse gives "-" and no date.
void DateTimeParts(const std::string& value, TwoStringRecord& last, std::string* time,
                   std::string* date) {
  const TwoStringRecord pair = SplitXMLDateTime(value, last);
  std::int32_t result = kDateParseOk;
  const PvTime t = ParseDateText(pair.One, pair.Two, &result);
  if (t == 0 || result != kDateParseOk) {
    *time = "-";
    if (date) date->clear();
    return;
  }
  const std::tm tm = pv::LocalTime(static_cast<std::time_t>(t));
  char buf[16] = {0};
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  *time = std::strcmp(buf, "00:00:00") == 0 ? "-" : buf;
  if (date) {
    std::strftime(buf, sizeof buf, "%d/%m/%Y", &tm);
    *date = buf;
  }
}

std::string SessionOf(const std::string& reason) {
  if (reason == "pre") return "AM";
  if (reason == "post") return "PM";
  if (reason == "late am") return "LATE AM";
  if (reason == "late pm") return "LATE PM";
  if (reason == "late") return "LATE";
  return reason;
}

}  // namespace

std::string BuildRequestBody(const Request& r) {
  const std::string id = std::to_string(r.school);
  const std::string start = FormatDay(r.from);
  const std::string end = FormatDay(r.to);
  const std::string group = CleanString(r.group, 1);
  const std::string param = CleanString(r.param, 1);
  switch (r.method) {
    case 39:
    case 41:
      return Pair("ID", id) + "&" + Pair("start", start) + "&" + Pair("end", end) + "&" +
             Pair("action", r.method == 39 ? "11" : "4");
    case 17:
      return Pair("nSchoolID", id) + "&" + Pair("sGroup", group) + "&" + Pair("sParam", param);
    case 2:
    case 11:
      return Pair("ID", id) + "&" + Pair("start", start) + "&" + Pair("end", end) + "&" +
             Pair("group", group) + "&" + Pair("param", param) + "&" +
             Pair("nNum", std::to_string(r.number));
    default:
      return Pair("ID", id) + "&" + Pair("start", start) + "&" + Pair("end", end) + "&" +
             Pair("group", group) + "&" + Pair("param", param);
  }
}

const char* RecordElement(int method) { return method == 39 || method == 41 ? "IVR" : "Call"; }

void ReadRecord(const CXmlNode& element, CallResultRecord& r, TwoStringRecord& last) {
  struct Plain {
    const char* name;
    std::string CallResultRecord::*field;
  };
  static const Plain kPlain[] = {
      {"student_ID", &CallResultRecord::StudentID},
      {"action1", &CallResultRecord::Action1},
      {"action2", &CallResultRecord::Action2},
      {"msgpath", &CallResultRecord::MsgPath},
      {"txt_sent", &CallResultRecord::TxtSent},
      {"first_name", &CallResultRecord::FirstName},
      {"last_name", &CallResultRecord::LastName},
      {"class_ID", &CallResultRecord::ClassID},
      {"year_ID", &CallResultRecord::YearID},
      {"reg_ID", &CallResultRecord::RegID},
      {"title1", &CallResultRecord::Title1},
      {"parent_firstname", &CallResultRecord::ParentFirstName},
      {"parent_lastname", &CallResultRecord::ParentLastName},
      {"title2", &CallResultRecord::Title2},
      {"parent2_firstname", &CallResultRecord::Parent2FirstName},
      {"parent2_lastname", &CallResultRecord::Parent2LastName},
      {"st_email", &CallResultRecord::Email},
      {"sent_it", &CallResultRecord::SentIt},
      {"run_time", &CallResultRecord::RunTime},
      {"activity", &CallResultRecord::RunTime},
      {"last_no", &CallResultRecord::LastNo},
      {"House", &CallResultRecord::House},
      {"strStudentID", &CallResultRecord::StrStudentID},
      {"lastmobile", &CallResultRecord::MobileNo},
      {"mobile_no", &CallResultRecord::MobileNo},
      {"delivered", &CallResultRecord::Delivered},
      {"marks", &CallResultRecord::Marks},
  };
  // Every record of a reply goes through here: the plain fields are found by name at once.
  static const std::unordered_map<std::string, std::string CallResultRecord::*> kPlainByName = [] {
    std::unordered_map<std::string, std::string CallResultRecord::*> byName;
    for (const Plain& p : kPlain) byName.emplace(p.name, p.field);
    return byName;
  }();
  for (const CXmlNode& child : element.Children()) {
    if (!child.IsElement()) continue;
    const std::string name = child.Name();
    const std::string value = child.Text();
    const auto plain = kPlainByName.find(name);
    if (plain != kPlainByName.end()) {
      r.*plain->second = value;
      continue;
    }
    if (name == "call_ID") {
      r.CallID = value.empty() ? "0" : value;
    } else if (name.size() == 13 && name.compare(0, 12, "st_telephone") == 0 && name[12] >= '1' &&
               name[12] <= '5') {
      r.Telephone[name[12] - '1'] = value;
    } else if (name == "date_out") {
      DateTimeParts(value, last, &r.CallTime, nullptr);
    } else if (name == "time2") {
      SplitXMLDateTime(value, last);
    } else if (name == "txt_time2") {
      const TwoStringRecord pair = SplitXMLDateTime(value, last);
      // A time out already taken from date_out stays.
      if (r.CallTime.size() < 2) r.CallTime = pair.Two == "00:00:00" ? "-" : pair.Two;
    } else if (name == "reason") {
      r.Session = SessionOf(value);
    } else if (name == "date_in") {
      DateTimeParts(value, last, &r.ResponseTime, &r.ResponseDate);
    } else if (name == "main_reason") {
      const size_t open = value.find('[');
      if (open != std::string::npos && open > 0) {
        r.MainReason = CutToCharacters(value.substr(0, open), 50);
        r.Reply = value.substr(open);
      } else {
        r.MainReason = CutToCharacters(value, 50);
      }
    } else if (name == "date_expected") {
      r.DateExpected = value.compare(0, 7, "no date") == 0 ? "No date provided" : value;
    } else if (name == "reply") {
      if (!value.empty()) r.Reply += "<" + value + ">";
    } else if (name == "language_id") {
      r.LanguageID = LeadingNumber(value);
    } else if (name == "tries") {
      r.Tries = LeadingNumber(value);
    }
  }
}

std::string JoinResultText(const std::string& stored, const std::string& text,
                           const std::string& mobile, bool sameCallAsLast) {
  const std::string numberPart =
      !mobile.empty() && !text.empty() ? "(" + mobile + ")" : std::string();
  if (!sameCallAsLast || stored.size() <= 1) return text + numberPart;
  std::string kept = stored;
  const size_t close = kept.find(']', 1);
  if (close != std::string::npos) {
    const size_t open = kept.find('[');
    if (open == std::string::npos)
      kept.erase(0, close + 1);
    else if (open < close)
      kept.erase(open, close - open + 1);
  }
  return CutToCharacters(kept + " " + text + numberPart, 255);
}

namespace {

// The characters of UTF-8 text, one text each.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    size_t next = i + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    out.push_back(text.substr(i, next - i));
    i = next;
  }
  return out;
}

}  // namespace

bool IsLossierCopy(const std::string& reply, const std::string& kept) {
  if (reply == kept) return false;
  const std::vector<std::string> a = Characters(reply), b = Characters(kept);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && a[i] != "?" && a[i] != "\xEF\xBF\xBD") return false;
  return true;
}

}  // namespace results

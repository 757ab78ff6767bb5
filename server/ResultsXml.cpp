/*
 * Builds the form body that asks the service for results and turns each record of the reply into a
 * CallResultRecord. ReadRecord finds each child element's name in a fixed table, which says
 * whether its text is stored as it is or read by a rule of its own. The date rules share the
 * caller's last date and time, so the order of the elements matters to what is left there. The
 * last two functions help to bring a record into the stored list: one joins result texts, the
 * other recognises a name that came back with letters lost.
 */
#include "server/ResultsXml.h"

#include <array>
#include <cctype>
#include <vector>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#include "core/DateHelpers.h"
#include "core/TextHelpers.h"
#include "platform/Clock.h"
#include "platform/XmlDocument.h"

namespace results {

namespace {

// `to` holds `from`: emptied and appended to, which writes into the room it has.
void Set(std::string& to, std::string_view from) {
  to.clear();
  to.append(from.data(), from.size());
}

// The day is the local one, so a time value shortly after local midnight counts for the new day
// whatever the UTC date is.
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
int LeadingNumber(std::string_view text) {
  long long value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    value = value * 10 + (c - '0');
    // Tested after each digit, so the sum cannot overflow however long the text is. "2147483648"
    // gives 0 rather than a cut number, "3x" gives 3 and "-1" gives 0.
    if (value > 2147483647LL) return 0;
  }
  return static_cast<int>(value);
}

// The time of day of a service date-time ("-" for midnight) and its date as dd/mm/yyyy;
// a date that does not parse gives "-" and no date.
void DateTimeParts(const std::string& value, TwoStringRecord& last, std::string* time,
                   std::string* date) {
  // `last` receives the two halves before they are parsed, so it changes even when the date turns
  // out not to parse.
  SplitXMLDateTime(value, last);
  std::int32_t result = kDateParseOk;
  const PvTime t = ParseDateText(last.One, last.Two, &result);
  if (t == 0 || result != kDateParseOk) {
    *time = "-";
    if (date) date->clear();
    return;
  }
  const std::tm tm = pv::LocalTime(static_cast<std::time_t>(t));
  // A time of exactly 00:00:00 is taken as no time given; the date is still written below.
  if (tm.tm_hour == 0 && tm.tm_min == 0 && tm.tm_sec == 0) {
    *time = "-";
  } else {
    // Two digits each, as "%H:%M:%S" writes the fields of a local time.
    const int fields[3] = {tm.tm_hour, tm.tm_min, tm.tm_sec};
    char buf[9] = {0};
    // Each field fills two places and the colon after it: for 09:05:07 the minutes put "0" and "5"
    // at 3 and 4 and ":" at 5.
    for (int i = 0; i < 3; ++i) {
      buf[i * 3] = static_cast<char>('0' + fields[i] / 10 % 10);
      buf[i * 3 + 1] = static_cast<char>('0' + fields[i] % 10);
      if (i < 2) buf[i * 3 + 2] = ':';
    }
    time->assign(buf, 8);
  }
  if (date) {
    char buf[16] = {0};
    std::strftime(buf, sizeof buf, "%d/%m/%Y", &tm);
    *date = buf;
  }
}

// Matched by exact, lower-case text; a reason not listed here becomes the session unchanged.
std::string SessionOf(std::string_view reason) {
  if (reason == "pre") return "AM";
  if (reason == "post") return "PM";
  if (reason == "late am") return "LATE AM";
  if (reason == "late pm") return "LATE PM";
  if (reason == "late") return "LATE";
  return std::string(reason);
}

}  // namespace

// The field names and their set depend on the web method, so a new method falls to the default
// form unless it gets a case. The dates and cleaned texts are made first for all methods, used or
// not.
std::string BuildRequestBody(const Request& r) {
  const std::string id = std::to_string(r.school);
  const std::string start = FormatDay(r.from);
  const std::string end = FormatDay(r.to);
  const std::string group = CleanString(r.group, 1);
  const std::string param = CleanString(r.param, 1);
  switch (r.method) {
    // These two reports send the same form and are told apart by the action alone: 11 for method
    // 39, 4 for method 41.
    case 39:
    case 41:
      return Pair("ID", id) + "&" + Pair("start", start) + "&" + Pair("end", end) + "&" +
             Pair("action", r.method == 39 ? "11" : "4");
    // This method takes no period, and its fields have names of their own.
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

// The record must come in reset: elements that are missing leave their fields alone, reply texts
// are appended, and the call time already there decides whether txt_time2 is used. Elements are
// handled in the order of the reply, so a later one can replace what an earlier one set.
void ReadRecord(const CXmlNode& element, CallResultRecord& r, TwoStringRecord& last) {
  // What a child element of a record is read into: a plain field takes its text as it is;
  // the others are read by their own rules below.
  enum class Kind {
    kPlain,
    kCallId,
    kTelephone,
    kDateOut,
    kTime2,
    kTxtTime2,
    kReason,
    kDateIn,
    kMainReason,
    kDateExpected,
    kReply,
    kLanguageId,
    kTries
  };
  // `plain` says which member takes the text and is null for the other kinds; `telephone` is the
  // index into the numbers, used by kTelephone only.
  struct Field {
    Kind kind;
    std::string CallResultRecord::*plain;
    int telephone;
  };
  struct Named {
    const char* name;
    Field field;
  };
  // Two names may fill one member: "run_time" and "activity" both set RunTime, "lastmobile" and
  // "mobile_no" both set MobileNo, and the later element in the record wins, even when it is
  // empty. The table must stay static, because the buckets below keep pointers into it.
  static const Named kFields[] = {
      {"student_ID", {Kind::kPlain, &CallResultRecord::StudentID, 0}},
      {"action1", {Kind::kPlain, &CallResultRecord::Action1, 0}},
      {"action2", {Kind::kPlain, &CallResultRecord::Action2, 0}},
      {"msgpath", {Kind::kPlain, &CallResultRecord::MsgPath, 0}},
      {"txt_sent", {Kind::kPlain, &CallResultRecord::TxtSent, 0}},
      {"first_name", {Kind::kPlain, &CallResultRecord::FirstName, 0}},
      {"last_name", {Kind::kPlain, &CallResultRecord::LastName, 0}},
      {"class_ID", {Kind::kPlain, &CallResultRecord::ClassID, 0}},
      {"year_ID", {Kind::kPlain, &CallResultRecord::YearID, 0}},
      {"reg_ID", {Kind::kPlain, &CallResultRecord::RegID, 0}},
      {"title1", {Kind::kPlain, &CallResultRecord::Title1, 0}},
      {"parent_firstname", {Kind::kPlain, &CallResultRecord::ParentFirstName, 0}},
      {"parent_lastname", {Kind::kPlain, &CallResultRecord::ParentLastName, 0}},
      {"title2", {Kind::kPlain, &CallResultRecord::Title2, 0}},
      {"parent2_firstname", {Kind::kPlain, &CallResultRecord::Parent2FirstName, 0}},
      {"parent2_lastname", {Kind::kPlain, &CallResultRecord::Parent2LastName, 0}},
      {"st_email", {Kind::kPlain, &CallResultRecord::Email, 0}},
      {"sent_it", {Kind::kPlain, &CallResultRecord::SentIt, 0}},
      {"run_time", {Kind::kPlain, &CallResultRecord::RunTime, 0}},
      {"activity", {Kind::kPlain, &CallResultRecord::RunTime, 0}},
      {"last_no", {Kind::kPlain, &CallResultRecord::LastNo, 0}},
      {"House", {Kind::kPlain, &CallResultRecord::House, 0}},
      {"strStudentID", {Kind::kPlain, &CallResultRecord::StrStudentID, 0}},
      {"lastmobile", {Kind::kPlain, &CallResultRecord::MobileNo, 0}},
      {"mobile_no", {Kind::kPlain, &CallResultRecord::MobileNo, 0}},
      {"delivered", {Kind::kPlain, &CallResultRecord::Delivered, 0}},
      {"marks", {Kind::kPlain, &CallResultRecord::Marks, 0}},
      {"call_ID", {Kind::kCallId, nullptr, 0}},
      {"st_telephone1", {Kind::kTelephone, nullptr, 0}},
      {"st_telephone2", {Kind::kTelephone, nullptr, 1}},
      {"st_telephone3", {Kind::kTelephone, nullptr, 2}},
      {"st_telephone4", {Kind::kTelephone, nullptr, 3}},
      {"st_telephone5", {Kind::kTelephone, nullptr, 4}},
      {"date_out", {Kind::kDateOut, nullptr, 0}},
      {"time2", {Kind::kTime2, nullptr, 0}},
      {"txt_time2", {Kind::kTxtTime2, nullptr, 0}},
      {"reason", {Kind::kReason, nullptr, 0}},
      {"date_in", {Kind::kDateIn, nullptr, 0}},
      {"main_reason", {Kind::kMainReason, nullptr, 0}},
      {"date_expected", {Kind::kDateExpected, nullptr, 0}},
      {"reply", {Kind::kReply, nullptr, 0}},
      {"language_id", {Kind::kLanguageId, nullptr, 0}},
      {"tries", {Kind::kTries, nullptr, 0}},
  };
  // Every record of a reply goes through here. A name is found among the one or two of
  // its bucket (by its length and its first and last letters), compared whole: no hash of
  // it is made, and no text copied but the values kept.
  constexpr size_t kBuckets = 128;
  // For "tries" this is 5 * 3 + 116 * 27 + 115 * 13 = 4642, and 4642 % 128 = bucket 34. Names that
  // share a bucket do no harm, since the whole name is compared afterwards.
  const auto bucketOf = [](std::string_view name) -> size_t {
    if (name.empty()) return 0;
    return (name.size() * 3 + static_cast<unsigned char>(name.front()) * 27 +
            static_cast<unsigned char>(name.back()) * 13) %
           kBuckets;
  };
  using Bucket = std::vector<std::pair<std::string_view, const Field*>>;
  // Filled once, on the first call, and only read after that. A new element needs just its line in
  // kFields.
  static const std::array<Bucket, kBuckets> kByName = [&] {
    std::array<Bucket, kBuckets> byName;
    for (const Named& n : kFields) byName[bucketOf(n.name)].emplace_back(n.name, &n.field);
    return byName;
  }();
  // Working room for all children of the record. `owned` holds a copy of the value where a rule
  // needs a std::string rather than a view.
  std::string joined, owned;
  element.ForEachChildElement([&](std::string_view name, const CXmlNode& child) {
    const Field* found = nullptr;
    for (const auto& [known, field] : kByName[bucketOf(name)])
      if (name == known) {
        found = field;
        break;
      }
    // An element that the table does not know is passed over without an error.
    if (found == nullptr) return;
    const Field& field = *found;
    const std::string_view value = child.TextView(joined);
    switch (field.kind) {
      case Kind::kPlain:
        Set(r.*field.plain, value);
        break;
      case Kind::kCallId:
        // An empty call id is stored as "0", so the field holds a number in either case.
        if (value.empty())
          r.CallID = "0";
        else
          Set(r.CallID, value);
        break;
      case Kind::kTelephone:
        Set(r.Telephone[field.telephone], value);
        break;
      case Kind::kDateOut:
        Set(owned, value);
        // Only the time is kept from date_out. It is written whatever CallTime held, so a "-" from
        // here can replace a time taken earlier from txt_time2.
        DateTimeParts(owned, last, &r.CallTime, nullptr);
        break;
      // Nothing goes into the record: the element's one effect is on the last date and time.
      case Kind::kTime2:
        Set(owned, value);
        SplitXMLDateTime(owned, last);
        break;
      case Kind::kTxtTime2: {
        Set(owned, value);
        // The time half is used as text, without being parsed. If date_out gave "-", a txt_time2
        // with the time 08:15:00 fills CallTime; if date_out gave a real time, only `last` changes
        // here.
        const TwoStringRecord pair = SplitXMLDateTime(owned, last);
        // A time out already taken from date_out stays.
        if (r.CallTime.size() < 2) r.CallTime = pair.Two == "00:00:00" ? "-" : pair.Two;
        break;
      }
      case Kind::kReason:
        r.Session = SessionOf(value);
        break;
      case Kind::kDateIn:
        Set(owned, value);
        DateTimeParts(owned, last, &r.ResponseTime, &r.ResponseDate);
        break;
      case Kind::kMainReason: {
        Set(owned, value);
        const size_t open = owned.find('[');
        // "Ill[1]" is split into the reason "Ill" and the reply "[1]". A text that begins with "["
        // has no reason before it and stays whole in MainReason. Reply is set here, not appended
        // to, so a reply element that comes later adds its text after the bracket.
        if (open != std::string::npos && open > 0) {
          r.MainReason = CutToCharacters(owned.substr(0, open), 50);
          r.Reply = owned.substr(open);
        } else {
          r.MainReason = CutToCharacters(owned, 50);
        }
        break;
      }
      case Kind::kDateExpected:
        if (value.substr(0, 7) == "no date")
          r.DateExpected = "No date provided";
        else
          Set(r.DateExpected, value);
        break;
      case Kind::kReply:
        // Each reply is put in angle brackets and appended, so two of them give "<yes><late>"; an
        // empty one leaves no "<>".
        if (!value.empty()) {
          r.Reply += '<';
          r.Reply.append(value.data(), value.size());
          r.Reply += '>';
        }
        break;
      case Kind::kLanguageId:
        r.LanguageID = LeadingNumber(value);
        break;
      case Kind::kTries:
        r.Tries = LeadingNumber(value);
        break;
    }
  });
}

std::string JoinResultText(const std::string& stored, const std::string& text,
                           const std::string& mobile, bool sameCallAsLast) {
  // The number goes only with a text: without one, a mobile number alone adds nothing.
  const std::string numberPart =
      !mobile.empty() && !text.empty() ? "(" + mobile + ")" : std::string();
  // A stored text of one character or none, such as "-", counts as nothing to keep. The new text
  // is returned here without the cut to 255.
  if (!sameCallAsLast || stored.size() <= 1) return text + numberPart;
  std::string kept = stored;
  // With "[Sent] Ill" stored and "Late" new, the brackets and their content go and " Ill Late" is
  // left. When the closing bracket has no opening one, everything up to it goes; when the first
  // "[" stands after it, nothing is removed.
  const size_t close = kept.find(']', 1);
  if (close != std::string::npos) {
    const size_t open = kept.find('[');
    if (open == std::string::npos)
      kept.erase(0, close + 1);
    else if (open < close)
      kept.erase(open, close - open + 1);
  }
  // The cut comes last and takes from the end, so with a long stored text it is the new text and
  // number that are shortened.
  return CutToCharacters(kept + " " + text + numberPart, 255);
}

namespace {

// The length of the UTF-8 character that starts at `at`.
size_t CharacterLength(std::string_view text, size_t at) {
  // Starts one past `at`, so the length is at least 1 even on a stray continuation byte, and the
  // loops that step by it always move on.
  size_t next = at + 1;
  while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
  return next - at;
}

}  // namespace

// Identical texts are not lossier, so the function answers true only when the two differ.
bool IsLossierCopy(std::string_view reply, std::string_view kept) {
  if (reply == kept) return false;
  // Character by character, without taking the texts apart: every record's names come here.
  size_t a = 0, b = 0;
  for (; a < reply.size() && b < kept.size();) {
    const size_t na = CharacterLength(reply, a), nb = CharacterLength(kept, b);
    const std::string_view ca = reply.substr(a, na), cb = kept.substr(b, nb);
    // "Zo?" against "Zoë" passes, as the one-byte "?" stands for the two-byte "ë"; "Zoe" against
    // "Zoë" is a real difference and ends the comparison.
    if (ca != cb && ca != "?" && ca != "\xEF\xBF\xBD") return false;
    a += na;
    b += nb;
  }
  return a == reply.size() && b == kept.size();
}

}  // namespace results

/*
 * Answers the numbered message requests of the simulated service from a MessageState held by the
 * caller. ResetMessages fills it with the standard templates, AddMessageRecord lets records be put
 * in directly, and HandleMessageRequest reads and changes it. Later requests see what earlier ones
 * left: the choices of 51 show as flags in 47, and a reply sent by 56 or 59 is listed by 55 and
 * 57.
 */
#include "testing/servicesim/MessageRequests.h"

#include <ctime>

#include "testing/servicesim/ReplyWriter.h"

namespace pv::sim {

namespace {

// A missing field and an empty one look the same to the caller.
std::string Value(const Fields& fields, const std::string& key) {
  for (const auto& f : fields)
    if (f.first == key) return f.second;
  return {};
}

// Overwrites in place, so the order of the fields stays and no second field of that name arises.
void Set(Fields& fields, const std::string& key, const std::string& value) {
  for (auto& f : fields)
    if (f.first == key) {
      f.second = value;
      return;
    }
  fields.emplace_back(key, value);
}

// Form values come in the Windows code page; replies are UTF-8.
std::string Utf8(const std::string& bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else if (c == 0x80) {
      out += "\xE2\x82\xAC";
    } else {
      // Two bytes hold the rest: 0xE9 becomes C3 A9. The euro sign above needs three, and its code
      // there is not its Unicode number.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  return text;
}

Fields Template(const std::string& id, const std::string& type, const std::string& title,
                const std::string& body, const std::string& school) {
  return {{"MessageID", id},
          {"MessageType", type},
          {"MessageBody", body},
          {"MessageTitle", title},
          {"SchoolID", school}};
}

}  // namespace

void ResetMessages(MessageState& state) {
  state = MessageState();
  // SchoolID 0 makes these common to all schools, and requests 49 and 50 refuse to change or
  // delete them. The doubled backslashes leave a backslash and an n in the text, not a line break.
  state.templates = {
      Template("1", "1", "Absence AM",
               "Dear Parent,\\n[firstname] [lastname] is absent this morning.\\n[schoolname]", "0"),
      Template("2", "1", "Late", "Dear Parent,\\n[firstname] was late today.\\n[schoolname]", "0"),
      Template("3", "1", "Absence PM",
               "Dear Parent,\\n[firstname] is absent this afternoon.\\n[schoolname]", "0"),
      Template("5", "2", "Absence text", "[firstname] is absent [session]. [schoolname]", "0"),
      Template("7", "2", "Late text", "[firstname] was late today. [schoolname]", "0"),
      Template("9", "3", "Absence letter",
               "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\n"
               // A4 with margins of 2.54 cm: the paper of a school here, whatever the word
               // processor's own default.
               "\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440\\margb1440\\n"
               "\\pard\\plain\\f0\\fs24 "
               "[schooladdress]\\par [getdate]\\par\\par [parentaddress]\\par\\par "
               "Dear [parentsalutation],\\par\\par [firstname] [lastname] ([yeargroup] "
               "[reggroup]) was absent on [dateabsent].\\par\\par [headname]\\par "
               "[headtitle]\\par }",
               "0")};
}

// The pairs kind and callid only steer where the record goes and are not stored in it. An unknown
// kind returns false and changes nothing.
bool AddMessageRecord(MessageState& state, const Fields& pairs) {
  const std::string kind = Value(pairs, "kind");
  Fields record;
  for (const auto& p : pairs)
    if (p.first != "kind" && p.first != "callid") record.push_back(p);
  if (kind == "template") {
    state.templates.push_back(record);
  } else if (kind == "no_templates") {
    state.templates.clear();
  } else if (kind == "textin") {
    state.textsIn.push_back(record);
  } else if (kind == "event") {
    state.history[Value(pairs, "callid")].push_back(record);
  } else if (kind == "longnumber") {
    state.longNumber = Value(pairs, "Longnumber");
  } else {
    return false;
  }
  return true;
}

bool HandleMessageRequest(int number, const FormBody& form, MessageState& state, int* status,
                          std::string* body) {
  std::vector<const char*> keys;
  // This first switch only names the keys a request must carry; the second does the work. A new
  // request number needs a case in both. For an unknown number, status and body stay untouched.
  switch (number) {
    case 47: keys = {"ID", "type"}; break;
    case 48: keys = {"ID", "type", "msgbody", "msgtitle"}; break;
    case 49: keys = {"MessageID", "type", "msgbody", "msgtitle"}; break;
    case 50: keys = {"MessageID"}; break;
    case 51: keys = {"ID", "emailAM", "emailPM", "emailLATE", "txtAM", "txtPM", "txtLATE"}; break;
    case 53: keys = {"xmlMsg"}; break;
    case 54: keys = {"SchoolID", "DateStart", "DateEnd"}; break;
    case 55:
    case 57: keys = {"callid"}; break;
    case 56:
    case 59:
      keys = {"callid", "mobileno", "msg", "schoolid", "studentid", "smsop", "longnumber"};
      break;
    case 58: keys = {"SchoolID"}; break;
    default: return false;
  }
  // Checked before any change to the state. A key with an empty value passes; the first one absent
  // is named in the error, and the result is still true because the request was answered.
  for (const char* key : keys)
    if (!form.Has(key)) {
      *status = 500;
      *body = std::string("System.InvalidOperationException: Missing parameter: ") + key + ".";
      return true;
    }
  *status = 200;
  ReplyWriter w;
  switch (number) {
    case 47: {
      const std::string school = form.Get("ID");
      // A school that has not sent request 51 has no choices here, so its templates with an ID get
      // 0 for the flags they lack.
      const Fields& chosen = state.choices[school];
      static const std::pair<const char*, const char*> kFlags[] = {
          {"EmailAM", "emailAM"}, {"EmailPM", "emailPM"}, {"EmailLATE", "emailLATE"},
          {"SMSAM", "txtAM"},     {"SMSPM", "txtPM"},     {"SMSLATE", "txtLATE"}};
      for (const Fields& t : state.templates) {
        const std::string owner = Value(t, "SchoolID");
        if (owner != "0" && owner != school) continue;
        // A copy, so the flags are worked out anew for each request and are not kept in the
        // template. With txtAM chosen as 5, template 5 gets SMSAM 1 and the others 0, unless a
        // template brought its own value.
        Fields record = t;
        for (const auto& flag : kFlags)
          if (Value(record, flag.first).empty())
            Set(record, flag.first,
                Value(chosen, flag.second) == Value(t, "MessageID") ? "1" : "0");
        w.AddRecord("Template", record);
      }
      *body = w.Records();
      return true;
    }
    case 48: {
      // The new number is not in the reply; a client learns it from the list of request 47.
      const std::string id = std::to_string(state.nextTemplateId++);
      state.templates.push_back(Template(id, form.Get("type"), Utf8(form.Get("msgtitle")),
                                         Utf8(form.Get("msgbody")), form.Get("ID")));
      *body = ReplyWriter::Code("0");
      return true;
    }
    case 49: {
      // Only the first own template with that ID is changed. An unknown ID and a common template
      // both end in -1.
      for (Fields& t : state.templates)
        if (Value(t, "MessageID") == form.Get("MessageID") && Value(t, "SchoolID") != "0") {
          Set(t, "MessageType", form.Get("type"));
          Set(t, "MessageBody", Utf8(form.Get("msgbody")));
          Set(t, "MessageTitle", Utf8(form.Get("msgtitle")));
          *body = ReplyWriter::Code("0");
          return true;
        }
      *body = ReplyWriter::Code("-1");
      return true;
    }
    case 50: {
      for (auto it = state.templates.begin(); it != state.templates.end(); ++it)
        if (Value(*it, "MessageID") == form.Get("MessageID") && Value(*it, "SchoolID") != "0") {
          // The loop must end here, as erasing makes the iterator invalid.
          state.templates.erase(it);
          *body = ReplyWriter::Code("0");
          return true;
        }
      *body = ReplyWriter::Code("-1");
      return true;
    }
    case 51: {
      Fields chosen;
      for (const char* key : {"emailAM", "emailPM", "emailLATE", "txtAM", "txtPM", "txtLATE"})
        chosen.emplace_back(key, form.Get(key));
      // Replaces the school's earlier choices as a whole; an empty value clears that choice.
      state.choices[form.Get("ID")] = chosen;
      *body = ReplyWriter::Code("0");
      return true;
    }
    case 53:
      state.audits.push_back(Utf8(form.Get("xmlMsg")));
      *body = ReplyWriter::Code("0");
      return true;
    case 54: {
      const std::string from = form.Get("DateStart"), to = form.Get("DateEnd");
      for (const Fields& text : state.textsIn) {
        // The first ten characters are the day, compared as text with both ends included, which
        // follows the calendar for year-month-day dates. A text without DateIn is listed for any
        // period.
        const std::string day = Value(text, "DateIn").substr(0, 10);
        if (day.empty() || (day >= from && day <= to)) w.AddRecord("Language", text);
      }
      *body = w.Records();
      return true;
    }
    case 55:
    case 57: {
      for (const Fields& event : state.history[form.Get("callid")]) w.AddRecord("Event", event);
      *body = w.Records();
      return true;
    }
    case 56:
    case 59: {
      // Stored under the same field names at each reply, and added at the end, so the history
      // stays in the order of sending.
      state.history[form.Get("callid")].push_back({{"msgstatus", "Reply sent"},
                                                   {"mobile_no", form.Get("mobileno")},
                                                   {"datein", Now()},
                                                   {"message", Utf8(form.Get("msg"))}});
      *body = ReplyWriter::Code("1");
      return true;
    }
    case 58:
      // Without a number set, the reply holds no record rather than an empty one.
      if (!state.longNumber.empty()) w.AddRecord("Number", {{"Longnumber", state.longNumber}});
      *body = w.Records();
      return true;
  }
  return false;
}

}  // namespace pv::sim

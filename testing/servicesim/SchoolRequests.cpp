/*
 * Answers a few numbered web methods from memory. A table names the form keys each number needs, a
 * missing key is refused before any state changes, and a switch then builds the reply. Some
 * methods read back what others stored: 37 fills the map that 38 lists, and 46 writes the contact
 * settings that 45 returns. No lock is taken here, so calls that share state and values must be
 * serialized by the caller.
 */
#include "testing/servicesim/SchoolRequests.h"

#include <ctime>

#include "testing/servicesim/ReplyWriter.h"

namespace pv::sim {

namespace {

struct MethodKeys {
  int number;
  std::vector<const char*> keys;
};

const std::vector<MethodKeys>& Methods() {
  static const std::vector<MethodKeys> methods = {
      {23, {"SchoolID"}},
      {24, {"Log", "SchoolID", "FileName"}},
      {37, {"xmlMsg", "SchoolID"}},
      {38, {"SchoolID", "StudentID"}},
      {44, {"ID"}},
      {45, {"ID"}},
      {46, {"ID", "Mobile", "Email"}},
      {62, {"SchoolID", "WritebackSetting"}},
      {63, {"id", "attMark", "dateExpected", "comment", "minsLate", "misId"}},
  };
  return methods;
}

// The setting "none" gives a record reply with no records added, in place of a code.
std::string CodeReply(const std::string& code) {
  return code == "none" ? ReplyWriter().Records() : ReplyWriter::Code(code);
}

std::string LocalStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  return text;
}

}  // namespace

bool HandleSchoolRequest(int number, const FormBody& form, SchoolRequestState& state,
                         std::map<std::string, std::string>& values, int* status,
                         std::string* body) {
  const MethodKeys* method = nullptr;
  for (const auto& m : Methods())
    if (m.number == number) method = &m;
  // False leaves status and body untouched. A refused request returns true with 500, so the caller
  // can tell the two apart.
  if (!method) return false;
  for (const char* key : method->keys)
    if (!form.Has(key)) {
      *status = 500;
      *body = std::string("System.InvalidOperationException: Missing parameter: ") + key + ".";
      return true;
    }
  *status = 200;
  ReplyWriter w;
  switch (number) {
    case 23:
      // The defaults go straight to the writer and are not stored, so they follow the current
      // school_id and vanish once a test sets its own rows.
      if (state.languages.empty()) {
        const char* defaults[][3] = {
            {"1", "English", "en"}, {"2", "Polish", "pl"}, {"3", "Urdu", "ur"}};
        for (auto& d : defaults)
          w.AddRecord("Language", {{"language_ID", d[0]},
                                   {"description", d[1]},
                                   {"schoolID", values["school_id"]},
                                   {"FirstLangCode", d[2]}});
      }
      for (const auto& l : state.languages) w.AddRecord("Language", l);
      *body = w.Records();
      break;
    case 24:
      // The counter rises for refused pieces too. With log_fail_piece "2" the first piece is
      // stored, the second gets 500 and is not stored, and a resend counts as the third and is
      // appended.
      if (values["log_fail_piece"] == std::to_string(++state.logPieces)) {
        *status = 500;
        *body = "Log piece refused";
        break;
      }
      state.logUploads[form.Get("FileName")] += form.Get("Log");
      *body = ReplyWriter::Code("1");
      break;
    case 37: {
      RowsetReader reader;
      if (!reader.Parse(form.Get("xmlMsg"))) {
        *status = 500;
        *body = "Unreadable xmlMsg";
        break;
      }
      for (const auto& row : reader.Rows()) {
        std::string recId = RowsetReader::Value(row, "RecID");
        // MotherTongue is used when the row has no Language attribute at all; an empty Language
        // still wins.
        std::string lang =
            RowsetReader::Value(row, "Language", RowsetReader::Value(row, "MotherTongue"));
        // A later row with the same RecID replaces the earlier one, and a row without a RecID is
        // passed over.
        if (!recId.empty()) state.motherTongue[recId] = lang;
      }
      *body = ReplyWriter::Code("0");
      break;
    }
    case 38:
      for (const auto& m : state.motherTongue)
        w.AddRecord("Language", {{"languageID", m.second}, {"student_id", m.first}});
      *body = w.Records();
      break;
    case 44:
      w.AddRecord("Status",
                  {{"Mins", values["service_mins"]}, {"SystemStatus", values["service_status"]}});
      *body = w.Records();
      break;
    case 45:
      if (!values["contact_amended"].empty() || !values["contact_mobile"].empty() ||
          !values["contact_email"].empty())
        w.AddRecord("Contact", {{"MobileNo", values["contact_mobile"]},
                                {"EmailAddr", values["contact_email"]},
                                {"LastAmended", values["contact_amended"]}});
      *body = w.Records();
      break;
    case 46:
      // The new contact is stored before the reply code is looked up, so 45 returns it even when
      // contact_code is set to a failure.
      values["contact_mobile"] = form.Get("Mobile");
      values["contact_email"] = form.Get("Email");
      values["contact_amended"] = LocalStamp();
      *body = CodeReply(values["contact_code"]);
      break;
    case 62: *body = ReplyWriter::Code(values["writeback_rows"]); break;
    case 63: *body = CodeReply(values["writeback_code"]); break;
  }
  return true;
}

}  // namespace pv::sim

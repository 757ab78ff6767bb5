#include "testing/servicesim/SimState.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>

#include "testing/servicesim/CallsFile.h"
#include "testing/servicesim/MethodTable.h"
#include "testing/servicesim/ReplyShape.h"
#include "testing/servicesim/ReplyWriter.h"

namespace pv::sim {

namespace {
std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::tm LocalNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::string NowDate() {
  char buf[32];
  std::tm tm = LocalNow();
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

std::string NowTime() {
  char buf[32];
  std::tm tm = LocalNow();
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

// The session word the service reads back: the program maps these to its own texts.
std::string SessionWord(const std::string& session) {
  std::string s = Lower(session);
  if (s == "am") return "pre";
  if (s == "pm") return "post";
  return s.empty() ? "pre" : s;
}

void Put(Fields& fields, const std::string& name, const std::string& value) {
  for (auto& f : fields)
    if (f.first == name) {
      f.second = value;
      return;
    }
  fields.emplace_back(name, value);
}
}  // namespace

SimState::SimState() { SetDefaults(); }

void SimState::SetDefaults() {
  values_ = {{"school_id", "0"},      {"admin_password", ""},       {"buildref", "4.104"},
             {"service_mins", "0"},   {"service_status", "Normal"}, {"writeback_rows", "1"},
             {"today", ""},           {"contact_mobile", ""},       {"contact_email", ""},
             {"contact_amended", ""}, {"login_reply_form", "r"},    {"writeback_code", "0"},
             {"contact_code", "0"},   {"log_fail_piece", ""},       {"result_delay", ""},
             {"result_share", "80"},  {"reply_shape", ""}};
  calls_.clear();
  nextCallId_ = 5001;
  adminFailures_ = 0;
  users_.clear();
  accounts_ = UserAccountState();
  results_.clear();
  absent_.clear();
  applications_.clear();
  ResetMessages(messages_);
  schoolDetails_ = {{"school_name", "Demo Primary School"},
                    {"IVR_school_name", "Demo Primary School"},
                    {"s_email", "office@school.example"},
                    {"s_telephone", "01632960000"},
                    {"s_address1", "1 School Lane"},
                    {"s_address2", ""},
                    {"s_address3", "Testtown"},
                    {"s_county", ""},
                    {"s_faxnumber", ""},
                    {"response_firstname", "Pat"},
                    {"response_lastname", "Head"},
                    {"headtitle", "Head Teacher"},
                    {"s_post_code", "AB1 2CD"},
                    {"title", "Mrs"},
                    {"evestarttime", "1900-01-01T18:00:00.0000000-00:00"},
                    {"evestoptime", "1900-01-01T20:00:00.0000000-00:00"},
                    {"timezone", "0"},
                    {"countrycode", "44"},
                    {"stateid", "0"}};
  school_ = SchoolRequestState();
  pupilDialogs_ = PupilDialogState();
  overrides_.clear();
}

void SimState::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  SetDefaults();
  SaveCalls();
}

void SimState::UseCallsFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  callsFile_ = path;
  for (const CallLine& line : ReadCallsFile(path)) {
    if (line.size() < 11) continue;
    Call c;
    c.callId = std::atoi(line[0].c_str());
    c.clientRecId = line[1];
    c.method = std::atoi(line[2].c_str());
    c.schoolId = line[3];
    c.date = line[4];
    c.time = line[5];
    c.received = static_cast<std::time_t>(std::atoll(line[6].c_str()));
    c.stopped = line[7] == "1";
    c.receipts = std::atoi(line[8].c_str());
    c.stopReason = line[9];
    c.stopDateExpected = line[10];
    for (size_t i = 11; i < line.size(); ++i) {
      const size_t eq = line[i].find('=');
      if (eq != std::string::npos)
        c.row.emplace_back(line[i].substr(0, eq), line[i].substr(eq + 1));
    }
    if (c.callId <= 0) continue;
    nextCallId_ = std::max(nextCallId_, c.callId + 1);
    calls_.push_back(std::move(c));
  }
}

void SimState::SaveCalls() const {
  if (callsFile_.empty()) return;
  std::vector<CallLine> lines;
  for (const Call& c : calls_) {
    CallLine line = {std::to_string(c.callId),
                     c.clientRecId,
                     std::to_string(c.method),
                     c.schoolId,
                     c.date,
                     c.time,
                     std::to_string(static_cast<long long>(c.received)),
                     c.stopped ? "1" : "0",
                     std::to_string(c.receipts),
                     c.stopReason,
                     c.stopDateExpected};
    for (const auto& f : c.row) line.push_back(f.first + "=" + f.second);
    lines.push_back(std::move(line));
  }
  WriteCallsFile(callsFile_, lines);
}

std::string SimState::ReplyShape() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.at("reply_shape");
}

bool SimState::SetValue(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (key == "next_call_id") {
    nextCallId_ = std::atoi(value.c_str());
    return true;
  }
  auto it = values_.find(key);
  if (it == values_.end()) return false;
  if (key == "login_reply_form" && !ReplyWriter::IsLoginForm(value)) return false;
  if (key == "reply_shape" && !IsReplyShape(value)) return false;
  it->second = value;
  return true;
}

void SimState::AddUser(const std::string& name, const std::string& password,
                       const std::string& code) {
  std::lock_guard<std::mutex> lock(mutex_);
  users_[Lower(name)] = User{password, code, 0};
}

void SimState::AddResult(int method, const Fields& fields) {
  std::lock_guard<std::mutex> lock(mutex_);
  results_.emplace_back(method, fields);
}

void SimState::AddAbsent(const std::string& recId, const std::string& lastAbsent,
                         const std::string& dateExpected) {
  std::lock_guard<std::mutex> lock(mutex_);
  absent_[recId] = {lastAbsent, dateExpected};
}

void SimState::AddLanguage(const Fields& fields) {
  std::lock_guard<std::mutex> lock(mutex_);
  school_.languages.push_back(fields);
}

std::string SimState::LogUpload(const std::string& fileName) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = school_.logUploads.find(fileName);
  return it == school_.logUploads.end() ? std::string() : it->second;
}

void SimState::AddApplication(const Fields& fields) {
  std::lock_guard<std::mutex> lock(mutex_);
  applications_.push_back(fields);
}

void SimState::SetSchoolDetails(const Fields& fields) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& f : fields) Put(schoolDetails_, f.first, f.second);
}

void SimState::SetOverride(const std::string& method, int status, const std::string& body,
                           bool process) {
  std::lock_guard<std::mutex> lock(mutex_);
  overrides_[method] = Override{status, body, process};
}

void SimState::ClearOverride(const std::string& method) {
  std::lock_guard<std::mutex> lock(mutex_);
  overrides_.erase(method);
}

std::string SimState::EarlierSchoolDay(const std::string& today, const std::string& recId) {
  std::tm tm{};
  if (std::sscanf(today.c_str(), "%d-%d-%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday) != 3) return {};
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  tm.tm_hour = 12;
  unsigned spread = 0;
  for (char c : recId) spread = spread * 31 + static_cast<unsigned char>(c);
  tm.tm_mday -= 7 + static_cast<int>(spread % 28);
  std::mktime(&tm);
  while (tm.tm_wday == 0 || tm.tm_wday == 6) {
    --tm.tm_mday;
    std::mktime(&tm);
  }
  char text[16];
  std::strftime(text, sizeof text, "%d/%m/%Y", &tm);
  return text;
}

std::string SimState::Today() const {
  const std::string& fixed = values_.at("today");
  return fixed.empty() ? NowDate() : fixed;
}

std::string SimState::NewHash() {
  static const char* hex = "0123456789abcdef";
  std::random_device rd;
  std::string h = "s";
  unsigned n = ++hashCount_;
  for (int i = 0; i < 7; ++i, n >>= 4) h += hex[n & 15];
  for (int i = 0; i < 16; ++i) h += hex[rd() & 15];
  return h;
}

SimState::Call* SimState::FindCall(int callId) {
  for (auto& c : calls_)
    if (c.callId == callId) return &c;
  return nullptr;
}

SimState::Reply SimState::Handle(const std::string& method, const FormBody& form) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = overrides_.find(method);
  if (it != overrides_.end()) {
    const Reply reply{it->second.status, it->second.body};
    if (it->second.process) HandleLocked(method, form);
    SaveCalls();
    return reply;
  }
  Reply reply = HandleLocked(method, form);
  // Only the methods that take in or stop calls change them.
  const int number = MethodTable::NumberOf(method);
  if (number == 8 || number == 15 || number == 10 || number == 12) SaveCalls();
  return reply;
}

SimState::Reply SimState::HandleLocked(const std::string& method, const FormBody& form) {
  if (method == "GetAllAppVersions") {
    ReplyWriter w;
    for (const auto& a : applications_) w.AddRecord("Application", a);
    return Reply{200, w.Records()};
  }
  int number = MethodTable::NumberOf(method);
  if (number < 0) return Reply{404, "Unknown web method"};
  Reply schoolReply;
  if (HandleSchoolRequest(number, form, school_, values_, &schoolReply.status, &schoolReply.body))
    return schoolReply;
  if (HandlePupilDialogRequest(number, form, pupilDialogs_, &schoolReply.status, &schoolReply.body))
    return schoolReply;
  if (HandleUserAccountRequest(number, form, accounts_, &schoolReply.status, &schoolReply.body))
    return schoolReply;
  if (HandleMessageRequest(number, form, messages_, &schoolReply.status, &schoolReply.body))
    return schoolReply;
  ReplyWriter w;
  switch (number) {
    case 0:
    case 1:
    case 2:
    case 11:
    case 17:
    case 13:
    case 14:
    case 39:
    case 41: return Results(number, form);
    case 4:
      w.AddRecord("Version", {{"BuildRef", values_["buildref"]}});
      return Reply{200, w.Records()};
    case 6: {
      // A school ID the service does not know gets a reply without a record.
      const std::string& school = values_["school_id"];
      if (school.empty() || school == "0" || form.Get("SchoolID") == school)
        w.AddRecord("SchoolDetails", schoolDetails_);
      return Reply{200, w.Records()};
    }
    case 8:
    case 15: return TakeCalls(number, form);
    case 9: return CheckCallIds(form);
    case 10: {
      int stopped = 0;
      std::string school = form.Get("SchoolID");
      for (auto& c : calls_)
        if (!c.stopped && (c.schoolId.empty() || c.schoolId == school) && c.date == Today()) {
          c.stopped = true;
          ++stopped;
        }
      return Reply{200, ReplyWriter::Code(std::to_string(std::min(stopped, 999)))};
    }
    case 12: {
      Call* c = FindCall(std::atoi(form.Get("CallID").c_str()));
      if (!c || c->stopped) return Reply{200, ReplyWriter::Code("0")};
      c->stopped = true;
      c->stopReason = form.Get("Reason");
      c->stopDateExpected = form.Get("DateExpected");
      return Reply{200, ReplyWriter::Code("1")};
    }
    case 16: return Reply{200, ReplyWriter::Code("1")};
    case 21:
    case 22: {
      auto a = absent_.find(form.Get("RecID"));
      if (a != absent_.end())
        w.AddRecord("Absent",
                    {{"last_absent", a->second.first}, {"date_expected", a->second.second}});
      else if (AutoSettings().delaySeconds >= 0)
        // Playing a school's day, every pupil was last absent on a school day some weeks
        // ago, without a date given for the return.
        w.AddRecord("Absent", {{"last_absent", EarlierSchoolDay(Today(), form.Get("RecID"))},
                               {"date_expected", "no date"}});
      return Reply{200, w.Records()};
    }
    case 36: return Reply{200, ReplyWriter::Code("1")};
    case 60: return AdminLogin(form);
    case 61: return UserLogin(form);
    default: return Reply{200, ReplyWriter::Code("0")};
  }
}

SimState::Reply SimState::TakeCalls(int method, const FormBody& form) {
  RowsetReader reader;
  if (!reader.Parse(form.Get("xmlMsg"))) return Reply{500, "Unreadable xmlMsg"};
  std::string school = RowsetReader::Value(reader.OtherInfo(), "SchoolID");
  ReplyWriter w;
  for (const auto& row : reader.Rows()) {
    std::string recNo = RowsetReader::Value(row, "DOSRecID");
    if (recNo.empty()) continue;
    std::string rowSchool = school.empty() ? RowsetReader::Value(row, "SchoolID") : school;
    // A row sent again on the same day (its identifier never reached the program)
    // keeps the call it already has, as the program expects of the service.
    Call* existing = nullptr;
    for (auto& c : calls_)
      if (c.clientRecId == recNo && c.schoolId == rowSchool && c.date == Today()) existing = &c;
    if (!existing) {
      Call c;
      c.callId = nextCallId_++;
      c.clientRecId = recNo;
      c.method = method;
      c.schoolId = rowSchool;
      c.date = Today();
      c.time = NowTime();
      c.received = std::time(nullptr);
      c.row = row;
      calls_.push_back(std::move(c));
      existing = &calls_.back();
    } else {
      ++existing->receipts;
    }
    w.AddRecord("Anything",
                {{"ClientRecID", recNo}, {"call_ID", std::to_string(existing->callId)}});
  }
  return Reply{200, w.Records()};
}

SimState::Reply SimState::CheckCallIds(const FormBody& form) const {
  std::string school = form.Get("SchoolID");
  ReplyWriter w;
  for (const auto& c : calls_)
    if ((c.schoolId.empty() || c.schoolId == school) && c.date == Today())
      w.AddRecord("Anything",
                  {{"ClientRecID", c.clientRecId}, {"call_ID", std::to_string(c.callId)}});
  return Reply{200, w.Records()};
}

// What the service did with a row: 1 a call it makes; the other call records (method 15)
// are rows the program could not send, 2 unable to call and 3 cancelled by the school.
std::string SimState::SentIt(const Call& c) {
  if (c.method != 15) return "1";
  return RowsetReader::Value(c.row, "Status").compare(0, 9, "Cancelled") == 0 ? "3" : "2";
}

Fields SimState::BaseRecord(const Call& c) const {
  auto col = [&](const char* name) { return RowsetReader::Value(c.row, name); };
  std::string stamp = c.date + "T" + c.time;
  Fields f = {
      {"call_ID", std::to_string(c.callId)},
      {"student_ID", col("RecID")},
      {"action1", ""},
      {"action2", ""},
      {"msgpath", "none"},
      {"time2", stamp},
      {"txt_sent", "0"},
      {"reason", SessionWord(col("Session"))},
      {"date_in", stamp},
      {"main_reason", c.stopped ? c.stopReason : std::string()},
      {"date_expected", c.stopped && !c.stopDateExpected.empty() ? c.stopDateExpected : "no date"},
      {"first_name", col("Forename")},
      {"last_name", col("Surname")},
      {"class_ID", col("Yr_Reg")},
      {"year_ID", col("Yr")},
      {"reg_ID", col("Reg")},
      {"title1", col("ContactTitle")},
      {"parent_firstname", col("ContactFirstName")},
      {"parent_lastname", col("ContactLastName")},
      {"title2", col("ContactTitle2")},
      {"parent2_firstname", col("ContactFirstName2")},
      {"parent2_lastname", col("ContactLastName2")},
      {"st_telephone1", col("DayPhone")},
      {"st_telephone2", col("Phone2")},
      {"st_telephone3", col("Phone3")},
      {"st_telephone4", col("Phone4")},
      {"st_telephone5", col("Phone5")},
      {"st_email", col("Email")},
      {"sent_it", SentIt(c)},
      {"House", col("House")},
      {"strStudentID", col("RecID")},
      {"language_id", col("Language").empty() ? "0" : col("Language")},
      {"tries", "0"},
      {"marks", col("Marks")}};
  return f;
}

SimState::Reply SimState::Results(int method, const FormBody& form) const {
  ReplyWriter w;
  const char* element = (method == 39 || method == 41)   ? "IVR"
                        : (method == 13 || method == 14) ? "ReportDetail"
                                                         : "Call";
  if (method != 1) {
    bool scripted = false;
    for (const auto& r : results_)
      if (r.first == method) {
        w.AddRecord(element, r.second);
        scripted = true;
      }
    // Unscripted, the absent report (the Report Wizard's first) is the school's calls of
    // the period, and the last-used report its calls of its last day with calls.
    if (method == 0 && !scripted) {
      const std::string school = form.Get("ID"), start = form.Get("start"), end = form.Get("end");
      for (const auto& c : calls_)
        if ((c.schoolId.empty() || c.schoolId == school) && (start.empty() || c.date >= start) &&
            (end.empty() || c.date <= end))
          w.AddRecord(element, ResultRecord(c));
    }
    if (method == 17 && !scripted) {
      const std::string school = form.Get("nSchoolID");
      std::string last;
      for (const auto& c : calls_)
        if ((c.schoolId.empty() || c.schoolId == school) && c.date <= Today() && c.date > last)
          last = c.date;
      for (const auto& c : calls_)
        if ((c.schoolId.empty() || c.schoolId == school) && c.date == last)
          w.AddRecord(element, ResultRecord(c));
    }
    return Reply{200, w.Records()};
  }
  std::string school = form.Get("ID");
  std::string start = form.Get("start");
  std::string end = form.Get("end");
  auto resolve = [&](const Fields& f) -> const Call* {
    std::string id = RowsetReader::Value(f, "call_ID");
    std::string rec = RowsetReader::Value(f, "ClientRecID");
    for (const auto& c : calls_)
      if ((!id.empty() && std::to_string(c.callId) == id) ||
          (id.empty() && !rec.empty() && c.clientRecId == rec))
        return &c;
    return nullptr;
  };
  std::vector<const Call*> order;
  for (const auto& c : calls_) order.push_back(&c);
  std::sort(order.begin(), order.end(),
            [](const Call* a, const Call* b) { return a->callId < b->callId; });
  for (const Call* c : order) {
    if (!c->schoolId.empty() && !school.empty() && c->schoolId != school) continue;
    if (!start.empty() && c->date < start) continue;
    if (!end.empty() && c->date > end) continue;
    bool scripted = false;
    for (const auto& r : results_) {
      if (r.first != 1 || resolve(r.second) != c) continue;
      Fields merged = BaseRecord(*c);
      for (const auto& f : r.second)
        if (f.first != "ClientRecID") Put(merged, f.first, f.second);
      Put(merged, "call_ID", std::to_string(c->callId));
      w.AddRecord(element, merged);
      scripted = true;
    }
    if (!scripted) w.AddRecord(element, ResultRecord(*c));
  }
  for (const auto& r : results_)
    if (r.first == 1 && !resolve(r.second)) w.AddRecord(element, r.second);
  return Reply{200, w.Records()};
}

Fields SimState::ResultRecord(const Call& c) const {
  Fields record = BaseRecord(c);
  if (c.method != 15)
    AutoResult(AutoSettings(), c.callId, static_cast<long>(std::time(nullptr) - c.received),
               RowsetReader::Value(c.row, "Phone2"), record);
  return record;
}

AutoResultSettings SimState::AutoSettings() const {
  AutoResultSettings settings;
  const std::string& delay = values_.at("result_delay");
  if (!delay.empty()) settings.delaySeconds = std::atoi(delay.c_str());
  settings.sharePercent = std::atoi(values_.at("result_share").c_str());
  return settings;
}

bool SimState::AutoRecording(const std::string& path, std::string* data) const {
  const int callId = AutoRecordingCall(path);
  if (callId == 0) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& c : calls_) {
    if (c.callId != callId || c.method == 15) continue;
    Fields record;
    if (!AutoResult(AutoSettings(), c.callId, static_cast<long>(std::time(nullptr) - c.received),
                    "", record) ||
        RowsetReader::Value(record, "msgpath") != path)
      return false;
    *data = SilentWav();
    return true;
  }
  return false;
}

std::string SimState::LoginReply(const std::string& value) const {
  return ReplyWriter::LoginCode(value, values_.at("login_reply_form"));
}

SimState::Reply SimState::UserLogin(const FormBody& form) {
  std::string school = values_["school_id"];
  if (school != "0" && !school.empty() && form.Get("SchoolID") != school)
    return Reply{200, LoginReply("10")};
  auto it = users_.find(Lower(form.Get("UserName")));
  if (it == users_.end()) return Reply{200, LoginReply("10")};
  User& u = it->second;
  if (!u.code.empty()) return Reply{200, LoginReply(u.code)};
  if (form.Get("Pass") == u.password) {
    u.failures = 0;
    return Reply{200, LoginReply(NewHash())};
  }
  ++u.failures;
  return Reply{200, LoginReply(u.failures > 5 ? "7" : std::to_string(u.failures))};
}

SimState::Reply SimState::AdminLogin(const FormBody& form) {
  std::string school = values_["school_id"];
  bool schoolOk = school == "0" || school.empty() || form.Get("SchoolID") == school;
  const std::string& password = values_["admin_password"];
  if (!schoolOk || password.empty()) return Reply{200, LoginReply("0")};
  if (form.Get("Pass") == Lower(password)) {
    adminFailures_ = 0;
    return Reply{200, LoginReply(NewHash())};
  }
  // A wrong password of a known school counts its tries as a user's does.
  ++adminFailures_;
  return Reply{200, LoginReply(adminFailures_ > 5 ? "7" : std::to_string(adminFailures_))};
}

std::string SimState::CallsListing() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out;
  for (const auto& c : calls_)
    out += std::to_string(c.callId) + "\t" + c.clientRecId + "\t" + std::to_string(c.method) +
           "\t" + c.schoolId + "\t" + c.date + "\t" + (c.stopped ? "1" : "0") + "\t" +
           RowsetReader::Value(c.row, "RecID") + "\t" + std::to_string(c.receipts) + "\n";
  return out;
}

bool SimState::LoadIni(const std::string& path) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line, section;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = Lower(line.substr(1, line.size() - 2));
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq));
    std::string value = Trim(line.substr(eq + 1));
    if (section == "school") {
      SetValue(key == "id" ? "school_id" : key, value);
    } else if (section == "users") {
      AddUser(key, value, "");
    }
  }
  return true;
}

void SimState::AddBlock(const std::string& school, const std::string& student) {
  std::lock_guard<std::mutex> lock(mutex_);
  pupilDialogs_.blocks[school].insert(student);
}

void SimState::AddTrace(const Fields& fields) {
  std::lock_guard<std::mutex> lock(mutex_);
  pv::sim::AddTrace(pupilDialogs_, fields);
}

void SimState::AddAccount(const Fields& fields) {
  std::lock_guard<std::mutex> lock(mutex_);
  pv::sim::AddAccount(accounts_, fields);
}

bool SimState::AddMessageRecord(const Fields& fields) {
  std::lock_guard<std::mutex> lock(mutex_);
  return pv::sim::AddMessageRecord(messages_, fields);
}

}  // namespace pv::sim

#include "testing/servicesim/AutoResults.h"

#include <cctype>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace pv::sim {

namespace {

void Put(Fields& fields, const std::string& name, const std::string& value) {
  for (auto& f : fields)
    if (f.first == name) {
      f.second = value;
      return;
    }
  fields.emplace_back(name, value);
}

const char* const kReplies[] = {
    "Sorry, she has a temperature. Back tomorrow",
    "He is at the dentist, in by lunch",
    "Our car broke down, on our way now",
};

// The time the service reached the parent: some minutes after the call came in
// ("date_in", year-month-dayThh:mm:ss), on the same day, and never after now (the call's
// age): a result does not tell of a time still to come.
std::string CallTime(const Fields& record, int callId, long ageSeconds) {
  std::string in;
  for (const auto& f : record)
    if (f.first == "date_in") in = f.second;
  int h = 0, m = 0, sec = 0;
  if (in.size() < 19 || in[10] != 'T' ||
      std::sscanf(in.c_str() + 11, "%d:%d:%d", &h, &m, &sec) != 3)
    return {};
  const long after = std::min<long>(60L * (1 + callId % 5), std::max(0L, ageSeconds));
  const long at = std::min<long>(24L * 3600 - 1, h * 3600L + m * 60L + sec + after);
  char time[48];
  std::snprintf(time, sizeof time, "%02ld:%02ld:%02ld", at / 3600, at / 60 % 60, at % 60);
  return in.substr(0, 11) + time;
}

}  // namespace

bool AutoResult(const AutoResultSettings& settings, int callId, long ageSeconds,
                const std::string& mobile, Fields& record) {
  if (settings.delaySeconds < 0 || ageSeconds < settings.delaySeconds || callId <= 0) return false;
  // A fixed spread over the calls: 7 is prime to 100, so every share is met closely.
  if ((callId * 7) % 100 >= settings.sharePercent) return false;
  Put(record, "tries", "1");
  const std::string out = CallTime(record, callId, ageSeconds);
  if (!out.empty()) Put(record, "date_out", out);
  switch (callId % 4) {
    case 0:  // answered
      Put(record, "action1", "2");
      Put(record, "action2", "5");
      break;
    case 1:  // no answer
      break;
    case 2:  // a text reply from the parent's mobile
      Put(record, "txt_sent", "2");
      Put(record, "reply", kReplies[callId % 3]);
      if (!mobile.empty()) Put(record, "lastmobile", mobile);
      break;
    default:  // a voice message
      Put(record, "action1", "3");
      Put(record, "action2", "1");
      Put(record, "msgpath", AutoRecordingPath(callId));
      break;
  }
  return true;
}

std::string AutoRecordingPath(int callId) { return "/msgs/" + std::to_string(callId) + ".wav"; }

int AutoRecordingCall(const std::string& path) {
  const std::string head = "/msgs/", tail = ".wav";
  if (path.size() <= head.size() + tail.size() || path.compare(0, head.size(), head) != 0 ||
      path.compare(path.size() - tail.size(), tail.size(), tail) != 0)
    return 0;
  const std::string id = path.substr(head.size(), path.size() - head.size() - tail.size());
  if (id.size() > 9) return 0;
  for (char c : id)
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
  return std::atoi(id.c_str());
}

}  // namespace pv::sim

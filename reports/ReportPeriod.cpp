/*
 * Keeps a report's start and end as decimal texts in the application profile and reads them back
 * as a pair that counts only when both are valid.
 */
#include "reports/ReportPeriod.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/ProfileStore.h"

namespace reports {

namespace {

constexpr const char* kSection = "Settings";

bool ReadTime(const char* key, std::int64_t* value) {
  const std::string text = pv::GetProfileString(kSection, key, "");
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long read = std::strtoll(text.c_str(), &end, 10);
  // Refuses overflow, a text without a number, trailing characters as in "12x", and zero or less.
  if (errno != 0 || end == text.c_str() || *end != '\0' || read <= 0) return false;
  *value = read;
  return true;
}

}  // namespace

void KeepReportPeriod(std::int64_t from, std::int64_t to) {
  pv::WriteProfileString(kSection, "ReportFrom", std::to_string(from));
  pv::WriteProfileString(kSection, "ReportTo", std::to_string(to));
}

bool KeptReportPeriod(std::int64_t* from, std::int64_t* to) {
  *from = *to = 0;
  // The start may already be stored when the end fails, hence the second reset below.
  if (ReadTime("ReportFrom", from) && ReadTime("ReportTo", to)) return true;
  *from = *to = 0;
  return false;
}

}  // namespace reports

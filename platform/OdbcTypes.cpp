/*
 * Converts date texts to DBTIMESTAMP and back; the parser fills a local value and copies it out
 * only once date and time have passed, so a failure leaves the caller's value alone.
 */
#include "platform/OdbcTypes.h"

#include <cstdio>
#include <cstring>

namespace {

bool ReadTime(const char* p, DBTIMESTAMP* out) {
  while (*p == ' ' || *p == 'T') ++p;
  if (*p == 0) return true;
  int h = 0, m = 0, s = 0;
  int n = std::sscanf(p, "%d:%d:%d", &h, &m, &s);
  // Seconds may be absent: "14:30" gives n = 2 and leaves s at 0, while "14" alone is refused.
  if (n < 2 || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return false;
  out->hour = static_cast<uint16_t>(h);
  out->minute = static_cast<uint16_t>(m);
  out->second = static_cast<uint16_t>(s);
  return true;
}

}  // namespace

bool ParseDbTimestamp(const std::string& text, DBTIMESTAMP* out) {
  DBTIMESTAMP ts{};
  int a = 0, b = 0, c = 0, used = 0;
  const char* p = text.c_str();
  while (*p == ' ') ++p;
  int y, mo, d;
  // %n stores where the date ended and is not counted. "05/03/2024" stops here at the slash with a
  // count of 1; the next pattern then reads day 5, month 3, with used = 10.
  if (std::sscanf(p, "%4d-%2d-%2d%n", &a, &b, &c, &used) == 3) {
    y = a;
    mo = b;
    d = c;
  } else if (std::sscanf(p, "%2d/%2d/%4d%n", &a, &b, &c, &used) == 3) {
    d = a;
    mo = b;
    y = c;
  } else {
    return false;
  }
  if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31) return false;
  ts.year = static_cast<int16_t>(y);
  ts.month = static_cast<uint16_t>(mo);
  ts.day = static_cast<uint16_t>(d);
  if (!ReadTime(p + used, &ts)) return false;
  *out = ts;
  return true;
}

std::string FormatDbTimestamp(const DBTIMESTAMP& ts) {
  char buf[64];
  if (ts.hour == 0 && ts.minute == 0 && ts.second == 0)
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", ts.year, ts.month, ts.day);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02u:%02u:%02u", ts.year, ts.month, ts.day,
                  ts.hour, ts.minute, ts.second);
  return buf;
}

// What the benchmarks share: a stopwatch in seconds and the local schema's text
// (PV_SCHEMA_FILE is defined by each benchmark's build).
#pragma once

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// A moment of local time, for the benchmarks' fixed clock.
inline std::time_t LocalMoment(int year, int month, int day, int hour) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

inline std::string Schema() {
  std::ifstream in(PV_SCHEMA_FILE, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace bench

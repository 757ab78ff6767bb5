// What the benchmarks share: a stopwatch in seconds and the local schema's text
// (PV_SCHEMA_FILE is defined by each benchmark's build).
#pragma once

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

inline std::string Schema() {
  std::ifstream in(PV_SCHEMA_FILE, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace bench

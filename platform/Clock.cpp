#include "platform/Clock.h"

#include <atomic>

namespace pv {
namespace {

CSystemClock g_systemClock;
std::atomic<IClock*> g_clock{nullptr};

}  // namespace

std::time_t CSystemClock::Now() const { return std::time(nullptr); }

IClock& GetClock() {
  IClock* clock = g_clock.load();
  return clock ? *clock : g_systemClock;
}

void SetClock(IClock* clock) { g_clock.store(clock); }

std::tm LocalTime(std::time_t t) {
  std::tm result{};
  localtime_r(&t, &result);
  return result;
}

}  // namespace pv

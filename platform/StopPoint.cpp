#include "platform/StopPoint.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace pv {

namespace {

// Whether `asked` ("point" or "point#n") names pass `pass` of `point`.
bool Names(const char* asked, const char* point, int pass) {
  if (asked == nullptr) return false;
  const char* hash = std::strchr(asked, '#');
  const size_t length = hash ? static_cast<size_t>(hash - asked) : std::strlen(asked);
  if (length != std::strlen(point) || std::strncmp(asked, point, length) != 0) return false;
  return (hash ? std::atoi(hash + 1) : 1) == pass;
}

// Held while a thread may not be stopped, and by a stop point over its stop.
std::mutex& NoStopMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

NoStopHere::NoStopHere() { NoStopMutex().lock(); }
NoStopHere::~NoStopHere() { NoStopMutex().unlock(); }

void StopPoint(const char* point) {
  const char* kill = std::getenv("PV_TEST_KILL_AT");
  const char* stop = std::getenv("PV_TEST_STOP_AT");
  if (point == nullptr || (kill == nullptr && stop == nullptr)) return;
  static std::mutex mutex;
  static std::map<std::string, int> passes;
  int pass = 0;
  {
    std::lock_guard<std::mutex> lock(mutex);
    pass = ++passes[point];
  }
  if (Names(kill, point, pass)) {
    ::raise(SIGKILL);
    ::_exit(137);
  }
  if (Names(stop, point, pass)) {
    std::lock_guard<std::mutex> quiet(NoStopMutex());
    ::raise(SIGSTOP);
  }
}

}  // namespace pv

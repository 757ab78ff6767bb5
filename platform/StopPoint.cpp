#include "platform/StopPoint.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace pv {

void StopPoint(const char* point) {
  const char* asked = std::getenv("PV_TEST_KILL_AT");
  if (asked == nullptr || point == nullptr || std::strcmp(asked, point) != 0) return;
  ::raise(SIGKILL);
  ::_exit(137);
}

}  // namespace pv

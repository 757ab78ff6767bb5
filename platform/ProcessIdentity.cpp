#include "platform/ProcessIdentity.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace pv {

namespace {

// The start of process `pid` in clock ticks since boot (field 22 of its stat line), 0
// when it cannot be read; its state letter (field 3) into `state`.
unsigned long long StartOf(long pid, char* state = nullptr) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << in.rdbuf();
  const std::string stat = text.str();
  // The name in brackets may hold spaces: the fields are counted after its end.
  const size_t end = stat.rfind(')');
  if (end == std::string::npos) return 0;
  if (end + 2 >= stat.size()) return 0;
  if (state != nullptr) *state = stat[end + 2];
  std::istringstream fields(stat.substr(end + 2));
  std::string field;
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  unsigned long long started = 0;
  return fields >> started ? started : 0;
}

}  // namespace

ProcessIdentity ThisProcess() {
  ProcessIdentity id;
  id.pid = static_cast<long>(::getpid());
  id.started = StartOf(id.pid);
  return id;
}

bool IsRunning(const ProcessIdentity& id) {
  if (id.pid <= 0) return false;
  if (::kill(static_cast<pid_t>(id.pid), 0) != 0 && errno == ESRCH) return false;
  char state = '?';
  const unsigned long long started = StartOf(id.pid, &state);
  // One that has ended but not yet been collected by its parent is gone.
  if (state == 'Z' || state == 'X') return false;
  // A process whose start cannot be read is taken to be the one named.
  return started == 0 || id.started == 0 || started == id.started;
}

namespace {

// The first word of the file at `path` ("" when it cannot be read).
std::string FirstWord(const char* path) {
  std::ifstream in(path);
  std::string word;
  in >> word;
  return word;
}

}  // namespace

ComputerIdentity ThisComputer() {
  ComputerIdentity id;
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) == 0) id.hostName = name;
  id.machineId = FirstWord("/etc/machine-id");
  id.bootId = FirstWord("/proc/sys/kernel/random/boot_id");
  return id;
}

long long SecondsSinceBoot() {
  timespec now{};
  if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  return static_cast<long long>(now.tv_sec);
}

}  // namespace pv

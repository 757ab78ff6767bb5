// Which running process is which: a process number alone may be handed to another
// program once its process has ended, so it goes with the moment that process started.
#pragma once

#include <string>

namespace pv {

struct ProcessIdentity {
  long pid = 0;
  unsigned long long started = 0;  // the system's own count of when it started
};

// This process.
ProcessIdentity ThisProcess();

// Whether the process `id` names is still running on this computer.
bool IsRunning(const ProcessIdentity& id);

}  // namespace pv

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

// Which computer, and which run of it, a process runs on. A host name alone may be
// shared (a cloned computer that kept its name, or names cut to the same first letters);
// the machine's id is set when its system is installed (a clone of the disk may keep
// it), and the boot id is drawn afresh each time it starts, so that only a process of
// the same boot can be looked up here. Each is empty when it cannot be read.
struct ComputerIdentity {
  std::string hostName;
  std::string machineId;
  std::string bootId;
};

// The computer this process runs on.
ComputerIdentity ThisComputer();

// Seconds since this computer started (suspended time included), -1 when unknown.
long long SecondsSinceBoot();

}  // namespace pv

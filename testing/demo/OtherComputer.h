// Another computer on the shared folder, played on this machine for the real program's
// day tests: the program runs in namespaces of its own, with a host name of its own (a
// UTS namespace) and, where given, its own machine id and boot id (files mounted over
// the system's in a mount namespace of its own), and it may see only its own processes
// (a process namespace with its own /proc), as a program on a second computer does. The
// files, the database and their locks are this machine's, as on a shared folder.
#pragma once

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

namespace shareddemo {

struct PlayedComputer {
  std::string hostName;   // "": the program runs as it is, on this machine
  std::string machineId;  // "": this machine's
  std::string bootId;     // "": this machine's
  bool ownProcesses = false;
};

// What a child needs to become `computer`, made before the fork: a child of a process
// with threads may only make system calls.
class ComputerSetUp {
 public:
  // `folder` holds the id files.
  ComputerSetUp(const PlayedComputer& computer, const std::string& folder) : computer_(computer) {
    if (computer.hostName.empty()) return;
    if (!computer.machineId.empty()) {
      machineFile_ = folder + "/machine-id-" + computer.hostName;
      std::ofstream(machineFile_) << computer.machineId << "\n";
    }
    if (!computer.bootId.empty()) {
      bootFile_ = folder + "/boot-id-" + computer.hostName;
      std::ofstream(bootFile_) << computer.bootId << "\n";
    }
  }

  // In the child, before it runs the program: false when the system does not let it
  // become the computer. With `ownProcesses` the program runs in a child of its own, and
  // this process waits for it and ends with its status; it ends with this one.
  bool Become() const {
    if (computer_.hostName.empty()) return true;
    const int flags = CLONE_NEWUTS | CLONE_NEWNS | (computer_.ownProcesses ? CLONE_NEWPID : 0);
    if (unshare(flags) != 0) return false;
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    if (sethostname(computer_.hostName.c_str(), computer_.hostName.size()) != 0) return false;
    if (computer_.ownProcesses) {
      const pid_t program = fork();
      if (program < 0) return false;
      if (program > 0) {
        int status = 0;
        while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      }
      if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
      if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return false;
    }
    if (!machineFile_.empty() &&
        mount(machineFile_.c_str(), "/etc/machine-id", nullptr, MS_BIND, nullptr) != 0)
      return false;
    if (!bootFile_.empty() &&
        mount(bootFile_.c_str(), "/proc/sys/kernel/random/boot_id", nullptr, MS_BIND, nullptr) != 0)
      return false;
    return true;
  }

 private:
  PlayedComputer computer_;
  std::string machineFile_, bootFile_;
};

// Whether this machine lets a test play another computer; why not into `why`.
inline bool CanPlayAnotherComputer(const std::string& folder, std::string* why) {
  PlayedComputer probe{"probe-computer", "0123456789abcdef0123456789abcdef",
                       "01234567-89ab-cdef-0123-456789abcdef", true};
  const ComputerSetUp setUp(probe, folder);
  const pid_t child = fork();
  if (child == 0) _exit(setUp.Become() ? 0 : 1);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    *why = "another computer cannot be played here (no namespaces of its own)";
    return false;
  }
  return true;
}

}  // namespace shareddemo

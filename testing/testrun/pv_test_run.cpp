// Runs one test command so that every process it starts ends with it, whichever way it
// ends: the command's own end (a test stopped part way by a failed assertion leaves what
// it had started), a signal to this program (kill -INT, kill -TERM, a closed terminal),
// ctest itself ending on a signal, or ctest's time-out killing this program.
//
// Two processes: the first is ctest's child and waits; the second takes in every process
// of the test whose parent ended (a child subreaper), so that all of them stay its
// descendants, and ends them all when the command ends or when a signal comes. A signal
// to the first is passed on; the first ending (killed by a time-out, or ctest gone)
// reaches the second as a signal of its own, and ctest's end reaches the first so.
//
// Usage: pv_test_run COMMAND [ARGUMENTS...]; ends with the command's status, or 128 plus
// the number of the signal that ended the run.
#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The processes now running under `root`, from /proc (zombies left out: they have ended).
std::vector<pid_t> Descendants(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  if (DIR* proc = opendir("/proc")) {
    while (const dirent* entry = readdir(proc)) {
      const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      // "pid (name) state ppid ...": the name may hold blanks and brackets.
      const size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 1));
      char state = 0;
      pid_t parent = 0;
      if (rest >> state >> parent && state != 'Z' && state != 'X') children.emplace(parent, pid);
    }
    closedir(proc);
  }
  std::vector<pid_t> found;
  std::vector<pid_t> todo{root};
  while (!todo.empty()) {
    const pid_t parent = todo.back();
    todo.pop_back();
    const auto range = children.equal_range(parent);
    for (auto it = range.first; it != range.second; ++it) {
      found.push_back(it->second);
      todo.push_back(it->second);
    }
  }
  return found;
}

std::string CommandOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (char& c : text)
    if (c == '\0') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Collects every child that has ended; the command's status into `status` when it is one.
void Reap(pid_t command, bool* commandEnded, int* status) {
  for (;;) {
    int st = 0;
    const pid_t pid = waitpid(-1, &st, WNOHANG);
    if (pid <= 0) return;
    if (pid == command) {
      *commandEnded = true;
      *status = st;
    }
  }
}

void Sleep(long ms) {
  timespec pause{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

// Ends every process under this one: asked first (`gently`: SIGTERM, and SIGCONT to one
// that is stopped, for `graceMs`), then killed, again until none is left, since one may
// start another while the others end. Says on stderr what a command that ended by itself
// left behind.
void EndAll(pid_t command, bool* commandEnded, int* status, bool gently, long graceMs) {
  const pid_t self = getpid();
  if (gently) {
    for (pid_t pid : Descendants(self)) {
      kill(pid, SIGTERM);
      kill(pid, SIGCONT);
    }
    for (long waited = 0; waited < graceMs && !Descendants(self).empty(); waited += 20) {
      Sleep(20);
      Reap(command, commandEnded, status);
    }
  }
  bool said = gently;
  for (;;) {
    Reap(command, commandEnded, status);
    const std::vector<pid_t> left = Descendants(self);
    if (left.empty()) break;
    for (pid_t pid : left) {
      if (!said)
        std::fprintf(stderr, "pv_test_run: ending what the test left: %d %s\n",
                     static_cast<int>(pid), CommandOf(pid).c_str());
      kill(pid, SIGKILL);
    }
    said = true;
    Sleep(10);
  }
  // The last ones' ends (zombies are not counted above).
  while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
  }
}

int StatusOf(int st) {
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return 1;
}

// The process that runs the command, as the subreaper of all it starts.
int RunUnder(char** argv, pid_t first) {
  sigset_t watched;
  sigemptyset(&watched);
  sigaddset(&watched, SIGCHLD);
  for (int sig : kEndSignals) sigaddset(&watched, sig);
  sigprocmask(SIG_BLOCK, &watched, nullptr);
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  // The first process killed (a time-out) is told here as a SIGTERM.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != first) return 128 + SIGTERM;
  const pid_t command = fork();
  if (command < 0) {
    std::perror("pv_test_run: fork");
    return 1;
  }
  if (command == 0) {
    prctl(PR_SET_PDEATHSIG, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execvp(argv[0], argv);
    std::fprintf(stderr, "pv_test_run: cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  bool ended = false;
  int status = 0;
  for (;;) {
    siginfo_t info{};
    const int sig = sigwaitinfo(&watched, &info);
    if (sig == SIGCHLD) {
      Reap(command, &ended, &status);
      if (ended) break;
      continue;
    }
    if (sig < 0) continue;
    // Stopped from outside: the test's processes are given a moment to tidy up.
    EndAll(command, &ended, &status, true, 3000);
    return 128 + sig;
  }
  EndAll(command, &ended, &status, false, 0);
  return StatusOf(status);
}

volatile sig_atomic_t g_runner = 0;

void PassOn(int sig) {
  if (g_runner > 0) kill(g_runner, sig);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pv_test_run COMMAND [ARGUMENTS...]\n");
    return 2;
  }
  const pid_t ctest = getppid();
  // ctest ending on a signal of its own (it passes none on) is told here as a SIGTERM.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  struct sigaction pass {};
  pass.sa_handler = PassOn;
  sigemptyset(&pass.sa_mask);
  for (int sig : kEndSignals) sigaction(sig, &pass, nullptr);
  const pid_t first = getpid();
  const pid_t runner = fork();
  if (runner < 0) {
    std::perror("pv_test_run: fork");
    return 1;
  }
  if (runner == 0) _exit(RunUnder(argv + 1, first));
  g_runner = runner;
  if (getppid() != ctest) kill(runner, SIGTERM);
  int st = 0;
  while (waitpid(runner, &st, 0) < 0 && errno == EINTR) {
  }
  return StatusOf(st);
}

#include "platform/ProcessRunner.h"

#include "platform/AppPaths.h"
#include "platform/FileLookup.h"
#include "platform/PathMap.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace pv {
namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string CurrentFolder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

// The program path to spawn: names with a folder are mapped and taken as they are,
// bare names are searched for as SearchPath would.
std::string ResolveProgram(CProcessRunner& runner, const std::string& exe) {
  const std::string mapped = MapPath(exe);
  if (mapped.find('/') != std::string::npos) return ResolvePathNoCase(mapped);
  return runner.SearchPathFor(mapped);
}

// Spawns the program in its own process group, so that a time-out can end whatever it
// started as well. Returns the pid, or -1 with errno set.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::string& workDir) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  const std::string folder = MapPath(workDir);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  return pid;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

namespace {

// Finds and spawns the program; the pid, or -1 with errno set.
pid_t StartProgram(CProcessRunner& runner, const std::string& exe,
                   const std::vector<std::string>& args, const std::string& workDir) {
  const std::string program = ResolveProgram(runner, exe);
  if (program.empty() || !IsRegularFile(program)) {
    errno = ENOENT;
    return -1;
  }
  return Spawn(program, args, workDir);
}

enum class Waited { Ended, TimeUp, Stopped, Failed };

// Waits for the program to end, at most timeoutMs milliseconds (-1: no limit), asking
// `keepWaiting` (when given) about every 100 ms.
Waited WaitFor(pid_t pid, int timeoutMs, int* status,
               const std::function<bool()>* keepWaiting = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::milliseconds(timeoutMs);
  auto asked = start;
  auto pause = std::chrono::milliseconds(1);
  const bool poll = timeoutMs >= 0 || keepWaiting != nullptr;
  for (;;) {
    const pid_t done = waitpid(pid, status, poll ? WNOHANG : 0);
    if (done == pid) return Waited::Ended;
    if (done < 0 && errno != EINTR) return Waited::Failed;
    const auto now = std::chrono::steady_clock::now();
    if (timeoutMs >= 0 && now >= deadline) return Waited::TimeUp;
    if (keepWaiting != nullptr && now - asked >= std::chrono::milliseconds(100)) {
      asked = now;
      if (!(*keepWaiting)()) return Waited::Stopped;
    }
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(20)) pause *= 2;
  }
}

// Ends a program whose wait ran out or was stopped, and its children.
void Kill(pid_t pid, int* status) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
  }
}

// Reaped in the background so that no finished program stays behind as a zombie.
void ReapWhenEnded(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

int CProcessRunner::RunAndWait(const std::string& exe, const std::vector<std::string>& args,
                               const std::string& workDir, int timeoutMs, int* exitCode) {
  return RunAndWaitWhile(exe, args, workDir, timeoutMs, exitCode, {});
}

int CProcessRunner::RunAndWaitWhile(const std::string& exe, const std::vector<std::string>& args,
                                    const std::string& workDir, int timeoutMs, int* exitCode,
                                    const std::function<bool()>& keepWaiting) {
  const pid_t pid = StartProgram(*this, exe, args, workDir);
  if (pid < 0) return kRunNotStarted;
  int status = 0;
  const Waited waited = WaitFor(pid, timeoutMs, &status, keepWaiting ? &keepWaiting : nullptr);
  if (waited == Waited::Failed) return kRunNotStarted;
  if (waited != Waited::Ended) Kill(pid, &status);
  if (exitCode) *exitCode = ExitCodeOf(status);
  return waited == Waited::Ended ? kRunFinished
         : waited == Waited::TimeUp ? kRunTimedOut
                                    : kRunStopped;
}

bool CProcessRunner::Start(const std::string& exe, const std::vector<std::string>& args,
                           const std::string& workDir) {
  const pid_t pid = StartProgram(*this, exe, args, workDir);
  if (pid < 0) return false;
  ReapWhenEnded(pid);
  return true;
}

int CProcessRunner::StartAndWatch(const std::string& exe, const std::vector<std::string>& args,
                                  const std::string& workDir, int watchMs, int* exitCode) {
  const pid_t pid = StartProgram(*this, exe, args, workDir);
  if (pid < 0) return kRunNotStarted;
  int status = 0;
  switch (WaitFor(pid, watchMs, &status)) {
    case Waited::Failed: return kRunNotStarted;
    case Waited::TimeUp:
    case Waited::Stopped: ReapWhenEnded(pid); return kRunTimedOut;  // still running
    case Waited::Ended: break;
  }
  if (exitCode) *exitCode = ExitCodeOf(status);
  return kRunFinished;
}

std::string CProcessRunner::SearchPathFor(const std::string& name) {
  if (name.empty()) return std::string();
  const std::string mapped = MapPath(name);
  std::vector<std::string> names{mapped};
  if (mapped.size() > 4 && strcasecmp(mapped.c_str() + mapped.size() - 4, ".exe") == 0)
    names.push_back(mapped.substr(0, mapped.size() - 4));

  if (mapped.find('/') != std::string::npos) {
    for (const std::string& candidate : names) {
      std::string found = ResolvePathNoCase(candidate);
      if (IsRegularFile(found)) return found;
    }
    return std::string();
  }

  std::vector<std::string> folders{GetProgramFolder(), CurrentFolder()};
  if (const char* path = std::getenv("PATH")) {
    std::string list = path;
    size_t start = 0;
    while (start <= list.size()) {
      size_t colon = list.find(':', start);
      if (colon == std::string::npos) colon = list.size();
      std::string folder = list.substr(start, colon - start);
      folders.push_back(folder.empty() ? std::string(".") : folder);
      start = colon + 1;
    }
  }
  for (const std::string& folder : folders)
    for (const std::string& candidate : names) {
      std::string found = FindFileNoCase(folder, candidate);
      if (!found.empty()) return found;
    }
  return std::string();
}

void CRecordingProcessRunner::SetSearchResult(const std::string& name, const std::string& path) {
  m_searchResults.emplace_back(name, path);
}

CRecordingProcessRunner::Outcome CRecordingProcessRunner::NextOutcome() {
  if (m_outcomes.empty()) return Outcome();
  Outcome outcome = m_outcomes.front();
  m_outcomes.pop_front();
  return outcome;
}

int CRecordingProcessRunner::RunAndWait(const std::string& exe,
                                        const std::vector<std::string>& args,
                                        const std::string& workDir, int timeoutMs, int* exitCode) {
  Call call{"RunAndWait", exe, args, workDir, timeoutMs};
  m_calls.push_back(call);
  Outcome outcome = NextOutcome();
  if (onCall && outcome.result != kRunNotStarted) onCall(call);
  if (exitCode && outcome.result != kRunNotStarted) *exitCode = outcome.exitCode;
  return outcome.result;
}

bool CRecordingProcessRunner::Start(const std::string& exe, const std::vector<std::string>& args,
                                    const std::string& workDir) {
  Call call{"Start", exe, args, workDir, -1};
  m_calls.push_back(call);
  Outcome outcome = NextOutcome();
  if (onCall && outcome.result == kRunFinished) onCall(call);
  return outcome.result == kRunFinished;
}

int CRecordingProcessRunner::StartAndWatch(const std::string& exe,
                                           const std::vector<std::string>& args,
                                           const std::string& workDir, int watchMs,
                                           int* exitCode) {
  Call call{"Start", exe, args, workDir, watchMs};
  m_calls.push_back(call);
  Outcome outcome = NextOutcome();
  if (onCall && outcome.result != kRunNotStarted) onCall(call);
  if (exitCode && outcome.result == kRunFinished) *exitCode = outcome.exitCode;
  return outcome.result;
}

std::string CRecordingProcessRunner::SearchPathFor(const std::string& name) {
  for (const auto& entry : m_searchResults)
    if (strcasecmp(entry.first.c_str(), name.c_str()) == 0) return entry.second;
  return std::string();
}

}  // namespace pv

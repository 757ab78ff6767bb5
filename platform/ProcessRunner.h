#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace pv {

// Results of IProcessRunner::RunAndWait.
enum : int {
  kRunFinished = 0,     // the program ended; *exitCode holds its exit code
  kRunNotStarted = -1,  // the program could not be found or started (errno says why)
  kRunTimedOut = -2,    // the time limit passed; the program was killed
  kRunStopped = -3      // the caller stopped the wait (RunAndWaitWhile); the program was killed
};

// Helper and update programs are started from an argument vector, never through a
// shell, so that no argument can change what runs.
class IProcessRunner {
 public:
  virtual ~IProcessRunner() = default;
  // Runs `exe` with `args` (not counting the program name) in `workDir` (empty: the
  // current folder) and waits at most timeoutMs milliseconds (-1: no limit). A program
  // that ends by a signal reports 128 + the signal number as exit code.
  virtual int RunAndWait(const std::string& exe, const std::vector<std::string>& args,
                         const std::string& workDir, int timeoutMs, int* exitCode) = 0;
  // The same, asking `keepWaiting` about every 100 ms while the program runs: false stops
  // the wait and the program (kRunStopped). A runner that cannot stop a wait runs as
  // RunAndWait does.
  virtual int RunAndWaitWhile(const std::string& exe, const std::vector<std::string>& args,
                              const std::string& workDir, int timeoutMs, int* exitCode,
                              const std::function<bool()>& keepWaiting) {
    (void)keepWaiting;
    return RunAndWait(exe, args, workDir, timeoutMs, exitCode);
  }
  // Starts the program and does not wait for it; false when it could not be started.
  virtual bool Start(const std::string& exe, const std::vector<std::string>& args,
                     const std::string& workDir) = 0;
  // The role of SearchPath: the program folder, the current folder, then $PATH; the file
  // name is matched without regard to case, and "name.exe" also finds "name". Full path,
  // or an empty text when not found.
  virtual std::string SearchPathFor(const std::string& name) = 0;
  // Starts the program and watches it for at most watchMs milliseconds: kRunFinished
  // (with *exitCode) when it ended by then, kRunTimedOut when it still runs (it is left to
  // run), kRunNotStarted when it could not be started.
  virtual int StartAndWatch(const std::string& exe, const std::vector<std::string>& args,
                            const std::string& workDir, int watchMs, int* exitCode) = 0;
};

class CProcessRunner : public IProcessRunner {
 public:
  int RunAndWait(const std::string& exe, const std::vector<std::string>& args,
                 const std::string& workDir, int timeoutMs, int* exitCode) override;
  int RunAndWaitWhile(const std::string& exe, const std::vector<std::string>& args,
                      const std::string& workDir, int timeoutMs, int* exitCode,
                      const std::function<bool()>& keepWaiting) override;
  bool Start(const std::string& exe, const std::vector<std::string>& args,
             const std::string& workDir) override;
  int StartAndWatch(const std::string& exe, const std::vector<std::string>& args,
                    const std::string& workDir, int watchMs, int* exitCode) override;
  std::string SearchPathFor(const std::string& name) override;
};

// Records every call and answers from a script: results are taken in order, and when
// the script is empty a run finishes with exit code 0 and a start succeeds.
class CRecordingProcessRunner : public IProcessRunner {
 public:
  struct Call {
    std::string kind;  // "RunAndWait" or "Start"
    std::string exe;
    std::vector<std::string> args;
    std::string workDir;
    int timeoutMs = -1;  // of a run; of a start, how long it was watched (-1: not at all)
  };
  struct Outcome {
    int result = kRunFinished;  // for Start: kRunFinished means started
    int exitCode = 0;
  };

  void PushOutcome(int result, int exitCode = 0) { m_outcomes.push_back({result, exitCode}); }
  // Paths that SearchPathFor answers; other names are not found.
  void SetSearchResult(const std::string& name, const std::string& path);
  // Called for every run or start, e.g. to write the files a helper would write.
  std::function<void(const Call&)> onCall;

  const std::vector<Call>& Calls() const { return m_calls; }

  int RunAndWait(const std::string& exe, const std::vector<std::string>& args,
                 const std::string& workDir, int timeoutMs, int* exitCode) override;
  bool Start(const std::string& exe, const std::vector<std::string>& args,
             const std::string& workDir) override;
  // Recorded as a "Start" with the watch as its time limit; kRunFinished ends with the
  // outcome's exit code, kRunTimedOut still runs.
  int StartAndWatch(const std::string& exe, const std::vector<std::string>& args,
                    const std::string& workDir, int watchMs, int* exitCode) override;
  std::string SearchPathFor(const std::string& name) override;

 private:
  Outcome NextOutcome();

  std::deque<Outcome> m_outcomes;
  std::vector<Call> m_calls;
  std::vector<std::pair<std::string, std::string>> m_searchResults;
};

}  // namespace pv

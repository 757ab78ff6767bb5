#pragma once
#include <string>
#include <vector>

namespace pv {

class IProcessRunner;

// Opens a page or a file with the desktop's default program (the role of ShellExecute
// "open").
class IOpener {
 public:
  virtual ~IOpener() = default;
  virtual bool Open(const std::string& target) = 0;
  // Why the last Open failed, in words for the user; empty when no more is known than
  // that nothing could open it.
  virtual std::string Problem() const { return std::string(); }
};

// Only http, https and mailto addresses and existing local files and folders are
// opened, through xdg-open started without a shell; anything else is refused. An address
// whose query holds the session key or a password is handed over in a private page file.
// xdg-open is watched for a moment: when it ends at once with a failure (no browser, or a
// browser that refuses to run), the open failed and Problem says why.
class COpener : public IOpener {
 public:
  // Without a runner a real CProcessRunner is used; the caller keeps ownership.
  explicit COpener(IProcessRunner* runner = nullptr) : m_runner(runner) {}
  bool Open(const std::string& target) override;
  std::string Problem() const override { return m_problem; }

  // What Open would hand to xdg-open: the address, or the mapped absolute local path;
  // empty when the target is refused.
  static std::string OpenableTarget(const std::string& target);

  // A page of mode 0600, in a folder of this user's only, that sends the browser on to
  // `address`; its path, or "" (and why in `problem`) when it could not be written. The
  // folder is in the session's runtime folder, else in the user's cache folder, else a
  // fresh one in the temporary folder: never one another user could have made first.
  static std::string PageFileFor(const std::string& address, std::string* problem = nullptr);

 private:
  IProcessRunner* m_runner;
  std::string m_problem;
};

class CRecordingOpener : public IOpener {
 public:
  bool Open(const std::string& target) override {
    m_targets.push_back(target);
    return m_result;
  }
  void SetResult(bool result) { m_result = result; }
  const std::vector<std::string>& Targets() const { return m_targets; }

 private:
  bool m_result = true;
  std::vector<std::string> m_targets;
};

}  // namespace pv

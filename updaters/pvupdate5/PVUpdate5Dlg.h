// The swap-in of PVUpdate5: after the main program has closed with a new copy of itself
// waiting in the Update folder, the waiting file is checked and copied over the main
// program. A plain class; the program's window only shows its progress.
#pragma once

#include <functional>
#include <string>

#include "core/DayLog.h"
#include "platform/Prompter.h"
#include "updaters/shared/UpdaterProgress.h"

class CPVUpdate5Dlg {
 public:
  CPVUpdate5Dlg(IUpdaterProgress& progress, pv::IPrompter& prompter);

  // Seams: the pauses, the test whether a program file still runs, and how long to wait
  // for the main program to end before giving up.
  std::function<void(int ms)> sleep;
  std::function<bool(const std::string& path)> isRunning;
  int runningWaitMs = 120000;

  void SwapInUpdate();

  // The folder of PVUpdate5's own file (a path of this platform, no separator at the end).
  std::string GetProgramFolder() const;
  void SetProgramFolder(const std::string& folder) { m_programFolder = folder; }
  // One setting; an empty file name means the legacy settings file.
  std::string GetProfileString(const std::string& key, const std::string& def,
                               const std::string& file, const std::string& section) const;
  void OpenLog(const std::string& folder);
  // 1 written, 2 no log open, 0 failure.
  int WriteLog(const std::string& text);
  // The file in that folder only, matched without regard to case; empty when missing.
  std::string FindFile(const std::string& folder, const std::string& name,
                       const std::string& extension) const;
  // Shows and logs the last system error of `operation`.
  void ReportLastError(const std::string& operation);

  static constexpr const char* kCaption = "Parvisto AutoUpdate";

 private:
  bool WaitForProgramEnd(const std::string& program);
  bool Verify(const std::string& source);

  IUpdaterProgress& m_progress;
  pv::IPrompter& m_prompter;
  std::string m_programFolder;
  CDayLog m_log;
  bool m_logOpen = false;
};

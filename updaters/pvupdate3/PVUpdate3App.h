// The run of PVUpdate3: downloads the newest copy of one named program (the main program
// when none is named) from the web host and, once it is checked and the program no longer
// runs, copies it over the program file. It keeps no log. A plain class; the program's
// window shows its progress.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Prompter.h"
#include "updaters/shared/UpdateVerifier.h"
#include "updaters/shared/UpdaterNet.h"
#include "updaters/shared/UpdaterProgress.h"
#include "updaters/shared/UpdaterSettings.h"

class CPVUpdate3App {
 public:
  CPVUpdate3App(IUpdaterProgress& progress, pv::IPrompter& prompter);
  ~CPVUpdate3App();

  // Seams: the pauses, the test whether a program file runs, how long to wait for it.
  std::function<void(int ms)> sleep;
  std::function<bool(const std::string& path)> isRunning;
  int runningWaitMs = 120000;

  void InitInstance(const std::vector<std::string>& args);

  void SetProgramFolder(const std::string& folder) { m_programFolder = folder; }
  std::string GetProgramFolder();
  void LoadSettings();
  // An empty file name means the target's own file (Settings.INI for Tavrel).
  std::string GetProfileString(const std::string& key, const std::string& def,
                               const std::string& file, const std::string& section) const;
  int GetProfileInt(const std::string& key, int def, const std::string& file,
                    const std::string& section) const;
  bool InstallUpdate();
  void ReportLastError(const std::string& operation);

  const std::string& Target() const { return m_target; }
  const UpdaterSettings& Settings() const { return m_settings; }

 private:
  std::string DefaultFile() const;
  std::string UpdateFolder() const;
  bool VerifyDownload(const std::string& fileName);
  bool WaitForProgramEnd(const std::string& program);
  void Message(const std::string& text, unsigned icon);

  IUpdaterProgress& m_progress;
  pv::IPrompter& m_prompter;
  std::string m_target;
  std::string m_extension;
  std::string m_programFolder;
  UpdaterSettings m_settings;
  std::unique_ptr<CUpdaterNet> m_net;
  std::unique_ptr<CUpdateVerifier> m_verifier;
};

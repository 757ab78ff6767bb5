// The update run of PVUpdate4: asks the service for the current version of every program
// file, installs the newer ones through the Update folder once their digests check out,
// registers the SIMS bridge library when it was replaced, and may start a program at the
// end. A plain class; the program's window shows its progress.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DayLog.h"
#include "platform/ProcessRunner.h"
#include "platform/Prompter.h"
#include "updaters/shared/UpdateVerifier.h"
#include "updaters/shared/UpdaterNet.h"
#include "updaters/shared/UpdaterProgress.h"
#include "updaters/shared/UpdaterSettings.h"

class CPVUpdate4App {
 public:
  CPVUpdate4App(IUpdaterProgress& progress, pv::IPrompter& prompter, pv::IProcessRunner& runner);
  ~CPVUpdate4App();

  // Seams: the pauses of the install, how long RegAsm may run.
  std::function<void(int ms)> sleep;
  std::function<bool(const std::string& path)> isRunning;
  int regAsmWaitMs = 120000;

  // The whole run; `args` are the command line's words after the program name.
  void InitInstance(const std::vector<std::string>& args);

  // The folder of PVUpdate4's own file, with the Update folder created below it.
  std::string GetProgramFolder();
  void SetProgramFolder(const std::string& folder) { m_programFolder = folder; }
  void LoadSettings();
  std::string GetProfileString(const std::string& key, const std::string& def,
                               const std::string& file, const std::string& section) const;
  int GetProfileInt(const std::string& key, int def, const std::string& file,
                    const std::string& section) const;
  void OpenLog(const std::string& folder);
  int WriteLog(const std::string& text);
  bool LogCloseDown();

  // 0 done, -1 no usable reply.
  int GetVersionXML();
  // Reply text; empty after a failure, "OK!" for an empty answer.
  std::string PostXMLData(const std::string& objectPath, const std::string& body,
                          const std::string& verb, bool showError);
  // Sets the extension member from the first dot on; returns the part before it.
  std::string SplitExtension(const std::string& fileName);
  std::string FindFile(const std::string& folder, const std::string& name,
                       const std::string& extension) const;
  std::string GetInstalledVersion(const std::string& fileName) const;
  bool InstallUpdate(const std::string& baseName);
  std::string GetDotNetRoot();
  int RegisterDotNetDll(bool doRegister);
  void ReportLastError(const std::string& operation);
  // The service-failure dialog for codes 273 and 336; other codes show nothing.
  void ShowUpdateError(int code);

  const UpdaterSettings& Settings() const { return m_settings; }
  const std::string& Extension() const { return m_extension; }

 private:
  std::string UpdateFolder() const;
  // The download loop of one file.
  void UpdateApplication(const std::string& baseName);
  bool VerifyDownload(const std::string& fileName);
  void Launch(const std::string& flag);

  IUpdaterProgress& m_progress;
  pv::IPrompter& m_prompter;
  pv::IProcessRunner& m_runner;
  std::string m_extension;
  std::string m_programFolder;
  UpdaterSettings m_settings;
  std::string m_logFolder;
  CDayLog m_log;
  std::unique_ptr<CUpdaterNet> m_net;
  std::unique_ptr<CUpdateVerifier> m_verifier;
};

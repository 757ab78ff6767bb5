// Services of other subsystems that the start-up and the first installation call. The
// document's ConnectStartupServices() binds those that are built to its own methods; the
// others are set by their owners (StartupHooks()), and tests set their own. A hook left
// unset is skipped with the log line "<name> not available" and reads as the result given
// beside it, so that the whole sequence runs, in order, without them.
#pragma once

#include <functional>
#include <string>

struct CStartupHooks {
  // Components and updates.
  std::function<void()> InstallSIMSBridgeDLL;  // a waiting SIMS bridge is installed
  std::function<int()> CheckMFCRuntime;        // non-zero ends the start-up; unset: 0
  std::function<int()> CheckForUpdates;        // 0 ends the start-up; unset: 1
  std::function<int()> LogDotNetVersions;      // negative: failure; unset: 0
  std::function<void()> LogODBCPaths;
  // Per MIS kind. The component checks give 99 while a component is being replaced.
  std::function<int()> CheckG2LinkVersion;      // unset: 0
  std::function<int()> CheckSIMSBridgeVersion;  // unset: 0
  std::function<int(int question)> UpdateSIMSBridge;
  std::function<void(const std::string& folder)> FindSIMSConnectINI;
  std::function<void()> CheckProgressoFiles;
  std::function<void()> CheckScholarpackFiles;
  std::function<void()> CheckTeacherCentreFiles;
  std::function<void()> CheckDataShareFiles;

  // Local data after the log-in.
  std::function<int()> CountFilters;        // unset: Filtersetup is left alone
  std::function<int()> CreateAttCodeArray;  // 0 built; unset: 0
  std::function<void(const std::string& column)> FillFilterList;
  std::function<void()> GetCMISSessionTimes;
  std::function<int()> CountTemp2;  // unset: 0

  // The service.
  std::function<void()> AdvisePVOfWriteBackSetting;
  // Stores the announced version in m_strAnnouncedVersion ("" when the request failed).
  std::function<int(const std::string& kind)> GetVersionXML;
  // Starts the background download of a program from the web host into the Update
  // folder: its name, local and host extensions, and 1 to keep a present file.
  std::function<int(const std::string& name, const std::string& localExtension,
                    const std::string& hostExtension, int check)>
      CheckProgramFiles;
  std::function<void()> RunPVUpdate3;
  // 0 no contact or failure, 1 recent, 2 amended 91 or more days ago; unset: 1.
  std::function<int()> CheckForEmergencyContact;
  std::function<int(const std::string& mobile, const std::string& email)> SetEmergencyContact;
  std::function<void()> AdvInstallOK;

  // The call list.
  std::function<void()> ValidateData;
};

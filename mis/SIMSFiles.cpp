// The SIMS .net files the reader looks at and the configuration writer it runs from the
// SIMS .net folder.
#include "mis/SIMS.h"
#include "platform/FileLookup.h"
#include "platform/ProcessRunner.h"

// FindFileNoCase gives an empty path when nothing matches, and that becomes the 1.
int IsConnectIniMissing(const std::string& folder) {
  return pv::FindFileNoCase(folder, "Connect.INI").empty() ? 1 : 0;
}

int CSIMS::RunCorvasin(const std::string& simsNetFolder) {
  // The names go to the program in this order and without a folder. Two of them, the "Student"
  // ones, contain a blank, which is why the arguments are passed as a list.
  static const char* const kAssemblies[] = {"AbstractProcesses.dll",
                                            "AttendanceEntities.dll",
                                            "AttendanceProcesses.dll",
                                            "BaseInterfaces.dll",
                                            "BaseUserInterface.dll",
                                            "Cache.dll",
                                            "CacheProcesses.dll",
                                            "CalendarEntities.dll",
                                            "CoreUI.dll",
                                            "GroupEntities.dll",
                                            "GroupProcesses.dll",
                                            "LessonMonitorEntities.dll",
                                            "LessonmonitorProcesses.dll",
                                            "LoginEntities.dll",
                                            "LoginProcesses.dll",
                                            "LookupEntities.dll",
                                            "LookupProcesses.dll",
                                            "PersonEntities.dll",
                                            "PersonProcesses.dll",
                                            "Serialization.dll",
                                            "UserOptionsEntities.dll",
                                            "Utilities.dll",
                                            "XMLServices.dll",
                                            "Student Processes.dll",
                                            "Student Entities.dll",
                                            "ThirdPartyProcesses.dll"};
  const std::string exe = pv::FindFileNoCase(simsNetFolder, "Corvasin.exe");
  // Without the program no runner is touched, and the caller gets the same 0 as for a failed
  // start.
  if (exe.empty()) return 0;
  // One argument each: a name holding a blank stays whole without the quotes a command
  // line would need.
  std::vector<std::string> args = {"/APPLICATION:ParvistoSIMS.EXE"};
  // "Cache.dll" becomes "/REFERENCE:Cache.dll". With the application before them and "/QUIET"
  // after them, the 26 names make 28 arguments.
  for (const char* assembly : kAssemblies) args.push_back(std::string("/REFERENCE:") + assembly);
  args.push_back("/QUIET");
  // Declared outside the choice below because the reference may be bound to it and must stay valid
  // until the run is over. It is used only when SetProcessRunner has set no other.
  pv::CProcessRunner ownRunner;
  pv::IProcessRunner& runner = m_pProcessRunner != nullptr ? *m_pProcessRunner : ownRunner;
  int exitCode = 0;
  // Only a program that did not start gives 0. Any other outcome gives 1, whatever exitCode holds,
  // so a 1 does not say that the configuration was written.
  return runner.RunAndWait(exe, args, "", m_nCorvasinWaitMs, &exitCode) == pv::kRunNotStarted ? 0
                                                                                              : 1;
}

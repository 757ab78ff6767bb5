#pragma once
#include <string>

namespace pv {

// Folder of the running program file, without a trailing separator: the folder set by
// SetProgramFolder, else $PV_PROGRAM_DIR, else the folder of /proc/self/exe.
std::string GetProgramFolder();
// Tests and tools point the program folder elsewhere; an empty text undoes it.
void SetProgramFolder(const std::string& folder);

// The common application data folder: $PV_COMMON_APPDATA, else MapPath("C:\ProgramData").
std::string GetCommonAppDataFolder();

// The Windows folder: $PV_WINDOWS_DIR, else MapPath("C:\Windows").
std::string GetWindowsFolder();

// The computer name as Windows gives it: the host name up to its first dot, at most
// 15 characters, in upper case.
std::string GetLocalComputerNameText();
// The same name made from the host name `hostName`.
std::string ComputerNameOf(const std::string& hostName);

}  // namespace pv

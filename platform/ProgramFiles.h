// How the system's own program files are named on this platform. The program's texts,
// logs and settings keep their Windows names ("PVUpdate5.exe", "parvistop.exe"); the files
// themselves carry the name without ".exe" here, which is how the build writes them. The
// hand-off, the update programs and the build all follow this one rule.
#pragma once

#include <string>

namespace pv {

// "PVUpdate5.exe" -> "PVUpdate5" here (a name without ".exe" stays as it is).
std::string ProgramFileName(const std::string& windowsName);
// The program file in `folder` (already a path of this platform), matched without regard
// to case as the Windows file system does.
std::string ProgramFilePath(const std::string& folder, const std::string& windowsName);

// Whether a running process was started from the file at `path`; a program is replaced
// only once nothing runs it.
bool IsProgramFileRunning(const std::string& path);

}  // namespace pv

// The text work of the SIMS 7 launcher: the runtime entries it puts into the SIMS helper
// program's configuration file and the drive that SIMS .net's Connect.INI is looked for on.
// The document's launcher steps (CheckForUpdates and the SIMS file copies) use these.
#pragma once

#include <string>

class CSims7Launcher {
 public:
  // The startup element for the setting SIMSdotnet4: 2 allows .NET 2.0 and 4.0, any other
  // value .NET 4.0 only.
  static std::string StartupElement(int simsDotnet4);
  // When the first line (up to the first CR LF, white space trimmed) is exactly
  // "<configuration>", *result is that tag, the startup element and the rest of the file
  // from its second line, and the answer is true; otherwise false and *result untouched.
  static bool InsertStartupElement(const std::string& content, int simsDotnet4,
                                   std::string* result);
  // The drive ("C:") of the program folder: its first two characters in Windows form, or
  // the drive letter folder under the drive root that stands for drives here; "C:" when
  // the folder lies on neither.
  static std::string DriveOf(const std::string& programFolder, const std::string& driveRoot);
};

// Paths of the settings files. Settings keep paths in Windows form ("S:\Data"); tests and
// this platform may also give POSIX folders. Joining keeps the form of the folder, and
// file operations map the text to the real location once, through the platform layer.
#pragma once

#include <string>

// `folder` + separator + `name`, with the separator the folder uses ('\' for Windows
// paths, '/' for POSIX ones), never doubled.
std::string SettingsJoin(const std::string& folder, const std::string& name);
// The separator that `folder` uses.
std::string SettingsSeparator(const std::string& folder);
// The path up to its last separator (empty when there is none).
std::string SettingsParentFolder(const std::string& path);
bool SettingsFileExists(const std::string& path);
// Creates one folder level; true when it exists afterwards.
bool MakeSettingsFolder(const std::string& folder);
bool SettingsCopyFile(const std::string& from, const std::string& to, bool overwrite);
bool SettingsDeleteFile(const std::string& path);
bool SettingsRenameFile(const std::string& from, const std::string& to);
// Moves a settings file that cannot serve out of the way, beside it under a name of its
// own (`path` + ".damaged-" + local date and time, "-2" and so on when that is taken), so
// that no school's settings are ever deleted. Returns the new path, or "" when the file
// could not be moved (or is not there).
std::string SettingsSetAside(const std::string& path);
// Deletes the copies that SettingsSetAside made of `path` but the newest `keep`.
void SettingsKeepNewestSetAside(const std::string& path, size_t keep);

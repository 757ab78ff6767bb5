// Comparison of program version texts such as "4.104" or "10.0".
#pragma once

#include <string>

// Compares two version texts by their numeric parts, left to right: the digit runs are
// the parts, anything else separates them, and a missing part counts as 0 ("4.104" equals
// "4.104.0"; "10.0" is newer than "4.104"; "4.2" is older than "4.104"). A text without
// digits counts as 0. Returns -1, 0 or 1 as `a` is older than, equal to or newer than `b`.
int CompareVersions(const std::string& a, const std::string& b);

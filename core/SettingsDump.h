#pragma once

#include <string>
#include <utility>
#include <vector>

// The settings as they stand in the document: key and value in its stored form (a text
// as held, a number in decimal). The document's secure-link flag goes in under "HTTPS",
// the list column widths under "C0" to "C18".
using SettingsList = std::vector<std::pair<std::string, std::string>>;

// True for the keys whose values are passwords: ProxyPW, ServicePW, SQLPwd, e1PW, G2Pw,
// SIMSQLPassword and any key whose name holds "PW", "Pwd" or "Password" in any case.
bool IsPasswordKey(const std::string& key);

// The lines of the settings dump, headings included, in the order the log shows them.
// Only the labelled settings appear (those of the school's MIS only for it); a password
// never does, even when `settings` holds it.
std::vector<std::string> BuildSettingsDump(const SettingsList& settings);

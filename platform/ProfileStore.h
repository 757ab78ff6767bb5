#pragma once
#include <string>
#include <vector>

// The application's own profile (the role of the registry key of the application, with
// its sections "Settings" and "ListCtrls"), kept in an INI file in the user's
// configuration folder: $PV_PROFILE_FILE, else the file set by SetProfileFile, else
// $XDG_CONFIG_HOME/Parvisto/Parvisto.ini (~/.config when XDG_CONFIG_HOME is not set).
namespace pv {

int GetProfileInt(const std::string& section, const std::string& key, int def);
std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& def);
// The folder of the file is created when missing, as opening a registry key creates it.
bool WriteProfileInt(const std::string& section, const std::string& key, int value);
bool WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value);

// A binary value (the registry's REG_BINARY): two hexadecimal digits a byte in the file.
// False when the value is missing, empty or not an even run of hexadecimal digits.
bool GetProfileBinary(const std::string& section, const std::string& key,
                      std::vector<unsigned char>& bytes);

// An empty path returns to the default place.
void SetProfileFile(const std::string& path);
std::string GetProfileFile();

}  // namespace pv

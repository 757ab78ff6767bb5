#pragma once
#include <string>
#include <utility>
#include <vector>

// INI files with the semantics of the Windows profile calls. The files are shared with
// other workstations and with the update programs, so a write changes one key and
// leaves every other byte of the file as it was.
//
// File names may be given in Windows form (mapped with MapPath); a bare file name lies
// in the Windows folder, as with the Windows calls. When the exact name does not exist,
// a file in the same folder whose name differs only in case is used. Sections and keys
// are matched without regard to case; the first match wins. Lines starting with ';' and
// lines without '=' are not keys. Bytes are kept as they are (files are Windows-1252;
// converting is the caller's concern).
namespace pv {

// The value of the key, blanks around it trimmed and one pair of enclosing quotes (' or
// ") removed, cut to bufferSize - 1 characters as the Windows call cuts it into its
// buffer. A missing key or file gives `def` without its trailing blanks, cut the same way.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& file,
                                    size_t bufferSize = 255);

// A missing key, or a key with an empty value, gives `def`. Otherwise the value is read
// as an optional sign and digits up to the first character that is not one ("12abc" ->
// 12, "abc" -> 0); "0x" introduces hexadecimal, "0o" octal and "0b" binary digits.
// Values wrap as a 32-bit unsigned number returned as int (so "-600" gives -600).
int GetPrivateProfileInt(const std::string& section, const std::string& key, int def,
                         const std::string& file);

// Writes one key: its line is replaced where it is, or the key is added at the end of
// its section, or the section is added at the end of the file. The lines written end in
// CRLF; every other line is kept byte for byte. A missing file is created; a missing
// folder is not (the call fails with ENOENT, as Windows fails with "path not found").
// Line breaks inside `key` or `value` become blanks, so that one write can never add
// other keys or sections. Returns false when the file cannot be written; the reason is in
// GetLastProfileError() and errno.
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& file);

// One key of a write of several keys.
struct ProfileKey {
  std::string section;
  std::string key;
  std::string value;
};

// Writes the keys in order, each as WritePrivateProfileString writes it, to the file in
// one go: one new file put in the old one's place and one disk sync, so that a failure
// leaves the file as it was, with none of the keys written.
bool WritePrivateProfileStrings(const std::vector<ProfileKey>& keys, const std::string& file);

// Every key of the section in file order, with values as GetPrivateProfileString gives
// them (no length cut).
std::vector<std::pair<std::string, std::string>> ReadProfileSection(const std::string& section,
                                                                    const std::string& file);

// From now on a write that creates `file` gives it these permission bits (e.g. 0660 for
// a file of the school's shared folder), whatever the umask. A write to a file that exists
// always keeps its permission bits and its group (and owner, where allowed); without this
// call a new file gets the usual ones (0666 less the umask).
void SetPrivateProfileFileMode(const std::string& file, unsigned mode);

// errno of the last failed write on this thread; 0 after a successful one.
int GetLastProfileError();

// True when the file holds lines that no writer of it would have written: a header that
// lost its "]", a line that is neither header, key, comment nor blank, a key above every
// header, or control bytes. A missing or empty file is not damaged.
bool ProfileFileDamaged(const std::string& file);

// The POSIX path that a profile file name stands for (see above).
std::string ProfileFilePath(const std::string& file);

}  // namespace pv

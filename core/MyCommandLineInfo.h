// The command line of the program: the options un (user name), pw (password) and sc
// (school code), each two letters, one separator character and the value.
#pragma once

#include <string>
#include <vector>

class CMyCommandLineInfo {
 public:
  enum ShellCommand { FileNew, FileOpen };

  // Called once for each word, with a leading '/' or '-' already removed; neither flag is
  // looked at, so words with and without a switch character are treated alike.
  void ParseParam(const std::string& word, bool isFlag, bool isLast);
  // Splits argv as the framework does (a leading '/' or '-' removed) and parses each word.
  void ParseCommandLine(const std::vector<std::string>& args);
  // Overwrites the password and the pseudo file name that carries it, so no copy of the
  // password stays in memory once the log-in is done.
  void WipePassword();

  ShellCommand m_nShellCommand = FileNew;
  // "{" + user name + "}" + password + school code + "]": it carries the password, so it
  // is never shown, logged or added to a recent-file list.
  std::string m_strFileName;
  std::string m_strUserName;
  std::string m_strPassword;
  std::string m_strSchoolCode;
};

// Overwrites the characters before the string is emptied: clear() alone leaves them in
// the freed buffer.
void WipeString(std::string& text);

// The position of the password in an argument word ("/pw:..." or "-pw:..."), or
// npos when the word is not the pw switch.
template <typename Char>
size_t PasswordStartInArgument(const Char* word) {
  size_t i = (word[0] == Char('/') || word[0] == Char('-')) ? 1 : 0;
  if (word[i] != Char('p') || word[i + 1] != Char('w') || word[i + 2] == Char(0) ||
      word[i + 3] == Char(0))
    return static_cast<size_t>(-1);
  return i + 3;
}

// Overwrites the password of the pw switch in place, same length, in an argument vector:
// the process's own argv is what others read from /proc/<pid>/cmdline all session long.
template <typename Char>
void HidePasswordInArguments(int argc, Char** argv) {
  for (int n = 1; n < argc && argv[n]; ++n) {
    const size_t start = PasswordStartInArgument(argv[n]);
    if (start == static_cast<size_t>(-1)) continue;
    for (volatile Char* c = argv[n] + start; *c; ++c) *c = Char('*');
  }
}

// The user name that the open start takes from the pseudo file name: the text between
// the first "{" and the following "}" (a folder may stand in front of the "{").
std::string UserNameFromPseudoFileName(const std::string& fileName);

// The interface line of the About box for an InterfaceType; empty for unknown types.
std::string AboutInterfaceLine(int interfaceType);

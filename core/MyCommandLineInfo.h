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

  ShellCommand m_nShellCommand = FileNew;
  // "{" + user name + "}" + password + school code + "]": it carries the password, so it
  // is never shown, logged or added to a recent-file list.
  std::string m_strFileName;
  std::string m_strUserName;
  std::string m_strPassword;
  std::string m_strSchoolCode;
};

// The user name that the open start takes from the pseudo file name: the text between
// the first "{" and the following "}" (a folder may stand in front of the "{").
std::string UserNameFromPseudoFileName(const std::string& fileName);

// The interface line of the About box for an InterfaceType; empty for unknown types.
std::string AboutInterfaceLine(int interfaceType);

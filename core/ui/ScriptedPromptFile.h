// Answers to the program's prompts read from a file, for running the whole program
// without anyone at the screen (the end-to-end tests). One answer per line, in order:
//
//   IDOK SchoolID=42;Password=secret;UserName=admin
//   IDCANCEL
//   PATH /tmp/chosen.csv
//
// The first word is the result (IDOK, IDCANCEL, IDYES, IDNO or a number); the rest,
// when given, are the dialog fields to hand back as key=value pairs separated by ";".
// PATH answers a file or folder chooser. WINDOW answers a dialog by showing the program's
// own window and taking the steps that follow, separated by ";", in it as a person would
// (ScriptedWindowSteps.h): "WINDOW Amend Report/1003=I;OK". Blank lines and lines starting
// with "#" are skipped. Every prompt is also written to the standard error stream, without its
// fields, so that a run that went astray can be followed.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/Prompter.h"

class CScriptedPromptFile : public pv::CScriptedPrompter {
 public:
  // False, with the reason, when the file cannot be read or a line is not understood.
  bool Load(const std::string& path, std::string* error);
  // Where WINDOW answers show their windows: the screen's prompter.
  void SetWindows(pv::IPrompter* windows) { m_windows = windows; }

  int MessageBox(const std::string& text, const std::string& caption, unsigned style) override;
  bool ChooseFile(const std::string& title, const std::string& filter, bool save,
                  std::string& path) override;
  bool ChooseFolder(const std::string& title, std::string& path) override;
  int RunDialog(const std::string& name, std::map<std::string, std::string>& fields) override;

 private:
  void Report(const std::string& kind, const std::string& what, int result);

  pv::IPrompter* m_windows = nullptr;
  std::deque<std::vector<std::string>> m_windowSteps;
};

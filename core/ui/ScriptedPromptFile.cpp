/*
 * Loads a file of prepared answers and plays them back to the program's prompts, logging the
 * outcome to standard error. Load turns a line into an answer in the base class's queue; a WINDOW
 * line also puts its steps in m_windowSteps and queues kShowWindow as the marker for them. The
 * overrides let the base class take the next answer, and RunDialog replaces the marker with a real
 * window driven by the steps. Load has to run before the prompts it answers, and SetWindows before
 * a WINDOW answer can show anything.
 */
#include "core/ui/ScriptedPromptFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "core/ui/ScriptedWindowSteps.h"

namespace {

// The result that stands for a WINDOW answer in the queue of answers.
constexpr int kShowWindow = -1000;

// Accepts an exact name or a whole decimal number: "7" gives 7, while "7x" stops at the "x" and is
// refused. On failure *result is left as it was.
bool ParseResult(const std::string& word, int* result) {
  static const struct {
    const char* name;
    int value;
  } names[] = {{"IDOK", IDOK},       {"IDCANCEL", IDCANCEL}, {"IDYES", IDYES},      {"IDNO", IDNO},
               {"IDABORT", IDABORT}, {"IDRETRY", IDRETRY},   {"IDIGNORE", IDIGNORE}};
  for (const auto& n : names)
    if (word == n.name) {
      *result = n.value;
      return true;
    }
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 10);
  if (word.empty() || *end != '\0') return false;
  *result = static_cast<int>(value);
  return true;
}

}  // namespace

// Lines are queued as they are read, so a false return leaves the answers of the earlier lines in
// the queue.
bool CScriptedPromptFile::Load(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // A file with Windows line ends leaves "\r" on the line, which would spoil the result word or
    // the last value. It goes before the blank-line test, so that a line of "\r" alone counts as
    // blank.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (word == "PATH") {
      PushPath(rest);
      continue;
    }
    if (word == "WINDOW") {
      std::vector<std::string> steps;
      size_t start = 0;
      // "Amend Report/1003=I;OK" is cut at 19 into "Amend Report/1003=I" and, from 20, "OK"; start
      // is then 23, past the size of 22, and the loop ends. Empty steps are dropped.
      while (start < rest.size()) {
        size_t end = rest.find(';', start);
        if (end == std::string::npos) end = rest.size();
        if (end > start) steps.push_back(rest.substr(start, end - start));
        start = end + 1;
      }
      // Pushed even when there are no steps, since the code that meets the marker takes one entry
      // off the front.
      m_windowSteps.push_back(std::move(steps));
      Push(kShowWindow);
      continue;
    }
    Answer answer;
    if (!ParseResult(word, &answer.result)) {
      if (error) *error = path + ":" + std::to_string(number) + ": unknown result " + word;
      return false;
    }
    size_t start = 0;
    while (start < rest.size()) {
      size_t end = rest.find(';', start);
      if (end == std::string::npos) end = rest.size();
      const std::string pair = rest.substr(start, end - start);
      // The first "=" divides the pair, so "Filter=a=b" gives Filter the value "a=b". An empty
      // pair, as in "A=1;;B=2", is an error, but one ";" at the end is accepted. A repeated key
      // keeps its last value.
      const size_t eq = pair.find('=');
      if (eq == std::string::npos) {
        if (error) *error = path + ":" + std::to_string(number) + ": field without '='";
        return false;
      }
      answer.hasFields = true;
      answer.fields[pair.substr(0, eq)] = pair.substr(eq + 1);
      start = end + 1;
    }
    Push(answer);
  }
  return true;
}

// Looks at the last recorded call, so it has to run before another prompt is recorded.
void CScriptedPromptFile::Report(const std::string& kind, const std::string& what, int result) {
  std::fprintf(stderr, "prompt %s: %s -> %d%s\n", kind.c_str(), what.c_str(), result,
               Calls().back().ranDry ? " (no answer left)" : "");
}

int CScriptedPromptFile::MessageBox(const std::string& text, const std::string& caption,
                                    unsigned style) {
  int result = CScriptedPrompter::MessageBox(text, caption, style);
  if (result == kShowWindow) {
    // A message where a window was expected: the run went astray; no window is shown.
    m_windowSteps.pop_front();
    result = IDCANCEL;
  }
  Report("MessageBox", text, result);
  return result;
}

bool CScriptedPromptFile::ChooseFile(const std::string& title, const std::string& filter, bool save,
                                     std::string& path) {
  const bool chosen = CScriptedPrompter::ChooseFile(title, filter, save, path);
  Report("ChooseFile", title, chosen ? IDOK : IDCANCEL);
  return chosen;
}

bool CScriptedPromptFile::ChooseFolder(const std::string& title, std::string& path) {
  const bool chosen = CScriptedPrompter::ChooseFolder(title, path);
  Report("ChooseFolder", title, chosen ? IDOK : IDCANCEL);
  return chosen;
}

int CScriptedPromptFile::RunDialog(const std::string& name,
                                   std::map<std::string, std::string>& fields) {
  int result = CScriptedPrompter::RunDialog(name, fields);
  if (result == kShowWindow) {
    // Taken off the queue before the window opens, because prompts raised inside that window may
    // take the next entry.
    std::vector<std::string> steps = std::move(m_windowSteps.front());
    m_windowSteps.pop_front();
    if (m_windows) {
      std::fprintf(stderr, "prompt RunDialog: %s -> shown\n", name.c_str());
      // Drive only queues the steps; they run once the modal loop of the next call is going, so it
      // has to come first.
      scriptedwindow::Drive(std::move(steps));
      result = m_windows->RunDialog(name, fields);
      // The window's own prompts came in meanwhile: the last call is not this one.
      std::fprintf(stderr, "prompt RunDialog: %s -> %d (window closed)\n", name.c_str(), result);
      return result;
    }
    // With no prompter to show the window, the dialog counts as cancelled and its steps are
    // dropped.
    result = IDCANCEL;
  }
  Report("RunDialog", name, result);
  return result;
}

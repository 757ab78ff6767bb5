#include "core/ui/ScriptedPromptFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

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
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (word == "PATH") {
      PushPath(rest);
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

void CScriptedPromptFile::Report(const std::string& kind, const std::string& what, int result) {
  std::fprintf(stderr, "prompt %s: %s -> %d%s\n", kind.c_str(), what.c_str(), result,
               Calls().back().ranDry ? " (no answer left)" : "");
}

int CScriptedPromptFile::MessageBox(const std::string& text, const std::string& caption,
                                    unsigned style) {
  const int result = CScriptedPrompter::MessageBox(text, caption, style);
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
  const int result = CScriptedPrompter::RunDialog(name, fields);
  Report("RunDialog", name, result);
  return result;
}

// What the office was shown in a test, one line each: a box's text, or a numbered
// problem's title.
#pragma once

#include <string>
#include <vector>

#include "platform/Prompter.h"

inline std::vector<std::string> Seen(const CScriptedPrompter& prompter) {
  std::vector<std::string> seen;
  for (const auto& call : prompter.Calls())
    seen.push_back(call.kind == "MessageBox" ? call.text
                                             : "problem: " + call.fields.at("title"));
  return seen;
}

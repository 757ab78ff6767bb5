#include "platform/Prompter.h"

namespace pv {

void CScriptedPrompter::Push(int result) {
  Answer answer;
  answer.result = result;
  m_answers.push_back(answer);
}

void CScriptedPrompter::PushPath(const std::string& path, int result) {
  Answer answer;
  answer.result = result;
  answer.hasPath = true;
  answer.path = path;
  m_answers.push_back(answer);
}

void CScriptedPrompter::PushFields(const std::map<std::string, std::string>& fields, int result) {
  Answer answer;
  answer.result = result;
  answer.hasFields = true;
  answer.fields = fields;
  m_answers.push_back(answer);
}

void CScriptedPrompter::Push(const Answer& answer) { m_answers.push_back(answer); }

bool CScriptedPrompter::RanDry() const {
  for (const Call& call : m_calls)
    if (call.ranDry) return true;
  return false;
}

bool CScriptedPrompter::Next(Call& call, Answer& answer) {
  if (m_answers.empty()) {
    call.ranDry = true;
    call.result = IDCANCEL;
    return false;
  }
  answer = m_answers.front();
  m_answers.pop_front();
  call.result = answer.result;
  return true;
}

int CScriptedPrompter::MessageBox(const std::string& text, const std::string& caption,
                                  unsigned style) {
  Call call;
  call.kind = "MessageBox";
  call.text = text;
  call.caption = caption;
  call.style = style;
  Answer answer;
  Next(call, answer);
  m_calls.push_back(call);
  return call.result;
}

bool CScriptedPrompter::ChooseFile(const std::string& title, const std::string& filter, bool save,
                                   std::string& path) {
  Call call;
  call.kind = "ChooseFile";
  call.text = title;
  call.name = filter;
  call.save = save;
  call.path = path;
  Answer answer;
  bool chosen = Next(call, answer) && answer.result == IDOK;
  if (chosen && answer.hasPath) path = answer.path;
  m_calls.push_back(call);
  return chosen;
}

bool CScriptedPrompter::ChooseNewFile(const std::string& title, const std::string& filter,
                                      std::string& path) {
  const bool chosen = ChooseFile(title, filter, true, path);
  m_calls.back().callerAsksOverwrite = true;
  return chosen;
}

bool CScriptedPrompter::ChooseFolder(const std::string& title, std::string& path) {
  Call call;
  call.kind = "ChooseFolder";
  call.text = title;
  call.path = path;
  Answer answer;
  bool chosen = Next(call, answer) && answer.result == IDOK;
  if (chosen && answer.hasPath) path = answer.path;
  m_calls.push_back(call);
  return chosen;
}

int CScriptedPrompter::RunDialog(const std::string& name,
                                 std::map<std::string, std::string>& fields) {
  Call call;
  call.kind = "RunDialog";
  call.name = name;
  call.fields = fields;
  Answer answer;
  if (Next(call, answer) && answer.hasFields)
    for (const auto& field : answer.fields) fields[field.first] = field.second;
  m_calls.push_back(call);
  return call.result;
}

}  // namespace pv

#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>

// The message boxes, questions, choosers and dialogs that headless code asks the screen
// for. The result codes and styles keep their Windows names so that the calling code
// reads the same on both platforms.
#ifndef _WIN32
enum { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40
};
#endif

namespace pv {

class IPrompter {
 public:
  virtual ~IPrompter() = default;
  // Returns the IDOK.. IDNO code of the button pressed.
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned style) = 0;
  // `path` carries the proposed file in and the chosen one out; false when cancelled.
  virtual bool ChooseFile(const std::string& title, const std::string& filter, bool save,
                          std::string& path) = 0;
  // A save dialog for a caller that asks its own question when the chosen file exists,
  // so that the dialog does not ask it first.
  virtual bool ChooseNewFile(const std::string& title, const std::string& filter,
                             std::string& path) {
    return ChooseFile(title, filter, true, path);
  }
  virtual bool ChooseFolder(const std::string& title, std::string& path) = 0;
  // Opens a named dialog of the program (e.g. "LoginDlg"); fields carry values both
  // ways; returns IDOK/IDCANCEL or the dialog's own code.
  virtual int RunDialog(const std::string& name, std::map<std::string, std::string>& fields) = 0;
};

// Answers from a queue in order and records every call. When the queue has run dry it
// answers IDCANCEL (false for the choosers) and marks the call as unanswered.
class CScriptedPrompter : public IPrompter {
 public:
  struct Answer {
    int result = IDOK;
    bool hasPath = false;
    std::string path;
    bool hasFields = false;
    std::map<std::string, std::string> fields;  // merged into the caller's fields
  };

  struct Call {
    std::string kind;  // "MessageBox", "ChooseFile", "ChooseFolder" or "RunDialog"
    std::string text;  // message text, chooser title
    std::string caption;
    unsigned style = 0;
    std::string name;                           // dialog name; chooser filter
    bool save = false;                          // ChooseFile
    bool callerAsksOverwrite = false;           // ChooseFile through ChooseNewFile
    std::string path;                           // path handed in
    std::map<std::string, std::string> fields;  // dialog fields handed in
    bool ranDry = false;
    int result = IDCANCEL;
  };

  // MessageBox / RunDialog result; for the choosers IDOK means chosen, anything else
  // cancelled.
  void Push(int result);
  void PushPath(const std::string& path, int result = IDOK);
  void PushFields(const std::map<std::string, std::string>& fields, int result = IDOK);
  void Push(const Answer& answer);

  const std::vector<Call>& Calls() const { return m_calls; }
  bool RanDry() const;
  size_t Pending() const { return m_answers.size(); }

  int MessageBox(const std::string& text, const std::string& caption, unsigned style) override;
  bool ChooseFile(const std::string& title, const std::string& filter, bool save,
                  std::string& path) override;
  bool ChooseNewFile(const std::string& title, const std::string& filter,
                     std::string& path) override;
  bool ChooseFolder(const std::string& title, std::string& path) override;
  int RunDialog(const std::string& name, std::map<std::string, std::string>& fields) override;

 private:
  bool Next(Call& call, Answer& answer);

  std::deque<Answer> m_answers;
  std::vector<Call> m_calls;
};

}  // namespace pv

using pv::CScriptedPrompter;
using pv::IPrompter;

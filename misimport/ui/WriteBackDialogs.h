// The three dialogs of the SIMS 7 write-back: the session question, the confirmation of
// the marks before and after, and the lesson write-back. Each shows and commands its rules
// class (misimport/WriteBackDialogRules.h).
#pragma once

#include <wx/dialog.h>

#include "misimport/WriteBackDialogRules.h"

class CParvistoPDoc;
class CHMXStatic;
class wxChoice;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace pv {
class CWxPrompter;
}

class CWritebackAsk : public wxDialog {
 public:
  CWritebackAsk(wxWindow* parent, CParvistoPDoc* doc);
  CWritebackAskRules& Rules() { return m_Rules; }
  wxRadioButton* Radio(int id);
  void OnOK();

 private:
  CWritebackAskRules m_Rules;
  wxRadioButton* m_pRadios[3] = {nullptr, nullptr, nullptr};
};

class CWritebackConfirm : public wxDialog {
 public:
  CWritebackConfirm(wxWindow* parent, CParvistoPDoc* doc);
  // Stores the values, formats the day and runs the dialog.
  int DoModal(const std::string& sessionBefore, const std::string& sessionAfter,
              const std::string& name, const std::string& lessonBefore,
              const std::string& lessonAfter, std::int64_t day, CParvistoPDoc* doc,
              const std::string& pupilId);
  CWritebackConfirmRules& Rules() { return m_Rules; }
  // Shows the rules' texts.
  void ShowMarks();
  void OnClickHere();

 private:
  CWritebackConfirmRules m_Rules;
  CHMXStatic* m_pName = nullptr;
  CHMXStatic* m_pMarks[4] = {nullptr, nullptr, nullptr, nullptr};
  wxStaticText* m_pDate = nullptr;
};

class CWriteBackLessons : public wxDialog {
 public:
  CWriteBackLessons(wxWindow* parent, CParvistoPDoc* doc);
  int DoModal(CParvistoPDoc* doc);
  CWriteBackLessonsRules& Rules() { return m_Rules; }
  wxChoice* FirstList() { return m_pFirst; }
  wxChoice* LastList() { return m_pLast; }
  wxTextCtrl* MarkBox() { return m_pMark; }
  void OnOK();

 private:
  CWriteBackLessonsRules m_Rules;
  wxChoice* m_pFirst = nullptr;
  wxChoice* m_pLast = nullptr;
  wxTextCtrl* m_pMark = nullptr;
};

// Registers "CWritebackAsk", "CWritebackConfirm" and "CWriteBackLessons" with the program's
// prompter, for the write-back of the document.
void RegisterWriteBackDialogs(pv::CWxPrompter& prompter, CParvistoPDoc& doc);

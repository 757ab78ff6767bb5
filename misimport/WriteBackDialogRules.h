// What the three dialogs of the SIMS 7 write-back decide without a display: the session
// question, the lesson write-back's choices, and the confirmation's manual lesson write.
// The wx dialogs only move values to and from their controls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CParvistoPDoc;

// "Which session(s) do you want to write attendance mark to?"
class CWritebackAskRules {
 public:
  explicit CWritebackAskRules(CParvistoPDoc* doc) : m_pDoc(doc) {}
  // Radio buttons 1475, 1476 and 1477.
  void OnRadio(int id);
  // True when the dialog closes with OK; without a choice it says so and stays open.
  bool OnOK();
  std::string m_Session;

 private:
  CParvistoPDoc* m_pDoc;
};

// "Write to Lesson Monitor": the lessons from and to, and the mark.
class CWriteBackLessonsRules {
 public:
  explicit CWriteBackLessonsRules(CParvistoPDoc* doc) : m_pDoc(doc) {}
  // One entry per lesson period: its number, or its mapped name when mappings are loaded.
  std::vector<std::string> Lessons() const;
  enum Focus { kNone, kFirstList, kLastList, kMark };
  // The selected positions (-1: none) and the mark typed. True when the dialog closes with
  // OK; otherwise *focus names the control to go to.
  bool OnOK(int first, int last, const std::string& mark, Focus* focus);
  int m_nState = 0;
  std::string m_Mark;
  // The lessons' numbers: their positions in the lists, counted from 1, whatever name a
  // lesson mapping shows for them.
  int m_nFirst = 0;
  int m_nLast = 0;
  std::string m_FirstLesson;
  std::string m_LastLesson;

 private:
  CParvistoPDoc* m_pDoc;
};

// "Writeback Mark Confirmation": the marks before and after, and the manual lesson write.
class CWritebackConfirmRules {
 public:
  explicit CWritebackConfirmRules(CParvistoPDoc* doc) : m_pDoc(doc) {}
  std::string m_Name, m_SessionBefore, m_SessionAfter, m_LessonBefore, m_LessonAfter, m_PupilID;
  std::int64_t m_Day = 0;
  // The day as the date field shows it ("%d/%m/%Y").
  std::string DayText() const;
  // "Click here": runs the lesson dialog (through the prompter's "CWriteBackLessons") and
  // writes the lessons' mark; `updating` is called when the four fields show "Updating".
  void OnManualLessons(const std::function<void()>& updating = nullptr);

 private:
  CParvistoPDoc* m_pDoc;
};

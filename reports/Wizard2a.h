// "Confirm pupil": picks one pupil of the day's pupil list by surname.
#pragma once

#include <string>
#include <vector>

class CParvistoPDoc;

class CWizard2a {
 public:
  struct Line {
    std::string forename, surname, cls, id;
  };
  static constexpr const char* kNoMatch = "No match";

  // Searches, then runs the list through the prompter ("CWizard2a"): IDOK with the
  // chosen pupil in the results, else IDCANCEL (also for OK without a real pupil).
  int DoModal(CParvistoPDoc* pDoc, const std::string& search, int noteMode);
  // The pupils whose surname matches the search text ("*" stands for any characters),
  // minus those this workstation filters out; one "No match" line when there are none.
  void Search();
  // OK on a line: takes the pupil; false for the "No match" line or no line.
  bool Confirm(int index);
  bool HasMatch() const { return !m_bNoMatch; }

  CParvistoPDoc* m_pDoc = nullptr;
  std::string m_strSearch;
  std::string m_strWSID;
  int m_nNoteMode = 1;
  std::string m_strRecID, m_strSurname, m_strForename, m_strClass;
  std::vector<Line> m_Lines;

 private:
  bool m_bNoMatch = true;
};

// The "Connection" page without its window: sessions and attendance codes that the
// searches use, location, workstation id, automatic updates, the interface type and the
// proxy. Page 0 of the Configure sheet; it also runs alone as a dialog when the start-up
// or the attendance-code loader cannot reach a database.
#pragma once

#include <array>
#include <map>
#include <string>

#include "config/PropertyPage.h"

class CSettingsPage : public CPropertyPage {
 public:
  CSettingsPage() : CPropertyPage("Connection") {}

  // Sheet use: keeps the document and clears the run-alone flag.
  int SetDocument(CParvistoPDoc* doc) override;
  // Runs the page alone (through the prompter's "CSettingsPage"): 1 when the user closed
  // it with OK after the values were stored and saved, another value when cancelled.
  int DoModal(CParvistoPDoc* doc, int runAlone);

  void OnInitDialog() override;
  void OnOK() override;
  void OnChangeInterface();
  void OnProxySettings();
  void OnEditAutoUpdate();
  void UpdateStatusTexts();
  // The clicks of the six session boxes (the state already in the flags) and a change
  // of a field.
  void OnSessionClicked(int box);
  void OnFieldChanged() { SetModified(); }

  // A ";"-list into five fields (fields the list does not fill keep their text) and
  // five fields into a list.
  static void SplitCodeList(const std::string& list, std::array<std::string, 5>& fields);
  static std::string JoinCodeList(const std::array<std::string, 5>& fields);
  static std::string InterfaceText(int interfaceType);
  static std::string UpdateText(int mode);
  static std::string ConnectionText(int https);

  enum Box { kAM, kPM, kLate, kLatePM, kLesson, kLateLesson };
  enum Row { kAbsence, kLessonNumbers, kLateCodes, kLateLessonNumbers };

  int m_bRunAlone = 0;
  int m_nWSID = 0;
  int m_nLocation = -1;
  int m_nAutoUpdate = 0;
  std::array<int, 6> m_Boxes{};
  std::array<std::array<std::string, 5>, 4> m_Fields{};
  std::string m_strInterface, m_strConnection, m_strUpdate;
  // What the window enables: the four code rows and the two LESSON boxes.
  std::array<bool, 4> m_RowEnabled{};
  bool m_bLessonOffered = false;

 private:
  void EnableRows();
};

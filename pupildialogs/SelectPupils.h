// Select Students without its window: the picker with the session choice, and OK, which
// puts every chosen pupil on today's call list through the contact reader of the school's
// MIS kind.
#pragma once

#include <string>
#include <unordered_set>

#include "pupildialogs/PupilPicker.h"

class CSelectPupilsDlg : public pupildialogs::CPupilPicker {
 public:
  enum { kColYr = 7, kColReg = 8, kColHomeLanguage = 9, kColParID2 = 10 };
  static const char* const kHeadings;

  explicit CSelectPupilsDlg(CParvistoPDoc& doc);
  // The state of OnInitDialog: year values, "AM", OK and the move buttons disabled.
  void OnInitDialog();
  void OnSessionAM() { m_strSession = "AM"; }
  void OnSessionPM() { m_strSession = "PM"; }
  void OnSessionLateAM() { m_strSession = "LATE AM"; }
  void OnSessionLatePM() { m_strSession = "LATE PM"; }
  // Adds the chosen pupils; leaves the wait window open for the caller's validation.
  // Returns IDOK.
  int OnOK();
  // IDCANCEL, or 0 when the user chose to stay.
  int OnCancel();

  std::string m_strWSID;
  std::string m_strSession = "AM";

 protected:
  void AfterCandidateFill() override;

 private:
  // The database's error text in the message box, with what it means for the office.
  void ReportNotAdded(const std::string& error);
};

namespace pupildialogs {
// One pupil onto the call list through the contact reader of the school's MIS kind,
// `row` in Select Students' columns; false when the kind has no reader. `listed`: the
// pupils listed for the session, as calllist::AddStudentContacts takes them.
bool AddChosenPupil(CParvistoPDoc& doc, const PickerRow& row, const std::string& session,
                    std::unordered_set<std::string>* listed = nullptr);
}  // namespace pupildialogs

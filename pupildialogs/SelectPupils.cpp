#include "pupildialogs/SelectPupils.h"

#include <exception>

#include "calllist/StudentContacts.h"
#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"
#include "pupildialogs/DialogQueries.h"

const char* const CSelectPupilsDlg::kHeadings =
    "Last Name,110;First Name,110;Class,40;ID,0;ParID,0;House,60;Language,0;Yr,0;Reg,0;"
    "HomeLanguage,0;ParID2,0";

CSelectPupilsDlg::CSelectPupilsDlg(CParvistoPDoc& doc)
    : CPupilPicker(doc, pupildialogs::PickerKind::SelectStudents) {}

void CSelectPupilsDlg::OnInitDialog() {
  m_strWSID = std::to_string(m_doc.WSID);
  m_strSession = "AM";
  m_Buttons = pupildialogs::PickerButtons();
  Start();
}

void CSelectPupilsDlg::AfterCandidateFill() {
  // Add All moves what a lookup found; with nothing listed there is nothing to move.
  m_Buttons.addAll = !m_Candidates.empty();
}

namespace pupildialogs {

bool AddChosenPupil(CParvistoPDoc& doc, const PickerRow& row, const std::string& session) {
  const auto& c = row.cells;
  const std::string& surname = c[CPupilPicker::kColSurname];
  const std::string& forename = c[CPupilPicker::kColForename];
  const std::string yrReg = TrimLeft(c[CPupilPicker::kColClass]);
  const std::string& recId = c[CPupilPicker::kColRecID];
  const std::string& parId = c[CPupilPicker::kColParID];
  const std::string& house = c[CPupilPicker::kColHouse];
  const std::string& language = c[CPupilPicker::kColLanguage];
  const std::string& yr = c[CSelectPupilsDlg::kColYr];
  const std::string& reg = c[CSelectPupilsDlg::kColReg];
  calllist::AddStudentContacts(doc, recId, surname, forename, yrReg, yr, reg, session, "", parId,
                               c[CSelectPupilsDlg::kColParID2], house, language,
                               c[CSelectPupilsDlg::kColHomeLanguage]);
  return true;
}

}  // namespace pupildialogs

int CSelectPupilsDlg::OnOK() {
  m_doc.ShowWait("Getting contact info : 0 found", true, false);
  const int n = static_cast<int>(m_Chosen.size());
  m_doc.SetWaitRange(n, 0);
  try {
    for (int i = 0; i < n; ++i) {
      m_doc.UpdateWait("Getting contact info : " + std::to_string(i) + " found", true, false, "");
      m_doc.SetWaitPos(i);
      pupildialogs::AddChosenPupil(m_doc, m_Chosen[static_cast<size_t>(i)], m_strSession);
    }
    m_doc.ApplyDetailRewriteRules();
  } catch (const std::exception& e) {
    // The caller still validates what was written before the failure.
    m_doc.MessageBox(e.what(), "Parvisto", MB_OK | MB_ICONERROR);
  }
  m_doc.m_nSIMSReconnect = 0;
  return IDOK;
}

int CSelectPupilsDlg::OnCancel() {
  if (!m_Chosen.empty() &&
      m_doc.MessageBox("Are you sure you want to cancel - all selections will be lost!", "Parvisto",
                       MB_YESNO | MB_ICONWARNING) == IDNO)
    return 0;
  return IDCANCEL;
}

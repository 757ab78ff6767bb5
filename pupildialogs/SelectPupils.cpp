#include "pupildialogs/SelectPupils.h"

#include <exception>
#include <memory>

#include "calllist/StudentContacts.h"
#include "core/ParvistoPDoc.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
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
  // The chosen pupils go in as one piece: one commit instead of one per row, and a
  // failure or another workstation's lock leaves none of them half added. The write lock
  // is taken before the first pupil (waiting as long as the data source's time-out
  // says), so another workstation waits at most as long as this loop.
  std::unique_ptr<OdbcTransaction> transaction;
  if (OdbcSession* session = m_doc.GetLocalSession(); session != nullptr && n > 0) {
    transaction = std::make_unique<OdbcTransaction>(*session, true);
    if (FAILED(transaction->Result())) {
      ReportNotAdded(session->LastErrorText());
      m_doc.m_nSIMSReconnect = 0;
      return IDOK;
    }
  }
  try {
    for (int i = 0; i < n; ++i) {
      m_doc.UpdateWait("Getting contact info : " + std::to_string(i) + " found", true, false, "");
      m_doc.SetWaitPos(i);
      pupildialogs::AddChosenPupil(m_doc, m_Chosen[static_cast<size_t>(i)], m_strSession);
    }
    m_doc.ApplyDetailRewriteRules();
    if (transaction && FAILED(transaction->Commit()))
      ReportNotAdded(m_doc.GetLocalSession() ? m_doc.GetLocalSession()->LastErrorText()
                                             : std::string());
  } catch (const std::exception& e) {
    // The caller still validates the list, which keeps the rows it had before OK.
    if (transaction) transaction->Rollback();
    ReportNotAdded(e.what());
  }
  m_doc.m_nSIMSReconnect = 0;
  return IDOK;
}

void CSelectPupilsDlg::ReportNotAdded(const std::string& error) {
  m_doc.WriteLog("Select Students: the chosen pupils were not added: " + error);
  std::string text = error;
  if (text.find("locked") != std::string::npos || text.find("busy") != std::string::npos)
    text +=
        "\n\nAnother workstation is writing to the database. No pupils were added; please "
        "try again in a moment.";
  else
    text += "\n\nNo pupils were added.";
  m_doc.MessageBox(text, "Parvisto", MB_OK | MB_ICONERROR);
}

int CSelectPupilsDlg::OnCancel() {
  if (!m_Chosen.empty() &&
      m_doc.MessageBox("Are you sure you want to cancel - all selections will be lost!", "Parvisto",
                       MB_YESNO | MB_ICONWARNING) == IDNO)
    return 0;
  return IDCANCEL;
}

#include "pupildialogs/SelectPupils.h"

#include <exception>

#include "calllist/StudentContacts.h"
#include "core/CommandWriteLock.h"
#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "platform/OdbcSession.h"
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

bool AddChosenPupil(CParvistoPDoc& doc, const PickerRow& row, const std::string& session,
                    std::unordered_set<std::string>* listed) {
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
                               c[CSelectPupilsDlg::kColHomeLanguage], listed);
  return true;
}

}  // namespace pupildialogs

int CSelectPupilsDlg::OnOK() {
  const int n = static_cast<int>(m_Chosen.size());
  if (n == 0) {
    m_doc.m_nSIMSReconnect = 0;
    return IDOK;
  }
  // A SIMS or CMIS school's contacts come from the MIS, one pupil at a time: they are all
  // asked first, in a fetch step that holds nothing and writes nothing. A MIS that does
  // not answer stops here, said once, with nothing added; a pupil whose contacts alone
  // did not come is left out, and the others are added.
  CFetchStep fetch;
  if (m_doc.m_nMISKind == 0 || m_doc.m_nMISKind == 1) {
    m_doc.ShowWait("Getting contact info : 0 found", true, false);
    m_doc.SetWaitRange(n, 0);
    for (int i = 0; i < n; ++i) {
      m_doc.UpdateWait("Getting contact info : " + std::to_string(i) + " found", true, false, "");
      m_doc.SetWaitPos(i);
      pupildialogs::AddChosenPupil(m_doc, m_Chosen[static_cast<size_t>(i)], m_strSession, nullptr);
    }
  }
  if (!fetch.End(m_doc, "Select Students")) {
    m_doc.m_nSIMSReconnect = 0;
    return IDOK;
  }
  // The chosen pupils' rows and their marks go in as one piece: one commit instead of one
  // per row, and a failure or another workstation's lock leaves none of them half added.
  // The write lock is taken before the first pupil, waiting behind the please-wait window
  // while another workstation's command runs, so a pupil it listed meanwhile is left out.
  // The transaction's scope: the chosen pupils' rows, their marks and the validation pass,
  // to one commit; the contacts come from the local tables, the MIS's own data source or
  // the fetch step above, and the last-absent lookup asks the service after the dialog has
  // closed.
  CCommandWriteLock lock(m_doc, "Select Students");
  if (!lock.Take("Getting contact info : 0 found")) {
    m_doc.m_nSIMSReconnect = 0;
    return IDOK;
  }
  m_doc.ShowWait("Getting contact info : 0 found", true, false);
  m_doc.SetWaitRange(n, 0);
  try {
    // Who is listed already is read once, under the lock, rather than asked once a pupil.
    std::unordered_set<std::string> listed;
    const bool known = calllist::ReadListed(m_doc, m_strSession, &listed);
    for (int i = 0; i < n; ++i) {
      m_doc.UpdateWait("Getting contact info : " + std::to_string(i) + " found", true, false, "");
      m_doc.SetWaitPos(i);
      pupildialogs::AddChosenPupil(m_doc, m_Chosen[static_cast<size_t>(i)], m_strSession,
                                   known ? &listed : nullptr);
    }
    m_doc.ApplyDetailRewriteRules();
    m_doc.ValidateData();
    if (lock.Commit())
      fetch.SayLeftOut(m_doc, "Select Students", "The other pupils have been added.");
  } catch (const std::exception& e) {
    // The lock undoes the rows; the list keeps the rows it had before OK.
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

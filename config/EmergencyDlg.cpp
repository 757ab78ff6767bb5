/*
 * Runs the emergency contact dialog until its entries pass the checks or the user skips it. The
 * document's contact is only read, to fill the boxes; the accepted entries stay in the members for
 * the caller.
 */
#include "config/EmergencyDlg.h"

#include <map>

#include "config/SchoolDetails.h"
#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"

const char CEmergencyDlg::kOverNinetyDays[] =
    "Its been over 90 days since this info was entered - please check its still correct";

int CEmergencyDlg::DoModal(CParvistoPDoc* pDoc, int mode) {
  m_pDoc = pDoc;
  m_nMode = mode;
  OnInitDialog();
  // A refused entry goes round again with the texts as typed and the number of the box at fault.
  // On a skip, whatever was typed in that last round is not taken over.
  for (;;) {
    std::map<std::string, std::string> fields = {{"Mobile", m_strMobile},
                                                 {"Email", m_strEmail},
                                                 {"Reminder", m_strReminder},
                                                 {"Mode", std::to_string(m_nMode)},
                                                 {"FailedField", std::to_string(m_nFailedField)}};
    if (m_pDoc->Prompter().RunDialog("CEmergencyDlg", fields) != IDOK) {
      OnCancel();
      return IDCANCEL;
    }
    m_strMobile = fields["Mobile"];
    m_strEmail = fields["Email"];
    if (OnOK()) return IDOK;
  }
}

void CEmergencyDlg::OnInitDialog() {
  m_strEmail = m_pDoc->m_EmergencyContact.Email;
  m_strMobile = m_pDoc->m_EmergencyContact.Mobile;
  m_strReminder = m_nMode == 2 ? kOverNinetyDays : "";
}

bool CEmergencyDlg::OnOK() {
  CParvistoPDoc& doc = *m_pDoc;
  m_nFailedField = 0;
  // Only the length and the leading "07" are tested, and spaces count: an 11-digit number with one
  // space has 12 characters and passes, with two it is refused.
  const bool mobileValid =
      m_strMobile.empty() ||
      (m_strMobile.size() >= 10 && m_strMobile.size() <= 12 && m_strMobile.rfind("07", 0) == 0);
  // An empty mobile number counts as valid, and the e-mail check skips an empty address, so this
  // test alone catches both being empty. The first failing check ends the chain, giving one
  // message per Save.
  if (m_strMobile.empty() && m_strEmail.empty()) {
    doc.MessageBox("Please enter either a mobile number or an email address", "Parvisto", MB_OK);
    m_nFailedField = 1;
  } else if (!mobileValid) {
    doc.MessageBox("Please enter a valid mobile phone number", "Parvisto", MB_OK);
    m_nFailedField = 1;
  } else if (!m_strEmail.empty() && !IsValidEmailAddress(m_strEmail)) {
    doc.MessageBox(kSchoolEmailInvalid, "Parvisto", MB_OK);
    m_nFailedField = 2;
  }
  return m_nFailedField == 0;
}

void CEmergencyDlg::OnCancel() { m_pDoc->WriteLog("Skipped emergency info dlg"); }

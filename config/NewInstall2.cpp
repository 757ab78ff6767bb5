/*
 * Fetches the school's record before the window opens, then reduces the button pressed to IDOK or
 * IDCANCEL.
 */
#include "config/NewInstall2.h"

#include <map>

#include "config/SchoolDetails.h"
#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"

int CNewInstall2::DoModal(CParvistoPDoc* pDoc) {
  m_pDoc = pDoc;
  OnInitDialog();
  std::map<std::string, std::string> fields = {{"SchName", m_strSchoolName},
                                               {"SchSTD", m_strAreaCode},
                                               {"SchPhone", m_strPhone},
                                               {"SchEmail", m_strEmail},
                                               {"YesEnabled", m_bYesEnabled ? "1" : "0"}};
  const int answer = m_pDoc->Prompter().RunDialog("CNewInstall2", fields);
  // The fields are read-only: only the button counts, and "Yes" only while it is enabled.
  return answer == IDOK && m_bYesEnabled ? IDOK : IDCANCEL;
}

void CNewInstall2::OnInitDialog() {
  CParvistoPDoc& doc = *m_pDoc;
  doc.ShowWait("Connecting to Parvisto", true, false);
  // The wait display gets the document's Timeout as its range.
  doc.SetWaitRange(doc.Timeout, 0);
  CSchoolDlg school(nullptr);
  // On any result other than 1 the members keep their values, so the name stays empty and the test
  // below catches it. A record that arrives without a name is treated as a failure too.
  if (school.GetSchoolDetails(&doc) == 1) {
    m_strSchoolName = school.m_strSchoolName;
    m_strAreaCode = school.m_strAreaCode;
    m_strPhone = school.m_strPhone;
    m_strEmail = school.m_strEmail;
    m_nCountryCode = school.m_nCountryCode;
    m_nTimezone = school.m_nTimezone;
    m_nStateID = school.m_nStateID;
  }
  // The session is ended before the outcome is judged, so this happens on success and failure
  // alike.
  doc.DeleteInternetSession();
  if (m_strSchoolName.empty()) {
    m_strSchoolName = m_strAreaCode = m_strPhone = m_strEmail = "Error";
    doc.WriteLog("School information: no school of that ID on the service");
    doc.MessageBox("Problem connecting to Parvisto\nPlease try again", "Parvisto", MB_OK);
    m_bYesEnabled = false;
  }
  // The wait is closed only if it is still open at this point.
  if (doc.IsWaitOpen()) doc.CloseWait();
}

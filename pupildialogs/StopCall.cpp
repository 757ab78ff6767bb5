/*
 * Stops a pupil's call, or cancels the pupil's row when there is no call ID yet, and may then
 * write the mark back to the MIS. Init has to run first, since the other methods use its document
 * pointer and row keys. The tick box and the reason list together decide whether Stop is enabled.
 * OnOK changes the call list before any write-back, and a failure there ends it without a mark.
 */
#include "pupildialogs/StopCall.h"

#include "core/ParvistoPDoc.h"
#include "platform/Opener.h"
#include "platform/Prompter.h"
#include "pupildialogs/ContactSheet.h"
#include "pupildialogs/WriteBackRoute.h"

void CStopDlg::Init(const std::string& pupilName, const std::string& status,
                    const std::string& studentId, CParvistoPDoc* document, const Row& row) {
  m_strPupilName = pupilName;
  m_strStatus = status;
  m_strStudentID = studentId;
  m_pDoc = document;
  m_strRecID = row.recId;
  m_nCallID = row.callId;
  m_strSession = row.session;
  m_strMarks = row.marks;
  m_nRowKey = row.rowKey;
}

bool CStopDlg::ShowsComments() const { return m_pDoc->SIMSAttendance7 != 0; }

bool CStopDlg::ShowsMinutesLate() const {
  return m_pDoc->SIMSAttendance7 != 0 && m_pDoc->SIMSAllowLateMins == 1 &&
         (m_strReason == "L" || m_strReason == "U");
}

bool CStopDlg::OnStoppedBySchool(bool ticked) {
  m_bStoppedBySchool = ticked ? 1 : 0;
  // Unticking disables Stop only while no reason is chosen; an earlier reason keeps it enabled.
  if (ticked)
    m_bStopEnabled = true;
  else if (m_strReason.empty())
    m_bStopEnabled = false;
  return m_bStopEnabled;
}

bool CStopDlg::OnChangeReasonCode(const std::string& reason) {
  // Only the first character is kept as the code, so an entry such as "L - Late" becomes "L".
  m_strReason = reason.substr(0, 1);
  m_bStopEnabled = true;
  return m_bStopEnabled;
}

int CStopDlg::OnOK() {
  CParvistoPDoc& doc = *m_pDoc;
  const bool bySchool = m_bStoppedBySchool != 0;
  const std::string reason = bySchool ? "Stopped by school" : doc.ValidateReasonCode(m_strReason);
  // Taken before the questions below, so an answer given after midnight does not move the mark to
  // another day.
  const std::int64_t today = pupildialogs::TodayMidnight();
  // No accepted reason: 0 is returned before anything has been changed.
  if (reason.empty()) return 0;
  m_strReason = reason;
  int failed = 0;
  if (m_nCallID != 0) {
    failed = doc.StopCall(m_strRecID, m_nCallID, reason, 0, "", m_nMinsLate);
    if (failed == 0) m_strStatus = "Call Stopped";
  } else {
    const char first = reason[0];
    // Only a plain AM or PM session can become late, so a row already in LATE AM is not asked
    // about again.
    const bool lateCandidate = !bySchool && (first == 'L' || first == '@' || first == 'U') &&
                               (m_strSession == "AM" || m_strSession == "PM");
    bool late = false;
    if (lateCandidate) {
      late = doc.MessageBox("Would you like to send a LATE " + m_strSession + " message instead?",
                            "Change Session to Late?", MB_YESNO | MB_ICONQUESTION) == IDYES;
      if (late) {
        // The changed session is also the one that the write-back below carries.
        m_strSession = "LATE " + m_strSession;
        doc.WriteLog("User pressed yes to convert Session to " + m_strSession +
                     " for : " + m_strRecID);
        failed = doc.ChangeCallToLate(m_strRecID, reason, "", m_nMinsLate, m_strSession, m_nRowKey);
      } else {
        doc.WriteLog("User pressed NO to convert Session to LATE " + m_strSession +
                     " for : " + m_strRecID);
      }
    }
    if (!late) failed = doc.CancelCall(m_strRecID, reason, 0, "", m_nMinsLate, m_nRowKey);
  }
  // A row that was not changed gets no mark: the MIS would show an absence the call list
  // does not.
  if (failed != 0) return IDCANCEL;
  // AskWriteBack stands last, so the user is asked only when the other conditions hold. A call
  // stopped by the school gets no mark.
  if ((doc.InterfaceType == 1 || doc.InterfaceType == 2) && doc.WriteBack < 3 && !bySchool &&
      pupildialogs::AskWriteBack(doc)) {
    pupildialogs::MarkWriteBack w;
    w.studentId = m_strStudentID;
    w.mark = pupildialogs::MarkOfReason(reason);
    w.firstDay = today;
    w.lastDay = doc.SIMSAttendance7 != 0 ? today : 0;
    w.session = m_strSession;
    w.comment = m_strComments;
    w.minsLate = m_nMinsLate;
    w.pupilName = m_strPupilName;
    pupildialogs::WriteBackByRoute(doc, w, false);
  }
  return IDOK;
}

void CStopDlg::OnHelp() {
  m_pDoc->Opener().Open("https://" + m_pDoc->m_strWebHost +
                        "/2006/help/logged_in/amend_contacts_report.cfm#stop");
}

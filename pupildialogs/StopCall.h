// The stop-call dialog without its window: which service stops, cancels or turns the row
// late, what it asks, and the mark it writes back.
#pragma once

#include <cstdint>
#include <string>

class CParvistoPDoc;

class CStopDlg {
 public:
  struct Row {
    std::string recId;
    int callId = 0;
    std::string session;
    std::string marks;
    long long rowKey = 0;  // the CurrentDay row (DOSRecID) the page shows
  };

  // What DoModal keeps before the window runs.
  void Init(const std::string& pupilName, const std::string& status, const std::string& studentId,
            CParvistoPDoc* document, const Row& row);
  // The SIMS 7 comment controls are shown.
  bool ShowsComments() const;
  // Whether the minutes-late controls show for the reason typed.
  bool ShowsMinutesLate() const;
  // The Stop button's state after the check box or the reason changed.
  bool OnStoppedBySchool(bool ticked);
  bool OnChangeReasonCode(const std::string& reason);
  // Stop: IDOK when the row was stopped, cancelled or turned late; IDCANCEL when the
  // service refused (nothing changed); 0 when the dialog stays open (no valid reason).
  int OnOK();
  // Help: the stop-call help page on the web host, in the browser.
  void OnHelp();

  CParvistoPDoc* m_pDoc = nullptr;
  std::string m_strPupilName;
  std::string m_strReason;
  std::string m_strStatus;
  int m_bStoppedBySchool = 0;
  bool m_bStopEnabled = false;
  std::string m_strRecID;
  int m_nCallID = 0;
  std::string m_strSession;
  std::string m_strMarks;
  std::string m_strStudentID;
  std::string m_strComments;
  int m_nMinsLate = 0;
  long long m_nRowKey = 0;
};

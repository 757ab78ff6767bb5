// The school's emergency contact as the user types it: a mobile number and an e-mail
// address, checked on Save. The caller sends them to the service.
#pragma once

#include <string>

class CParvistoPDoc;

class CEmergencyDlg {
 public:
  static const char kOverNinetyDays[];

  explicit CEmergencyDlg(void* parent = nullptr) { (void)parent; }
  // IDOK (Save) or IDCANCEL (Skip); mode 2 adds the 90-day reminder.
  int DoModal(CParvistoPDoc* pDoc, int mode);
  void OnInitDialog();
  // Save: true when the dialog ends; otherwise m_nFailedField names the box at fault.
  bool OnOK();
  void OnCancel();

  std::string m_strMobile;
  std::string m_strEmail;
  CParvistoPDoc* m_pDoc = nullptr;
  int m_nFailedField = 0;  // 0 none, 1 the mobile number, 2 the e-mail address
  int m_nMode = 0;
  std::string m_strReminder;  // static 1192
};

// The confirmation of the school at the end of a first installation: the service's record
// of the school ID just typed, shown read-only, confirmed with Yes or refused with No.
#pragma once

#include <string>

#include "config/XMLHTTPEventCallBack.h"

class CParvistoPDoc;

class CNewInstall2 : public CXMLHTTPEventCallBack {
 public:
  explicit CNewInstall2(void* parent = nullptr) { (void)parent; }
  // IDOK for "Yes", IDCANCEL for "No".
  int DoModal(CParvistoPDoc* pDoc);
  // Fetches the school's record; "Error" in the four texts and Yes disabled without one.
  void OnInitDialog();
  void OnXMLHTTPComplete(int code) override { (void)code; }

  CParvistoPDoc* m_pDoc = nullptr;
  std::string m_strSchoolName;
  std::string m_strAreaCode;
  std::string m_strPhone;
  std::string m_strEmail;
  int m_nCountryCode = 0;
  int m_nTimezone = 0;
  int m_nStateID = 0;
  bool m_bYesEnabled = true;
};

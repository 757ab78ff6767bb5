// What the "Mark Writeback" page of the Configure sheet decides without a display: the
// values of its controls, which of them show and which can be changed, and what OK stores.
#pragma once

#include <string>

class CParvistoPDoc;

class CWriteBackMarksPageRules {
 public:
  explicit CWriteBackMarksPageRules(CParvistoPDoc* doc) : m_pDoc(doc) {}

  // Values of the controls.
  int m_nMode = 0;  // WriteBack: 1 allow, 2 prompt, 3 disable; another value selects none
  std::string m_NoWriteback;
  std::string m_AllAttendCode;
  bool m_bFurtherInfo = false;
  bool m_bLateMins = false;
  bool m_bConfirm = false;
  // What shows and what can be changed.
  bool m_bShowAllAttend = false;      // label 1085 and edit 1086 (CMIS)
  bool m_bAllowEnabled = true;        // radios 1094 and 1095
  bool m_bSIMS7 = false;              // 1468, 1450, 1451 and the Lesson Monitor group
  bool m_bSIMS7ChecksEnabled = true;  // 1450 and 1451
  bool m_bChanged = false;

  void OnOpen();
  void OnRadio(int mode);
  void OnChange() { m_bChanged = true; }
  // Stores the values in the document and saves the settings.
  void OnOK();

 private:
  CParvistoPDoc* m_pDoc;
};

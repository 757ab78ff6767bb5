// Three small dialogs with fixed texts: the set-up's field help, the quick-start
// instructions of the Help menu and the warning that the workstation has no sound card.
// Each runs through the document's prompter under its own name.
#pragma once

#include <string>

class CParvistoPDoc;

class CHelpDlg {
 public:
  explicit CHelpDlg(CParvistoPDoc* pDoc) : m_pDoc(pDoc) {}
  // Sets the topic's title and text (1 school ID, 2 area code) and shows them.
  int DoModal(int nTopic);
  CParvistoPDoc* m_pDoc;
  std::string m_strTitle;
  std::string m_strText;
};

class CToolTipsDlg {
 public:
  static const char kQuickStartText[];
  static const char kAdminText[];

  explicit CToolTipsDlg(CParvistoPDoc* pDoc) : m_pDoc(pDoc) {}
  int DoModal();
  // Reads the profile: the check box and, for an administrator, the short text with its
  // "Click here" button.
  void OnInitDialog();
  // Close: the check box goes to the profile.
  void OnOK();
  void OnAdminHelp();

  CParvistoPDoc* m_pDoc;
  bool m_bShowAtStart = true;
  bool m_bAdminButton = false;
  std::string m_strText;
};

class CNoSoundDialog {
 public:
  explicit CNoSoundDialog(void* parent = nullptr) { (void)parent; }
  int DoModal(CParvistoPDoc* pDoc);
  void OnInitDialog();
  void OnDontWarn(bool ticked);
  void OnOK();

  CParvistoPDoc* m_pDoc = nullptr;
  bool m_bDontWarn = false;
};

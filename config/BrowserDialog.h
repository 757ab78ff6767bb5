// The "News Updates" dialog without its window: the version line with the update state,
// the interface line and the address of the news page that its browser opens.
#pragma once

#include <string>

class CParvistoPDoc;

class CBrowserDialog {
 public:
  explicit CBrowserDialog(void* parent = nullptr) { (void)parent; }
  // Keeps the arguments and shows the dialog; mode 1 opens the news page.
  int DoModal(CParvistoPDoc* pDoc, const std::string& strThisVersion,
              const std::string& strLatestVersion, int nMode);
  std::string GetInterfaceName() const;
  // Fills the two lines and the page's address.
  void ShowNewsPage();
  // The browser's notifications: the download notice shows and hides.
  int OnDownloadBegin();
  int OnDownloadComplete();

  CParvistoPDoc* m_pDoc = nullptr;
  std::string m_strThisVersion;
  std::string m_strLatestVersion;
  int m_nMode = 1;
  std::string m_strVersionLine;    // static 1505
  std::string m_strInterfaceLine;  // static 1506
  std::string m_strPage;           // never logged: it carries the session hash
  bool m_bDownloading = false;     // static 1503 shown
};

/*
 * Prepares the version line, the interface line and the news page address, then has the prompter
 * show them in a dialog. DoModal must store the document and both versions before ShowNewsPage,
 * which builds the three texts from them. The download callbacks only switch a flag.
 */
#include "config/BrowserDialog.h"

#include <map>

#include "core/ParvistoPDoc.h"
#include "core/VersionNumber.h"
#include "platform/Prompter.h"

int CBrowserDialog::DoModal(CParvistoPDoc* pDoc, const std::string& strThisVersion,
                            const std::string& strLatestVersion, int nMode) {
  m_pDoc = pDoc;
  m_strThisVersion = strThisVersion;
  m_strLatestVersion = strLatestVersion;
  m_nMode = nMode;
  ShowNewsPage();
  // The map holds copies, so whatever the dialog does to the fields does not reach the members.
  std::map<std::string, std::string> fields = {{"VersionLine", m_strVersionLine},
                                               {"InterfaceLine", m_strInterfaceLine},
                                               {"Page", m_strPage}};
  m_pDoc->Prompter().RunDialog("CBrowserDialog", fields);
  return IDOK;
}

std::string CBrowserDialog::GetInterfaceName() const {
  static const char* const names[] = {
      "SIMS",      "CMIS",           "Integris G2 / S2", "SEEMIS Click n Go", "Vadide Zuzuze",
      "Progresso", "Progresso REST", "Scholarpack",      "Teacher Centre"};
  const int kind = m_pDoc->m_nMISKind;
  // The kind is the index into names, so 1 gives "CMIS" while -1 or 9 gives "-". A name added to
  // the table needs the bound 9 raised with it.
  return kind >= 0 && kind < 9 ? names[kind] : "-";
}

void CBrowserDialog::ShowNewsPage() {
  CParvistoPDoc& doc = *m_pDoc;
  // Numeric parts are compared, so 4.2 is older than 4.104.
  const bool newer = CompareVersions(m_strLatestVersion, m_strThisVersion) > 0;
  std::string status =
      newer ? "An updated release is now available" : "Your software is up to date";
  if (doc.AutoUpdate == 0) status += " - Automatic software updates are disabled";
  // At most six characters of the version are shown; a shorter one such as "4.104" appears whole.
  m_strVersionLine =
      "Parvisto version number: V" + m_strThisVersion.substr(0, 6) + " (" + status + ")";
  m_strInterfaceLine = "Parvisto is interfaced with: " + GetInterfaceName();
  m_strPage = "https://" + doc.m_strWebHost +
              "/redesign2/help/quick-start.cfm?v=" + (newer ? "true" : "false") +
              "&HIDSID=" + doc.CleanString(doc.m_strSchID, 1) +
              "&HID=" + doc.CleanString(doc.m_strSessionHash, 1);
}

int CBrowserDialog::OnDownloadBegin() {
  m_bDownloading = true;
  return 0;
}

int CBrowserDialog::OnDownloadComplete() {
  m_bDownloading = false;
  return 0;
}

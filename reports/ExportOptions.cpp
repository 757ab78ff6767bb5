// The options dialog of the main list's export, run through the prompter by name.
#include <cstdlib>
#include <map>

#include "core/ParvistoPDoc.h"
#include "mis/ExportDlg.h"
#include "platform/Prompter.h"

std::string CExportDlg::ViewText(int displayMode) {
  switch (displayMode) {
    case 0: return "Exporting : Current Day view";
    case 1: return "Exporting : Last Day Used view";
    default: return "Exporting : Report Wizard view";
  }
}

int CExportDlg::DoModal(CParvistoPDoc* pDoc) {
  m_pDoc = pDoc;
  m_strViewText = ViewText(pDoc->m_nDisplayMode);
  std::map<std::string, std::string> fields = {
      {"ViewText", m_strViewText},
      {"ReportType", "0"},
      {"ExportDateFmt", pDoc->ExportDateFmt ? "1" : "0"},
      {"HelpURL", "https://" + pDoc->m_strHelpHost + "/2006/help/logged_in/menus.cfm#export"}};
  const int result = pDoc->Prompter().RunDialog("CExportDlg", fields);
  // The check box takes effect as it is clicked, whichever way the dialog then closes.
  pDoc->ExportDateFmt = std::atoi(fields["ExportDateFmt"].c_str()) ? 1 : 0;
  if (result != IDOK) return IDCANCEL;
  m_nReportType = std::atoi(fields["ReportType"].c_str());
  pDoc->SaveSettings(0);
  return IDOK;
}

#include "reports/ui/ReportDialogsUi.h"

#include "reports/ui/ExportOptionsDlg.h"

void RegisterReportDialogs(pv::CWxPrompter& prompter, CParvistoPDoc& doc) {
  CParvistoPDoc* pDoc = &doc;
  prompter.RegisterDialog("CExportDlg", [pDoc](wxWindow* parent, auto& fields) {
    return CExportOptionsDlg::Run(parent, *pDoc, fields);
  });
}

#include "reports/ui/ReportDialogsUi.h"

#include "reports/ui/ExportOptionsDlg.h"
#include "reports/ui/ReportDetailWnd.h"
#include "reports/ui/ReportListDlgs.h"
#include "reports/ui/ReportWizardDlg.h"

void RegisterReportDialogs(pv::CWxPrompter& prompter, CParvistoPDoc& doc) {
  CParvistoPDoc* pDoc = &doc;
  prompter.RegisterDialog("CExportDlg", [pDoc](wxWindow* parent, auto& fields) {
    return CExportOptionsDlg::Run(parent, *pDoc, fields);
  });
  prompter.RegisterDialog("CWizardSheet", [pDoc](wxWindow* parent, auto& fields) {
    return CReportWizardDlg::Run(parent, *pDoc, fields);
  });
  prompter.RegisterDialog("CWizard2a", [pDoc](wxWindow* parent, auto& fields) {
    return CConfirmPupilDlg::Run(parent, *pDoc, fields);
  });
  prompter.RegisterDialog("COtherReportsDlg", [](wxWindow* parent, auto& fields) {
    return COtherReportsWnd::Run(parent, fields);
  });
  prompter.RegisterDialog("CReportDetailDlg", [pDoc](wxWindow* parent, auto& fields) {
    return CReportDetailWnd::Run(parent, *pDoc, fields);
  });
}

/*
 * Ties dialog names to the windows that answer to them, so that code holding only the prompter can
 * open a report dialog by name. One lambda is handed over per name; where a dialog takes fields,
 * that map of strings carries its input and its answers, and the returned number is its result.
 * The lambdas keep the document's address, so the document must outlive them.
 */
#include "reports/ui/ReportDialogsUi.h"

#include <cstdlib>

#include "reports/ui/CreateLetterWnd.h"
#include "reports/ui/ExportOptionsDlg.h"
#include "reports/ui/ReportDetailWnd.h"
#include "reports/ui/ReportListDlgs.h"
#include "reports/ui/ReportWizardDlg.h"
#include "reports/ui/TemplatePage.h"
#include "reports/ui/TextMessageWnds.h"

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
  prompter.RegisterDialog("CTemplateDlg", [pDoc](wxWindow* parent, auto&) {
    CTemplatePageDlg dialog(parent, *pDoc);
    return dialog.Run();
  });
  prompter.RegisterDialog("CCreateLetterDlg", [pDoc](wxWindow* parent, auto& fields) {
    return CCreateLetterWnd::Run(parent, *pDoc, fields);
  });
  prompter.RegisterDialog("CSMSReplyDlg", [pDoc](wxWindow* parent, auto&) {
    return CSMSReplyWnd::Run(parent, *pDoc, nullptr);
  });
  prompter.RegisterDialog("CUnallolcatedSMSDlg", [pDoc](wxWindow* parent, auto& fields) {
    // A missing StartUp reads as empty text and gives 0. Only 1, with a parent window, opens the
    // window without waiting for it to close.
    return CUnallocatedSMSWnd::Run(parent, *pDoc, std::atoi(fields["StartUp"].c_str()));
  });
  prompter.RegisterDialog("CReportDetailDlg", [pDoc](wxWindow* parent, auto& fields) {
    return CReportDetailWnd::Run(parent, *pDoc, fields);
  });
}

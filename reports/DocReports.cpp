// The document's report commands: the report wizard and the last-used report.
#include <cstdio>

#include "core/MainFrameModel.h"
#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"
#include "reports/ReportPeriod.h"
#include "reports/ReportWizardRules.h"
#include "reports/WizardSheet.h"

void CParvistoPDoc::OnReportWizard() {
  CWizardSheet sheet;
  sheet.DoModal(this);
  if (!sheet.m_bFinished) return;
  if (!AutoDial()) {
    MessageBox("Failed to connect - please try again", "Parvisto", MB_OK | MB_ICONERROR);
    return;
  }
  reports::ReportRequest request;
  if (!reports::RequestFor(sheet.m_strReport, sheet.m_strGroup, sheet.m_strGroupValue,
                           sheet.m_strNameText, sheet.m_nNumberIndex, &request)) {
    WriteLog("Report Wizard: no report named \"" + sheet.m_strReport + "\"");
    return;
  }
  m_strReportParams[0] = sheet.m_strReport;
  m_strReportParams[1] = reports::StoredGroup(sheet.m_strGroup);
  m_strReportParams[2] = sheet.m_strGroupValue;
  m_strReportParams[3] = sheet.m_strNameText;
  m_tReportFrom = sheet.m_tStart;
  m_tReportTo = sheet.m_tEnd;
  reports::KeepReportPeriod(m_tReportFrom, m_tReportTo);

  // What the list shows now, which it shows again when the period holds no report.
  const int shownMode = m_nDisplayMode;
  const std::string school = std::to_string(SchID);
  if (FAILED(GetCurrentDayTable().ExecuteSQL("DELETE FROM ReportWizard WHERE SchoolID=" + school)))
    WriteLog("Report Wizard: the previous report could not be deleted");
  ShowWait("Downloading Information");
  UpdateWait("Downloading information", false, false, "");
  const int count = GetResponsesXML(sheet.m_tStart, sheet.m_tEnd, SchID, request.method,
                                    request.group, request.param, request.number);
  DeleteInternetSession();
  CloseWait();
  if (count < -1) return;  // stopped by an error, said already
  if (count < 0) {
    MessageBox(
        "The report could not be stored: Parvisto's database was in use by another workstation "
        "or could not be changed.\n\nPlease run the report again.",
        "Reports", MB_OK | MB_ICONERROR);
    return;
  }
  if (count == 0) {
    MessageBox("There were no data to retrieve for specified dates", "Reports",
               MB_OK | MB_ICONERROR);
    // Nothing to show: the office is back at the list it had, not at an empty one.
    m_nDisplayMode = shownMode;
    SetViewModeCombo(shownMode <= kModePreviousDay ? shownMode : 2);
    if (IDocView* view = GetCallListView()) view->FillList("");
    return;
  }
  SetViewModeCombo(2);
  if (IDocView* view = GetCallListView()) view->FillList("");
}

void CParvistoPDoc::OnGetLastDayUsedReport() {
  ShowWait("Getting last day used report");
  DeletePreviousDayTable(std::to_string(SchID));
  GetLastUsedReport();
  SetViewModeCombo(1);
  m_nDisplayMode = kModePreviousDay;
  RefreshViews();
  CloseWait();
}

int CParvistoPDoc::GetLastUsedReport() {
  UpdateWait("Obtaining Last Used Report", false, false, "");
  WriteLog("Getting Last Used Report for " + std::to_string(SchID));
  int count = GetResponsesXML(0, 0, SchID, 17, "All pupils", "", 0);
  if (count < 0) {
    // Nothing of it was kept, so PreviousDay stays as it was: empty after the rollover,
    // which has the next start ask for the report again.
    DeleteInternetSession();
    WriteLog("Last Used Report not stored - it will be asked for again at the next start");
    return 0;
  }
  if (count == 0) {
    WriteLog("0 lines found...Trying to run report again");
    count = GetResponsesXML(0, 0, SchID, 17, "All pupils", "", 0);
  }
  DeleteInternetSession();
  char text[48];
  std::snprintf(text, sizeof text, "%d lines found", count);
  WriteLog(text);
  return 0;
}

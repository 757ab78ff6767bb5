/*
 * Shows the display and report options and stores them at OK. The side bar, icon and background
 * handlers also act on the main window while the sheet is open, whereas the other choices wait in
 * the members. OnOK writes the whole set, saves it and, if a year group choice was clicked, has
 * the data checked again.
 */
#include "config/DisplayandReportPage.h"

#include <algorithm>
#include <map>

#include "core/MainFrameModel.h"
#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"

namespace {
constexpr int kSmallestPrint = 6, kLargestPrint = 12;
}  // namespace

void CDisplayandReportPage::OnInitDialog() {
  const CParvistoPDoc& doc = *m_pDoc;
  m_bShowBG = doc.ShowBG != 0;
  m_bShowSideBar = doc.ShowSideBar != 0;
  m_bIconsEnabled = m_bShowSideBar;
  m_bIcons[0] = doc.ShowPV != 0;
  m_bIcons[1] = doc.ShowTV != 0;
  m_bIcons[2] = doc.ShowQNE != 0;
  m_bAmendTabOrder = doc.AmendTabOrder != 0;
  m_bCollate = doc.Collate != 0;
  m_bShowCancelled = doc.ShowCancelled != 0;
  m_bRepUN = doc.Rep_UN != 0;
  m_bRepCAN = doc.Rep_CAN != 0;
  // The qualifier names the member of the base class CDocSettings, whatever else the document
  // declares as UpdateReports; OnOK writes to the same one.
  m_bUpdateReports = doc.CDocSettings::UpdateReports != 0;
  m_nReportPoints = doc.ReportPoints;
  m_nAddYr = doc.AddYr;
}

void CDisplayandReportPage::OnSpin(int step) {
  // At 12 a further upward click stays at 12, and at 6 a downward one stays at 6.
  m_nReportPoints = std::clamp(m_nReportPoints + step, kSmallestPrint, kLargestPrint);
  SetModified();
}

void CDisplayandReportPage::OnYearGroup(int choice) {
  m_nAddYr = choice;
  m_bYearGroupClicked = 1;
  SetModified();
}

// Has to be called once per real change of the box: a repeated call with the same state would
// still flip the bar and leave the two out of step.
void CDisplayandReportPage::OnSideBar(bool shown) {
  m_bShowSideBar = shown;
  m_bIconsEnabled = shown;
  // The side bar is switched, not set: the box and the bar start out alike.
  if (IMainFrame* frame = m_pDoc->GetMainFrame()) frame->ToggleSideBar();
  SetModified();
}

void CDisplayandReportPage::OnIcon(int which, bool shown) {
  if (which < 0 || which > 2) return;
  m_bIcons[which] = shown;
  // The order matches m_bIcons, so one index picks both the box and the document's setting. The
  // setting is written before the refresh, which gets no values passed.
  int CParvistoPDoc::*member[3] = {&CParvistoPDoc::ShowPV, &CParvistoPDoc::ShowTV,
                                   &CParvistoPDoc::ShowQNE};
  m_pDoc->*member[which] = shown ? 1 : 0;
  m_pDoc->RefreshQuickLaunch();
  SetModified();
}

void CDisplayandReportPage::OnBackground(bool shown) {
  m_bShowBG = shown;
  m_pDoc->ShowBG = shown ? 1 : 0;
  m_pDoc->UpdateListBackground();
  SetModified();
}

void CDisplayandReportPage::OnChangeColumns() {
  std::map<std::string, std::string> fields;
  m_pDoc->Prompter().RunDialog("CColumnWidths", fields);
}

void CDisplayandReportPage::OnOK() {
  CParvistoPDoc& doc = *m_pDoc;
  doc.ShowSideBar = m_bShowSideBar;
  doc.ShowBG = m_bShowBG;
  doc.ShowPV = m_bIcons[0];
  doc.ShowTV = m_bIcons[1];
  doc.ShowQNE = m_bIcons[2];
  doc.AmendTabOrder = m_bAmendTabOrder;
  doc.AddYr = m_nAddYr;
  doc.ShowCancelled = m_bShowCancelled;
  doc.Rep_UN = m_bRepUN;
  doc.Rep_CAN = m_bRepCAN;
  doc.CDocSettings::UpdateReports = m_bUpdateReports;
  doc.Collate = m_bCollate;
  // Limited again because the loaded size may never have passed through the spin: a stored 20 is
  // saved as 12.
  doc.ReportPoints = std::clamp(m_nReportPoints, kSmallestPrint, kLargestPrint);
  doc.SaveSettings(0);
  if (m_bYearGroupClicked) doc.RecheckData();
}

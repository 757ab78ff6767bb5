// The "Display / Report" page without its window: display, report and side-bar options.
// Page 3 of the Configure sheet. The side bar, the Quick Launch icons and the background
// act on the main window at once; the rest reaches the document at OK.
#pragma once

#include <string>

#include "config/PropertyPage.h"

class CDisplayandReportPage : public CPropertyPage {
 public:
  CDisplayandReportPage() : CPropertyPage("Display / Report") {}

  void OnInitDialog() override;
  void OnOK() override;
  void OnFieldChanged() { SetModified(); }
  // One arrow click of the print-size spin (+1 or -1), kept within 6 to 12.
  void OnSpin(int step);
  void OnYearGroup(int choice);
  void OnSideBar(bool shown);
  // 0 Parvisto, 1 Tavrel, 2 Solvane.
  void OnIcon(int which, bool shown);
  void OnBackground(bool shown);
  // "Change": the column widths dialog.
  void OnChangeColumns();

  bool m_bShowCancelled = false, m_bAmendTabOrder = false;
  int m_nAddYr = 0;
  bool m_bRepUN = false, m_bRepCAN = false, m_bUpdateReports = false, m_bCollate = false;
  int m_nReportPoints = 10;
  bool m_bShowSideBar = false, m_bShowBG = false;
  bool m_bIcons[3] = {false, false, false};
  bool m_bIconsEnabled = false;
  int m_bYearGroupClicked = 0;
};

// The "Report Detail" window over CReportDetailDlg: the pupil's fields, the detail list,
// the five numbers of the selected call, playback on double-click, Print and Export.
#pragma once

#include <map>
#include <string>

#include <wx/dialog.h>

#include "reports/ReportDetailDlg.h"

class wxListCtrl;
class wxListEvent;
class wxTextCtrl;

class CReportDetailWnd : public wxDialog {
 public:
  // Reads the clicked row from the fields and downloads the detail.
  CReportDetailWnd(wxWindow* parent, CParvistoPDoc& doc,
                   const std::map<std::string, std::string>& fields);
  // "CReportDetailDlg".
  static int Run(wxWindow* parent, CParvistoPDoc& doc, std::map<std::string, std::string>& fields);

  CReportDetailDlg& Detail() { return m_detail; }
  wxListCtrl* List() const { return m_pList; }
  void SelectLine(long line);
  // Prints the detail list under the report's title, the pupil and the dates; false when
  // nothing was printed (no lines, or the print dialog cancelled).
  bool Print();

 private:
  void ShowPhones();
  long LineOf(const wxListEvent& event) const;

  CReportDetailDlg m_detail;
  wxListCtrl* m_pList = nullptr;
  wxTextCtrl* m_pPhones[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};

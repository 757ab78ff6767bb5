// The export and report-file dialog; the document also builds it, never shown, to read
// relationship codes from the school's report files.
#pragma once

#include <string>

class CParvistoPDoc;

class CExportDlg {
 public:
  CExportDlg() = default;
  // Relationship codes of the SEEMIS contacts report into CMISRelations; negative when
  // the report holds no usable data.
  int GetSEEMISRelationCodes(CParvistoPDoc* pDoc);
  // The same for the Vadide Zuzuze parent report.
  int GetWSRelationCodes(CParvistoPDoc* pDoc);

  // The options of the main list's CSV export (reports/ExportOptions.cpp): keeps the
  // document and runs the dialog; IDOK after OK, when the settings have been saved.
  int DoModal(CParvistoPDoc* pDoc);
  // "Exporting : ..." for the display mode.
  static std::string ViewText(int displayMode);
  CParvistoPDoc* m_pDoc = nullptr;
  int m_nReportType = 0;  // 0 Simple, 1 Full, 2 Custom
  std::string m_strViewText;
};

// The export and report-file dialog; the document also builds it, never shown, to read
// relationship codes from the school's report files.
#pragma once

class CParvistoPDoc;

class CExportDlg {
 public:
  CExportDlg() = default;
  // Relationship codes of the SEEMIS contacts report into CMISRelations; negative when
  // the report holds no usable data.
  int GetSEEMISRelationCodes(CParvistoPDoc* pDoc);
  // The same for the Vadide Zuzuze parent report.
  int GetWSRelationCodes(CParvistoPDoc* pDoc);
};

// The export-options dialog object, which also hosts the imports of the report files that
// SEEMIS and Vadide Zuzuze schools export: the document builds one on its stack, never
// shown, calls one import with itself and lets it go.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CParvistoPDoc;

// The pupil being imported, with up to two contacts. A contact slot is free while its
// last name is empty.
struct ReportImportRecord {
  std::string RecID, Forename, Surname, Yr_Reg, Yr, Reg, House;
  struct Contact {
    std::string FirstName, LastName, Title, HomeNo, MobileNo, WorkNo, Email, Rel;
  };
  Contact Par1, Par2;
  std::string Par1Address;
};

class CExportDlg {
 public:
  CExportDlg() = default;

  // SEEMIS pupil and contact report (SheetFileName) into Temp2, SEEMISParent and
  // Address: 1 read or no valid data, 0 when the user refused an out-of-date report.
  int GetSEEMISStudentData(CParvistoPDoc* pDoc);
  // Relationship codes of the SEEMIS contacts report into CMISRelations: 0 read, -1 no
  // usable data.
  int GetSEEMISRelationCodes(CParvistoPDoc* pDoc);
  // The SEEMIS absence report (SEEMISAttendPath), mode 0 absences, 1 lates: the number
  // of pupils AddStudent took; -1 when the report holds no valid data.
  int GetSEEMISAbsences(CParvistoPDoc* pDoc, int mode);
  // In Recheck data's fetch step, which holds nothing: the out-of-date questions the
  // pupil load will meet, asked now and kept for it (reportimport::AskOnce).
  void AskSEEMISReportQuestion(CParvistoPDoc* pDoc);
  void AskWSReportQuestions(CParvistoPDoc* pDoc);
  // NoParents.txt in the log folder: the imported pupils without a contact; their number.
  int ReportStudentsWithoutMainContact(CParvistoPDoc* pDoc);

  // Vadide Zuzuze exports of today in the folder SheetFileName: 1 read or no valid
  // data, 0 refused as out of date, -1 missing.
  int GetWSStudentData(CParvistoPDoc* pDoc);
  int GetWSParentData(CParvistoPDoc* pDoc);
  // 0 read; -1 missing or no valid data.
  int GetWSRelationCodes(CParvistoPDoc* pDoc);
  // Pupils of the attendance register for AddStudent; 0 when out of date, -1 missing or
  // no valid data.
  int GetAbsentWSStudents(CParvistoPDoc* pDoc, int mode);

  // The report import's pieces.
  int AddRelationCode(CParvistoPDoc* pDoc, const std::string& code);
  int GetRelationSelected(const std::string& code);
  std::string ValidateDatestamp(const std::string& text);
  std::string ValidateSession(const std::string& text);
  void WriteSEEMISRecord();
  void WriteWSStudentRecord();
  void WriteWSParentRecord();
  void ClearImportRecord();
  void WriteNoParentsLine(const std::string& line);
  bool FindReportFile(const std::string& folder, const std::string& name,
                      const std::string& extension);
  std::string GetReportFileDate(const std::string& file);

  const ReportImportRecord& ImportRecord() const { return m_Import; }

  // The options of the main list's CSV export (reports/ExportOptions.cpp): keeps the
  // document and runs the dialog; IDOK after OK, when the settings have been saved.
  int DoModal(CParvistoPDoc* pDoc);
  // "Exporting : ..." for the display mode.
  static std::string ViewText(int displayMode);
  CParvistoPDoc* m_pDoc = nullptr;
  int m_nReportType = 0;  // 0 Simple, 1 Full, 2 Custom
  std::string m_strViewText;

 private:
  // The out-of-date question of the SEEMIS contact report (its first line's date stamp):
  // true to go on.
  bool AcceptSEEMISReportDate(class CSpreadSheet& sheet);
  // The Vadide Zuzuze export of today named `name` ("ParvistoPupilExport_" ...).
  std::string WSFileName(const std::string& name) const;
  // The start the Vadide pupil and parent readers share: the export loaded, its column
  // count logged, the no-data messages and the out-of-date question. nullptr, with the
  // reader's result in *result, when the reader ends there.
  std::unique_ptr<class CSpreadSheet> OpenWSContactExport(const std::string& file,
                                                          const char* report, int columns,
                                                          int* result);
  // The pupil and parent readers' walk over today's export `name`: the please-wait
  // window `wait`, the export opened with OpenWSContactExport, then each row of at least
  // `minFields` fields that is not the trailer handed to `row`, all in one transaction.
  // -1 when there is no export of today, else the reader's result.
  int ReadWSContactExport(CParvistoPDoc* pDoc, const char* name, const char* wait,
                          const char* method, const char* report, int columns, size_t minFields,
                          const std::function<void(const std::vector<std::string>&)>& row);
  // The record's pupil into Temp2, and its contacts into SEEMISParent (the pupil's row
  // replaced), each logged; `email2` is the second contact's e-mail.
  void InsertPupilRow();
  void InsertContactRow(const std::string& email2);

  ReportImportRecord m_Import;
};

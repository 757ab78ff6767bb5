// One CSV export of a list of the local database: the export type's header line, then
// one line per row of the type's query, appended to the chosen file.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

class CParvistoPDoc;
class CPlainFile;

// The fields of one exported row, emptied before each row. Types 0 and 1 fill the first
// 35 from their query's columns in order; type 2 fills Forename, Surname, Yr_Reg,
// PhoneNo, RecID and Type.
struct CExcelRow {
  enum Field {
    Date,
    Surname,
    Forename,
    Yr,
    Reg,
    Yr_Reg,
    House,
    Session,
    LastAbsent,
    Status,
    Response1,
    Response2,
    DateExpected,
    FurtherInfo,
    RecID,
    Marks,
    TimeAdded,
    TimeResponse,
    ContactTitle,
    ContactFirstName,
    ContactLastName,
    ContactTitle2,
    ContactFirstName2,
    ContactLastName2,
    DayPhone,
    Phone2,
    Phone3,
    Phone4,
    Phone5,
    Email,
    LastNo,
    CountResponses,
    CountTruants,
    DateFrom,
    DateTo,
    PhoneNo,
    Type,
    kFieldCount
  };
  static constexpr int kListFields = DateTo + 1;  // the fields of a type 0 or 1 line

  std::array<std::string, kFieldCount> fields;
  void Clear() {
    for (std::string& f : fields) f.clear();
  }
  std::string& operator[](Field f) { return fields[static_cast<size_t>(f)]; }
};

// A field as the spreadsheet reads it back as one value: quoted, inner quotes doubled,
// when it holds a comma, a double quote, CR or LF; otherwise unchanged.
std::string CsvField(const std::string& value);

class CExcel {
 public:
  // The export types that have a query; the others only have a header line.
  enum { kSimple = 0, kFull = 1, kBlockedNumbers = 2, kReportDetail = 5 };

  explicit CExcel(CParvistoPDoc* pDoc);
  ~CExcel();
  CExcel(const CExcel&) = delete;
  CExcel& operator=(const CExcel&) = delete;

  // Runs the export options: 0 Simple, 1 Full; -1 when they were cancelled.
  int AskReportType();
  // The save dialog and the overwrite question: the path to write, or "" to stop.
  std::string ChooseExportFile();
  // For callers that ran a save dialog of their own: asks about an existing file of that
  // name in that folder; false when the export is to stop (the path is then cleared).
  bool ConfirmOverwrite(const std::string& extension);
  bool OpenFile(const std::string& path);
  std::string BuildQuery(int type) const;
  static std::string GetHeaderLine(int type);
  static std::string GetEmptyHeaderLine(int type) { return (void)type, std::string(); }
  // The text and CR LF, when a file is open.
  void WriteLine(const std::string& text);
  // The fields as one line, each through CsvField, joined by ",".
  void WriteRecord(const std::vector<std::string>& fields);
  // One line per row of the query (types 0, 1, 2); the number of rows read.
  int Export(const std::string& query, int type);
  void CloseFile();

  // The type's line of the current record.
  std::string FormatLine(int type);
  CExcelRow& Row() { return m_Row; }

  std::string m_strPathName;  // the chosen path
  std::string m_strFileName;  // its file name

 private:
  void Write(const std::string& bytes);
  void AppendLine(std::string& out, int type);

  CParvistoPDoc* m_pDoc;
  std::unique_ptr<CPlainFile> m_pFile;
  std::string m_strPending;  // what the file gets when it is closed (UTF-8)
  CExcelRow m_Row;
};

// One report file loaded whole: the rows of a delimited text file (or, where an Excel driver
// exists, a sheet of a workbook), read by row number. The report-file imports build one on
// the stack for each report.
#pragma once

#include <string>
#include <vector>

class CSpreadSheet {
 public:
  // Loads the file; a text file that cannot be read leaves no rows. A file whose name
  // ends ".xls" is a workbook: without an ODBC Excel driver its connection cannot be
  // opened, which is raised as a CDBException. With `backup` set, what was loaded is
  // written beside the file straight away (".bak" appended for a text file).
  CSpreadSheet(const std::string& file, const std::string& sheetOrSeparator, bool backup);
  ~CSpreadSheet();
  CSpreadSheet(const CSpreadSheet&) = delete;
  CSpreadSheet& operator=(const CSpreadSheet&) = delete;

  // The fields of row `row` (1-based; 0 reads the current row) into `values`, and the
  // current row moves past it; false when there is no such row.
  bool ReadRow(std::vector<std::string>& values, int row = 0);
  // Writes the loaded lines back to the file, each ended by CR LF.
  bool Commit();

  int GetTotalRows() const { return m_dTotalRows; }
  short GetTotalColumns() const { return m_dTotalColumns; }
  const std::string& GetLastError() const { return m_sLastError; }
  // Something odd met while loading that the caller should log ("" when none).
  const std::string& GetLoadWarning() const { return m_sLoadWarning; }
  // The text stops inside its last line (no line end after it, and a quoted field left open
  // or more than one field but fewer than the widest line): a file saved or copied only in
  // part.
  bool EndsInsideALine() const { return m_bEndsInsideALine; }
  // Why the file, read whole, is not text the readers can take ("" when it is): it then
  // has no rows, which is no report without pupils.
  const std::string& GetNotTextReason() const { return m_sNotText; }
  bool IsBackedUp() const { return m_bBackup; }
  const std::vector<std::string>& GetFieldNames() const { return m_aFieldNames; }

  // The records of a delimited text: quoted fields may hold the separator, line breaks
  // and doubled quotes. `unterminatedAt` gets the 1-based line where a quote that never
  // closed began (0 when all closed). Exposed for the fuzz target.
  static std::vector<std::vector<std::string>> ParseDelimited(const std::string& text,
                                                              const std::string& separator,
                                                              int* unterminatedAt = nullptr);
  // The physical lines of a file: split at LF, a CR before it dropped, no empty line after
  // a final line end.
  static std::vector<std::string> SplitLines(const std::string& bytes);
  // The file's bytes as the program's UTF-8: UTF-16 with or without its mark (known then by
  // the zero byte beside its first character), a UTF-8 byte-order mark dropped, and a text
  // that is not valid UTF-8 read as Windows-1252. Bytes that are no text (zero bytes of no
  // UTF-16 shape, UTF-16 holding a lone surrogate) give "" and, in `notText`, why.
  static std::string DecodeText(const std::string& bytes, std::string* notText = nullptr);

 private:
  bool FindExcelDriver();
  bool LoadRows();

  bool m_bAppend = false;
  bool m_bBackup = false;
  bool m_bExcel = false;
  bool m_bEndsInsideALine = false;
  int m_dCurrentRow = 1;
  int m_dTotalRows = 0;
  short m_dTotalColumns = 0;
  std::string m_sSql, m_sDsn;
  std::string m_sSheetName;
  std::string m_sExcelDriver;
  std::string m_sFile;
  std::string m_sSeparator;
  std::string m_sLastError;
  std::string m_sLoadWarning;
  std::string m_sNotText;
  std::vector<std::string> m_aFieldNames;
  // The parsed records and the file's own lines (kept for the backup copy).
  std::vector<std::vector<std::string>> m_aRows;
  std::vector<std::string> m_aLines;
};

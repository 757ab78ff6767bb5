/*
 * Exports pupil lists as CSV text, from asking for the type and the file to writing the rows. The
 * file is chosen first, which also removes an old one the user agrees to lose; then it is opened
 * and takes a header line and the rows of a query. Columns are matched by position alone, so
 * header texts, select lists and row formatting have to change together. Text gathers in memory
 * while a file is open, and closing it picks one encoding for the whole and writes it.
 */
#include "reports/Excel.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>

#include "calllist/CallListModel.h"
#include "config/ConfigDialogs.h"
#include "core/ParvistoPDoc.h"
#include "platform/PlainFile.h"
#include "mis/ExportDlg.h"
#include "platform/Clock.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/PathMap.h"
#include "platform/Prompter.h"
#include "platform/TextCodec.h"

namespace {

constexpr const char* kSimpleHeader =
    "Date,Surname,Forename,Yr,Reg,Yr_Reg,House,Session,LastAbsent,Status,Response1,Response2,"
    "DateExpected,FurtherInfo,RecID";
// The blank before DayPhone belongs to the header the spreadsheets were set up with.
constexpr const char* kFullHeaderTail =
    "Marks,TimeAdded,TimeResponse,ContactTitle,ContactFirstName,ContactLastName,ContactTitle2,"
    "ContactFirstName2,ContactLastName2, DayPhone,Phone2,Phone3,Phone4,Phone5,Email,LastNo";
constexpr const char* kCsvFilter = "Excel Files (*.csv)|*.csv|All files (*.*)|*.*||";
// Rows are collected and written in pieces of about this size.
constexpr size_t kWriteChunk = 64 * 1024;

bool HasExtension(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// Today as "%d/%m/%Y", or as "%Y-%m-%d 00:00:00" for spreadsheets set up for that form.
std::string TodayText(bool isoForm) {
  const std::tm tm = pv::LocalTime(pv::GetClock().Now());
  char buffer[40] = {0};
  if (isoForm)
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d 00:00:00", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday);
  else
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900);
  return buffer;
}

// The second argument is a set of single characters, not a text to find: "- " turns each hyphen
// and each blank into the new character.
void ReplaceChars(std::string& text, const char* from, char to) {
  for (char& c : text)
    for (const char* f = from; *f; ++f)
      if (c == *f) c = to;
}

}  // namespace

namespace {

void AppendCsvField(std::string& out, const std::string& value) {
  // Quotes go round a value only when a comma, quote or line break in it would split the row;
  // quotes inside are doubled, so Lee, "Jo" becomes "Lee, ""Jo""".
  if (value.find_first_of(",\"\r\n") == std::string::npos) {
    out += value;
    return;
  }
  out += '"';
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string CsvField(const std::string& value) {
  std::string out;
  AppendCsvField(out, value);
  return out;
}

CExcel::CExcel(CParvistoPDoc* pDoc) : m_pDoc(pDoc) {}

// Closing here writes what is still gathered, also when the caller leaves early, so the document
// must outlive this object: a failed write is logged through it.
CExcel::~CExcel() { CloseFile(); }

int CExcel::AskReportType() {
  CExportDlg dlg;
  if (dlg.DoModal(m_pDoc) != IDOK) return -1;
  return dlg.m_nReportType == kFull ? kFull : kSimple;
}

std::string CExcel::ChooseExportFile() {
  try {
    std::string path;
    // The question about a file that exists is asked below, once.
    if (!m_pDoc->Prompter().ChooseNewFile("Save As", kCsvFilter, path) || path.empty()) return "";
    // The save dialog's default extension.
    if (!HasExtension(path.substr(path.find_last_of("/\\") + 1))) path += ".csv";
    m_strPathName = path;
    m_strFileName = path.substr(path.find_last_of("/\\") + 1);
    m_pDoc->WriteLog("Export to Excel. Requested filename: " + m_strFileName);
    std::string cleaned = m_pDoc->CleanString(m_strFileName, 0);
    ReplaceChars(cleaned, "- ", '_');
    m_pDoc->WriteLog("Export to Excel. Actual filename: " + cleaned);
    if (!ConfirmOverwrite(".csv")) return "";
    return m_strPathName;
  } catch (const std::exception& e) {
    m_pDoc->MessageBox(std::string("An error occured during Export procedure\n\n") + e.what(),
                       "Parvisto", MB_OK | MB_ICONERROR);
    return "";
  }
}

// The old file has to be deleted, not just given up by the user: OpenFile appends, so its rows
// would otherwise stay above the new ones.
bool CExcel::ConfirmOverwrite(const std::string& extension) {
  const size_t slash = m_strPathName.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "." : m_strPathName.substr(0, slash + 1);
  const std::string found = CNewInstall::SearchFile(folder, m_strFileName, extension);
  if (found.empty()) return true;
  if (m_pDoc->MessageBox("This file already exists\nOverwrite existing file: " + m_strPathName,
                         "Parvisto", MB_YESNO | MB_ICONQUESTION) != IDYES) {
    m_strFileName.clear();
    m_strPathName.clear();
    return false;
  }
  // The file found is the chosen one, in the spelling the folder holds it.
  if (!DeleteOneFile(found)) {
    m_pDoc->MessageBox(
        "Cannot delete this file - please ensure it is not in use\nPlease close down file and "
        "try again",
        "Parvisto", MB_OK | MB_ICONERROR);
    m_pDoc->WriteLog("Export to Excel. Could not delete " + found);
    m_strFileName.clear();
    m_strPathName.clear();
    return false;
  }
  return true;
}

bool CExcel::OpenFile(const std::string& path) {
  // Text gathered for an earlier file is written there first, so it cannot end up in the new one.
  CloseFile();
  const std::string local = pv::MapPath(path);
  auto file = std::make_unique<CPlainFile>();
  bool open = file->Open(local, FileOpenMode::AppendShared);
  // The first failure may only mean a missing folder, so it is created and the opening tried once
  // more. The error code is ignored because that second try shows whether it helped.
  if (!open) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(local).parent_path(), ec);
    open = file->Open(local, FileOpenMode::AppendShared);
  }
  if (!open) {
    m_pDoc->WriteLog("Export to Excel. Cannot open " + path + ": " + file->LastErrorText());
    return false;
  }
  m_pFile = std::move(file);
  return true;
}

std::string CExcel::BuildQuery(int type) const {
  const CParvistoPDoc& doc = *m_pDoc;
  if (type == kBlockedNumbers) {
    // The left join keeps numbers whose pupil is not in Temp2, without names. The kind differs
    // between the halves, so UNION drops repeats within one table, but a number in both gives a
    // REST row and an ADDED row.
    auto part = [](const char* table, const char* kind) {
      return std::string("SELECT [Temp2].[Forename], [Temp2].[Surname], [Temp2].[Yr_Reg], [") +
             table + "].[PhoneNo], [" + table + "].[StudentID], '" + kind + "' AS [Type] FROM [" +
             table + "] LEFT JOIN [Temp2] ON [" + table + "].[StudentID] = [Temp2].[RecID]";
    };
    return part("Restricted", "REST") + " UNION " + part("UnRestricted", "ADDED") +
           " ORDER BY [Surname]";
  }
  if (type != kSimple && type != kFull) return "";

  const int mode = doc.m_nDisplayMode;
  const char* table = mode == kModeCurrentDay    ? "CurrentDay"
                      : mode == kModePreviousDay ? "PreviousDay"
                                                 : "ReportWizard";
  std::string sql = "SELECT ";
  if (mode == kModeCurrentDay)
    sql += "'" + TodayText(doc.ExportDateFmt >= 1) + "'";
  else
    sql += "[Date]";
  sql += " AS [Date], [Surname], [Forename], [Yr], [Reg], [Yr_Reg], [House], [Session], ";
  // Only the current day's table is asked for LastAbsent; elsewhere a dash holds the column's
  // place so that the ones after it do not shift.
  sql += mode == kModeCurrentDay ? "[LastAbsent]" : "'-' AS [LastAbsent]";
  sql +=
      ", [Status], [Response1], [Response2], [DateExpected], [TextMessage] AS [FurtherInfo], "
      "[RecID]";
  if (type == kFull) {
    sql +=
        ", [Marks], [TimeAdded], [TimeResponse], [ContactTitle], [ContactFirstName], "
        "[ContactLastName], [ContactTitle2], [ContactFirstName2], [ContactLastName2], "
        "[DayPhone], [Phone2], [Phone3], [Phone4], [Phone5], [Email], [LastNo], ";
    // Modes below kModeAbsenceReport get zeros under the same names, so a full row has the same
    // number of columns in every mode.
    sql += mode >= kModeAbsenceReport
               ? "[CountResponses], [CountTruants], [DateFrom], [DateTo]"
               : "0 AS [CountResponses], 0 AS [CountTruants], 0 AS [DateFrom], 0 AS [DateTo]";
  }
  sql += std::string(" FROM [") + table + "] WHERE " +
         calllist::FilterExclusions(doc.Filtersetup, doc.WSID, doc.SchID);
  return sql;
}

std::string CExcel::GetHeaderLine(int type) {
  switch (type) {
    case 0: return kSimpleHeader;
    case 1: return std::string(kSimpleHeader) + "," + kFullHeaderTail;
    // Surname comes first as in AppendLine, though the query for these rows gives Forename first.
    case 2: return "Surname,Forename,Yr_Reg,PhoneNo,RecID ,Block";
    case 3: return "Surname,Forename,Yr, Reg,Yr_Reg,Count, RecID,DateFrom ,DateTo";
    case 4: return "StudentName,Date,TelephoneNo,MessageStatus,FurtherInfo";
    case 5:
      return "Surname,Forename,Yr, Reg,Yr_Reg,Count, RecID,DateFrom ,DateTo,Date,Added,Responded,"
             "Session,Status ,Response,Reason, Phone1, Phone2, Phone3, Phone4, Phone5";
    case 6: return "StudentName,Date,TelephoneNo,StartTime,Duration,Description";
    default: return "";
  }
}

// Nothing reaches the disk here; without an open file the text is dropped silently.
void CExcel::Write(const std::string& bytes) {
  if (m_pFile) m_strPending += bytes;
}

void CExcel::WriteLine(const std::string& text) { Write(text + "\r\n"); }

void CExcel::WriteRecord(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + CsvField(fields[i]);
  WriteLine(line);
}

std::string CExcel::FormatLine(int type) {
  std::string line;
  AppendLine(line, type);
  return line;
}

void CExcel::AppendLine(std::string& out, int type) {
  if (type == kBlockedNumbers) {
    const CExcelRow::Field order[] = {CExcelRow::Surname, CExcelRow::Forename, CExcelRow::Yr_Reg,
                                      CExcelRow::PhoneNo, CExcelRow::RecID,    CExcelRow::Type};
    for (size_t i = 0; i < std::size(order); ++i) {
      if (i) out += ',';
      AppendCsvField(out, m_Row[order[i]]);
    }
  } else {
    // Each field is followed by a comma, the last one too: fields a, b and c would give a,b,c, and
    // then the line end.
    for (int i = 0; i < CExcelRow::kListFields; ++i) {
      AppendCsvField(out, m_Row.fields[static_cast<size_t>(i)]);
      out += ',';
    }
  }
  out += "\r\n";
}

int CExcel::Export(const std::string& query, int type) {
  // A result of 0 can mean no rows, a refused type, no database session or a failed query; only
  // the last two are logged.
  if (query.empty() || (type != kSimple && type != kFull && type != kBlockedNumbers)) return 0;
  OdbcSession* session = m_pDoc->GetLocalSession();
  if (!session) {
    m_pDoc->WriteLog("Export to Excel. The local database is not open");
    return 0;
  }
  OdbcQuery rows;
  if (FAILED(rows.Open(*session, query))) {
    m_pDoc->WriteLog("Export to Excel. Query failed: " + session->LastErrorText());
    return 0;
  }
  // This is the order of the select list in BuildQuery; a change there without one here would put
  // values into the wrong fields.
  static const CExcelRow::Field kBlockedFields[] = {CExcelRow::Forename, CExcelRow::Surname,
                                                    CExcelRow::Yr_Reg,   CExcelRow::PhoneNo,
                                                    CExcelRow::RecID,    CExcelRow::Type};
  int count = 0;
  std::string pending;
  // Any result but S_OK ends the loop, an error as well as the end of the rows, so the count
  // covers just the rows read until then.
  for (HRESULT hr = rows.MoveFirst(); hr == S_OK; hr = rows.MoveNext()) {
    // Fields the query does not select would otherwise keep the previous row's values.
    m_Row.Clear();
    const size_t columns = rows.ColumnCount();
    for (size_t c = 0; c < columns; ++c) {
      if (type == kBlockedNumbers) {
        if (c < std::size(kBlockedFields)) m_Row[kBlockedFields[c]] = rows.GetText(c);
      } else if (c < static_cast<size_t>(CExcelRow::kListFields)) {
        m_Row.fields[c] = rows.GetText(c);
      }
    }
    AppendLine(pending, type);
    ++count;
    if (pending.size() >= kWriteChunk) {
      Write(pending);
      pending.clear();
    }
  }
  if (!pending.empty()) Write(pending);
  rows.Close();
  return count;
}

void CExcel::CloseFile() {
  // A second close does nothing, which lets the destructor follow an explicit call.
  if (!m_pFile) return;
  // The file is in the Windows code page, as spreadsheet programs read a CSV file by
  // default; a file holding a letter the code page lacks (a Polish, Greek or Chinese name)
  // is written in UTF-8 with its mark instead, which they read as such, so that no name
  // turns into question marks. A file that already had lines keeps its code page.
  const std::string cp1252 = pv::Utf8ToCp1252(m_strPending);
  // Converting there and back shows whether the code page holds the whole text: é returns
  // unchanged, while Ł has no place in it and comes back different.
  const bool fits = pv::Cp1252ToUtf8(cp1252) == m_strPending;
  const bool fresh = m_pFile->SeekToEnd() == 0;
  // The mark belongs at the very start of a file, so UTF-8 is chosen only for an empty one, and
  // only when the text does not fit.
  const std::string bytes = fits || !fresh ? cp1252 : "\xEF\xBB\xBF" + m_strPending;
  // Cleared before the write, so that text whose write fails is not carried into the next file.
  m_strPending.clear();
  if (!bytes.empty() && !m_pFile->Write(bytes))
    m_pDoc->WriteLog("Export to Excel. Write failed: " + m_pFile->LastErrorText());
  m_pFile->Close();
  m_pFile.reset();
}

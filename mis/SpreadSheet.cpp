#include "mis/SpreadSheet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/DBException.h"
#include "platform/FileLookup.h"
#include "platform/OdbcInstaller.h"
#include "platform/PathMap.h"
#include "platform/PlainFile.h"
#include "platform/TextCodec.h"
#include "platform/TextDecoder.h"

namespace {

const char kExcelSeparator[] = ",;.?";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The path of this platform that a report file's name stands for.
std::string LocalPath(const std::string& file) { return pv::ResolvePathNoCase(pv::MapPath(file)); }

}  // namespace

CSpreadSheet::CSpreadSheet(const std::string& file, const std::string& sheetOrSeparator,
                           bool backup)
    : m_bBackup(backup), m_sFile(file) {
  const std::string ending = Lower(file.size() >= 4 ? file.substr(file.size() - 4) : file);
  if (ending == ".xls") {
    m_bExcel = true;
    m_sSheetName = sheetOrSeparator;
    m_sSeparator = kExcelSeparator;
  } else if (ending == ".csv") {
    m_sSheetName = sheetOrSeparator;
    m_sSeparator = ",";
  } else {
    // The readers pass a double quote and a comma, meaning fields between commas.
    m_sSeparator = sheetOrSeparator == "\"," ? std::string(",") : sheetOrSeparator;
    if (m_sSeparator.empty()) m_sSeparator = ",";
  }

  if (m_bExcel) {
    FindExcelDriver();
    char dsn[1024];
    std::snprintf(dsn, sizeof dsn,
                  "DRIVER={%s};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB=\"%s\";DBQ=%s",
                  m_sExcelDriver.c_str(), file.c_str(), file.c_str());
    m_sDsn = dsn;
  }

  if (LoadRows() && m_bBackup && m_bAppend) {
    const std::string original = m_sFile;
    m_sFile = original + ".bak";
    if (!Commit()) m_bBackup = false;
    m_sFile = original;
  }
}

CSpreadSheet::~CSpreadSheet() = default;

bool CSpreadSheet::FindExcelDriver() {
  std::vector<std::string> drivers;
  if (!OdbcInstaller::InstalledDrivers(&drivers)) return false;
  for (const std::string& name : drivers) {
    if (name.find("Excel") != std::string::npos) {
      m_sExcelDriver = name;
      return true;
    }
  }
  return false;
}

bool CSpreadSheet::LoadRows() {
  if (m_bExcel) {
    // No Excel driver serves this platform: the workbook's connection cannot be opened,
    // which the readers report as a database error, as any failed connection.
    m_sSql = "SELECT * FROM [" + m_sSheetName + "$A1:AH500]";
    throw CDBException(
        m_sExcelDriver.empty()
            ? "No ODBC Excel driver is installed, so " + m_sFile +
                  " cannot be read.\nPlease save the report as a CSV file and choose that file."
            : "The Excel driver " + m_sExcelDriver + " cannot open " + m_sFile +
                  ".\nPlease save the report as a CSV file and choose that file.");
  }

  std::ifstream in(LocalPath(m_sFile), std::ios::binary);
  std::string bytes;
  if (in) {
    std::ostringstream all;
    all << in.rdbuf();
    if (!in.bad()) bytes = all.str();
  }
  if (!in || in.bad()) {
    m_sLastError = "Error in opening file\n";
    return false;
  }

  m_aLines = SplitLines(bytes);
  int unterminatedAt = 0;
  const std::string text = DecodeText(bytes, &m_sNotText);
  m_aRows = ParseDelimited(text, m_sSeparator, &unterminatedAt);
  if (unterminatedAt > 0)
    m_sLoadWarning = "A quoted field that begins on line " + std::to_string(unterminatedAt) +
                     " of " + m_sFile + " is never closed: it was read to the end of the file";
  m_dTotalRows = static_cast<int>(m_aRows.size());
  size_t columns = 0;
  for (const auto& row : m_aRows) columns = std::max(columns, row.size());
  m_dTotalColumns = static_cast<short>(std::min<size_t>(columns, 32767));
  const bool lineEnded = text.empty() || text.back() == '\n' || text.back() == '\r';
  // A last line of one field ("Total 9", a count) is an exporter's closing line, which
  // may come without a line end; a data line cut short keeps its first fields.
  m_bEndsInsideALine = !lineEnded && !m_aRows.empty() &&
                       (unterminatedAt > 0 ||
                        (m_aRows.back().size() > 1 && m_aRows.back().size() < columns));
  m_dCurrentRow = 1;
  if (m_dTotalRows > 0) m_aFieldNames = m_aRows.front();
  m_bAppend = m_dTotalColumns != 0;
  return true;
}

bool CSpreadSheet::ReadRow(std::vector<std::string>& values, int row) {
  if (row > m_dTotalRows) {
    m_sLastError = "Desired row is greater than total number of rows in spreadsheet\n";
    return false;
  }
  if (row != 0) m_dCurrentRow = row;
  if (m_dCurrentRow < 1 || m_dCurrentRow > m_dTotalRows) return false;
  values = m_aRows[static_cast<size_t>(m_dCurrentRow - 1)];
  ++m_dCurrentRow;
  return true;
}

bool CSpreadSheet::Commit() {
  if (m_bExcel) {
    m_sLastError = "Error writing file\n";
    return false;
  }
  std::string text;
  for (const std::string& line : m_aLines) text += line + "\r\n";
  CPlainFile out;
  if (!out.Open(LocalPath(m_sFile), FileOpenMode::CreateEmpty) || !out.Write(text) ||
      !out.Close()) {
    m_sLastError = "Error writing file\n";
    return false;
  }
  return true;
}

std::vector<std::string> CSpreadSheet::SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = bytes.size();
    size_t stop = end;
    if (!last && stop > start && bytes[stop - 1] == '\r') --stop;
    lines.push_back(bytes.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

std::string CSpreadSheet::DecodeText(const std::string& bytes, std::string* notText) {
  if (notText != nullptr) notText->clear();
  auto refused = [&](const std::string& why) {
    if (notText != nullptr) *notText = why;
    return std::string();
  };
  // Spreadsheet programs save "Unicode text" as UTF-16, with its mark or, from some
  // exporters, without: then the first character, a letter, digit or quote of the
  // heading, has its zero byte beside it. A half character at the end is a cut file's,
  // which its last line shows.
  bool bigEndian = false;
  size_t start = 0;
  bool utf16 = pv::HasUtf16Mark(bytes, &bigEndian);
  if (utf16) {
    start = 2;
  } else if (bytes.size() >= 2 && (bytes[0] == '\0') != (bytes[1] == '\0')) {
    utf16 = true;
    bigEndian = bytes[0] == '\0';
  }
  if (utf16) {
    std::string text;
    if (!pv::Utf16ToUtf8(bytes.substr(start, (bytes.size() - start) / 2 * 2), bigEndian, &text))
      return refused(std::string("it reads as UTF-16") + (bigEndian ? "BE" : "LE") +
                     " but holds a character that is no text");
    if (text.find('\0') != std::string::npos)
      return refused(std::string("it reads as UTF-16") + (bigEndian ? "BE" : "LE") +
                     " but holds zero characters, as no text does");
    return text;
  }
  if (bytes.find('\0') != std::string::npos)
    return refused("it holds zero bytes, as no text file does");
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    const std::string rest = bytes.substr(3);
    return pv::Utf8OrCp1252(rest);
  }
  return pv::Utf8OrCp1252(bytes);
}

std::vector<std::vector<std::string>> CSpreadSheet::ParseDelimited(const std::string& text,
                                                                   const std::string& separator,
                                                                   int* unterminatedAt) {
  const std::string sep = separator.empty() ? std::string(",") : separator;
  std::vector<std::vector<std::string>> rows;
  if (unterminatedAt != nullptr) *unterminatedAt = 0;
  const size_t n = text.size();
  size_t i = 0;
  int line = 1;
  while (i < n) {
    std::vector<std::string> fields;
    std::string field;
    bool endOfRecord = false;
    while (!endOfRecord) {
      field.clear();
      size_t quotedLength = 0;
      if (i < n && text[i] == '"') {
        // A quoted field: doubled quotes stand for one, anything else up to the closing
        // quote is the value, line breaks included.
        const int opened = line;
        ++i;
        bool closed = false;
        while (i < n) {
          const char c = text[i];
          if (c == '"') {
            if (i + 1 < n && text[i + 1] == '"') {
              field.push_back('"');
              i += 2;
              continue;
            }
            ++i;
            closed = true;
            break;
          }
          if (c == '\n') {
            ++line;
            if (!field.empty() && field.back() == '\r') field.pop_back();
          }
          field.push_back(c);
          ++i;
        }
        if (!closed && unterminatedAt != nullptr && *unterminatedAt == 0) *unterminatedAt = opened;
        quotedLength = field.size();
      }
      // Unquoted text, or what follows a closing quote, up to the separator or line end.
      while (i < n && text[i] != '\n' && text.compare(i, sep.size(), sep) != 0) {
        field.push_back(text[i]);
        ++i;
      }
      if (i < n && text[i] != '\n') {
        i += sep.size();
        fields.push_back(field);
        continue;
      }
      // The CR of a CR LF line end; one inside the quotes is the value's own.
      if (field.size() > quotedLength && field.back() == '\r') field.pop_back();
      fields.push_back(field);
      if (i < n) {
        ++i;
        ++line;
      }
      endOfRecord = true;
    }
    rows.push_back(std::move(fields));
  }
  return rows;
}

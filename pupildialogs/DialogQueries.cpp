/*
 * Runs SQL text on the session of the document's CurrentDay table object and hands results back as
 * rows of strings. QueryCount is built on QueryRows, while Execute takes statements that return no
 * rows. The string helpers serve the callers that build those statements and tidy list entries.
 */
#include "pupildialogs/DialogQueries.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"

namespace pupildialogs {

// For example, O'Brien becomes 'O''Brien'.
std::string SqlLiteral(const std::string& value) {
  return "'" + ReplaceAll(value, "'", "''") + "'";
}

// The result is emptied first, so a caller that ignores a false return sees no rows rather than
// old ones.
bool QueryRows(CParvistoPDoc& doc, const std::string& sql, Rows* rows) {
  rows->clear();
  OdbcSession* session = doc.GetCurrentDayTable().m_pSession;
  if (session == nullptr) return false;
  OdbcQuery query;
  if (FAILED(query.Open(*session, sql))) return false;
  for (HRESULT hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext()) {
    std::vector<std::string> row;
    for (size_t c = 0; c < query.ColumnCount(); ++c) row.push_back(query.GetText(c));
    rows->push_back(std::move(row));
  }
  return true;
}

// An empty first column counts as 0, not as the fallback, because atoll finds no digits in it.
long long QueryCount(CParvistoPDoc& doc, const std::string& sql, long long fallback) {
  Rows rows;
  if (!QueryRows(doc, sql, &rows) || rows.empty() || rows[0].empty()) return fallback;
  return std::atoll(rows[0][0].c_str());
}

HRESULT Execute(CParvistoPDoc& doc, const std::string& sql) {
  return doc.GetCurrentDayTable().ExecuteSQL(sql);
}

std::string TrimLeft(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && Upper(text.substr(0, prefix.size())) == Upper(prefix);
}

std::string Upper(std::string text) {
  // toupper is undefined for negative values, hence the unsigned char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  // The search resumes behind the inserted text; otherwise doubling an apostrophe would keep
  // finding its own output.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace pupildialogs

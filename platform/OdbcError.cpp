/*
 * Sorts ODBC failures by their diagnostics in two independent ways: into an HRESULT for callers
 * that test results, and into the reason a write did not reach the database. ReadOdbcDiagnostics
 * gathers state and text from a handle, and the other two functions take those strings and keep
 * nothing between calls. Both test in a fixed order and the first match decides.
 */
#include "platform/OdbcError.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>

namespace {

// Only the haystack is lowered, so a needle must be given in lower case or it never matches.
bool Contains(const std::string& haystack, const char* needle) {
  std::string lower(haystack);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return lower.find(needle) != std::string::npos;
}

}  // namespace

HRESULT MapOdbcError(const std::string& sqlState, const std::string& message) {
  if (sqlState == "42S02" || sqlState == "S0002" || Contains(message, "no such table"))
    return DB_E_NOTABLE;
  if (sqlState == "42S22" || sqlState == "S0022" || Contains(message, "no such column"))
    return DB_E_PARAMNOTOPTIONAL;
  // State class "08" covers the connection errors, so "08001" matches on its first two characters.
  // An empty state simply fails the comparison. A locked database also ends here as E_FAIL, while
  // ClassifyWriteProblem reports the same text as kInUse.
  if (sqlState == "IM002" || sqlState.compare(0, 2, "08") == 0 ||
      Contains(message, "unable to open") || Contains(message, "database is locked") ||
      Contains(message, "data source name not found"))
    return E_FAIL;
  if (sqlState == "23000" || Contains(message, "constraint failed")) return DB_E_INTEGRITYVIOLATION;
  return DB_E_ERRORSINCOMMAND;
}

OdbcWriteProblem ClassifyWriteProblem(const std::string& sqlState, const std::string& message) {
  // SQLite's texts, then the Access driver's.
  if (Contains(message, "readonly database") || Contains(message, "read-only") ||
      Contains(message, "updateable query"))
    return OdbcWriteProblem::kReadOnly;
  if (Contains(message, "database is locked") || Contains(message, "database table is locked") ||
      Contains(message, "currently locked") || Contains(message, "could not lock file") ||
      Contains(message, "file already in use") || sqlState == "HYT00")
    return OdbcWriteProblem::kInUse;
  if (Contains(message, "database or disk is full") || Contains(message, "disk full") ||
      Contains(message, "no space left"))
    return OdbcWriteProblem::kFull;
  // A transaction that is gone when it is ended was ended by the database after such a
  // failure. A file the database cannot open beside its own (the journal of a change, in
  // a folder that no longer takes new files) is a failed write as well.
  if (Contains(message, "disk i/o error") || Contains(message, "no transaction is active") ||
      Contains(message, "unable to open database file"))
    return OdbcWriteProblem::kWriteFailed;
  return OdbcWriteProblem::kNone;
}

// A null handle gives an empty result.
OdbcDiagnostic ReadOdbcDiagnostics(short handleType, void* handle) {
  OdbcDiagnostic result;
  if (handle == nullptr) return result;
  // Records are numbered from 1, and the loop ends at the first number that yields none. Two
  // records read as "[HY000] first; [01000] second", with "HY000" as the state.
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLCHAR text[1024] = {0};
    SQLSMALLINT textLength = 0;
    SQLRETURN rc =
        SQLGetDiagRec(handleType, handle, record, state, &native, text, sizeof text, &textLength);
    // A text longer than the buffer comes back cut, with SQL_SUCCESS_WITH_INFO, and is still used.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    if (record == 1) result.sqlState = reinterpret_cast<const char*>(state);
    if (!result.message.empty()) result.message += "; ";
    result.message += "[";
    result.message += reinterpret_cast<const char*>(state);
    result.message += "] ";
    result.message += reinterpret_cast<const char*>(text);
  }
  return result;
}

// Turns driver diagnostics into the HRESULTs that the table objects' callers test.
#pragma once

#include <string>

#include "platform/HResult.h"

struct OdbcDiagnostic {
  std::string sqlState;
  std::string message;
};

// A failed statement: missing table -> DB_E_NOTABLE, missing column ->
// DB_E_PARAMNOTOPTIONAL, constraint -> DB_E_INTEGRITYVIOLATION, a data source that
// cannot be reached -> E_FAIL, anything else -> DB_E_ERRORSINCOMMAND. The SQLite driver
// reports most faults with a general state, so its message text decides there.
HRESULT MapOdbcError(const std::string& sqlState, const std::string& message);

// Why a statement could not change the database, when the database file itself is the
// cause: it can only be read (file or folder without write permission, read-only
// attribute, read-only share), another connection holds it (another workstation in
// the middle of a change) longer than the data source waits, the disk that holds it is
// full, or the disk (or the share) failed to write it.
enum class OdbcWriteProblem { kNone, kReadOnly, kInUse, kFull, kWriteFailed };
OdbcWriteProblem ClassifyWriteProblem(const std::string& sqlState, const std::string& message);

// Reads every diagnostic record of an ODBC handle into one text, "[state] message" per
// record joined by "; ", and returns the first record's state.
OdbcDiagnostic ReadOdbcDiagnostics(short handleType, void* handle);

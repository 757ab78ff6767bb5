// Statements of the call-status changes on the CurrentDay table object's session: values
// bound, the object's kept result set, and the statement rendered with its values for the
// log.
#pragma once

#include <string>
#include <vector>

#include "platform/HResult.h"
#include "platform/OdbcParam.h"

class CCurrentDayTable;

namespace calllist {

// Runs the statement and keeps its result in the table object (E_FAIL without a session).
HRESULT RunCurrentDayStatement(CCurrentDayTable& table, const std::string& sql,
                               const std::vector<OdbcParam>& params);
// The first number of a query with one numeric column, or `fallback` when the query fails
// or gives no row.
long long QueryNumber(CCurrentDayTable& table, const std::string& sql,
                      const std::vector<OdbcParam>& params, long long fallback = 0);
// The statement with each ? replaced by its value (texts in quotes), for the log only.
std::string StatementForLog(const std::string& sql, const std::vector<OdbcParam>& params);

}  // namespace calllist

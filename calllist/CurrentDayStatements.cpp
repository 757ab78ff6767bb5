#include "calllist/CurrentDayStatements.h"

#include "core/CurrentDayTable.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"

namespace calllist {

HRESULT RunCurrentDayStatement(CCurrentDayTable& table, const std::string& sql,
                               const std::vector<OdbcParam>& params) {
  if (table.m_pSession == nullptr || !table.m_pSession->IsOpen()) {
    table.m_hr = E_FAIL;
    return table.m_hr;
  }
  table.m_hr = table.m_pSession->ExecuteSQL(sql, params);
  // The callers count any result but 0 as a failure; a statement that matched no row
  // still succeeded.
  if (SUCCEEDED(table.m_hr)) table.m_hr = S_OK;
  return table.m_hr;
}

long long QueryNumber(CCurrentDayTable& table, const std::string& sql,
                      const std::vector<OdbcParam>& params, long long fallback) {
  if (table.m_pSession == nullptr || !table.m_pSession->IsOpen()) return fallback;
  OdbcQuery query;
  if (FAILED(query.Open(*table.m_pSession, sql, params))) return fallback;
  if (query.MoveFirst() != S_OK || query.IsNull(0)) return fallback;
  return std::atoll(query.GetText(0).c_str());
}

std::string StatementForLog(const std::string& sql, const std::vector<OdbcParam>& params) {
  std::string out;
  size_t next = 0;
  for (char c : sql) {
    if (c != '?' || next >= params.size()) {
      out += c;
      continue;
    }
    const OdbcParam& p = params[next++];
    switch (p.kind) {
      case OdbcParam::Kind::Null: out += "NULL"; break;
      case OdbcParam::Kind::Integer: out += std::to_string(p.integer); break;
      case OdbcParam::Kind::Real: out += std::to_string(p.real); break;
      case OdbcParam::Kind::Text: out += "'" + p.text + "'"; break;
    }
  }
  return out;
}

}  // namespace calllist

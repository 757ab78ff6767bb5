/*
 * Runs a statement with its values bound as text parameters, and builds the readable form with
 * quoted values just for the log line of a failed RunStatement.
 */
#include "mis/QuotedSql.h"

#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"

namespace mis {

std::string QuotedSql::Text() const {
  std::string text;
  text.reserve(m_strShape.size() + 16 * m_Values.size());
  size_t value = 0;
  for (char c : m_strShape) {
    // Values fill the markers from left to right, and a "?" met after the last value is copied as
    // it stands: shape "a=? AND b=?" with the one value x reads a='x' AND b=?.
    if (c == '?' && value < m_Values.size()) {
      text += '\'';
      text += m_Values[value++];
      text += '\'';
    } else {
      text += c;
    }
  }
  return text;
}

std::vector<OdbcParam> QuotedSql::Params() const {
  std::vector<OdbcParam> params;
  params.reserve(m_Values.size());
  for (const std::string& v : m_Values) params.push_back(OdbcParam::Text(v));
  return params;
}

bool RunStatement(CParvistoPDoc* doc, const QuotedSql& sql, const std::string& failureText) {
  OdbcSession* session = doc->GetLocalSession();
  if (session != nullptr && SUCCEEDED(session->ExecuteSQL(sql.Shape(), sql.Params()))) return true;
  doc->WriteLog(failureText + sql.Text());
  return false;
}

int QueryCount(CParvistoPDoc* doc, const QuotedSql& sql) {
  OdbcSession* session = doc->GetLocalSession();
  if (session == nullptr) return 0;
  OdbcQuery query;
  // Unlike RunStatement, a failure here leaves no log line.
  if (FAILED(query.Open(*session, sql.Shape(), sql.Params())) || query.MoveFirst() != S_OK)
    return 0;
  return query.GetInt(0);
}

}  // namespace mis

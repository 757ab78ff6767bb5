// A statement of the readers whose outside values stand in quotes. It runs with a marker
// per value and the values bound, so that all the statements of one kind share one text,
// prepared once for the whole import; the log shows it with each value written into its
// quotes, as the statement reads.
#pragma once

#include <string>
#include <vector>

#include "platform/OdbcParam.h"

class CParvistoPDoc;

namespace mis {

class QuotedSql {
 public:
  // `shape`: the statement with a "?" wherever a quoted value stands, one per value.
  QuotedSql(std::string shape, std::vector<std::string> values)
      : m_strShape(std::move(shape)), m_Values(std::move(values)) {}

  const std::string& Shape() const { return m_strShape; }
  // The statement with the values in their quotes, for the log.
  std::string Text() const;
  std::vector<OdbcParam> Params() const;

 private:
  std::string m_strShape;
  std::vector<std::string> m_Values;
};

// Runs it on the local database: true when it succeeded; a failure is logged as
// `failureText` followed by the statement's text.
bool RunStatement(CParvistoPDoc* doc, const QuotedSql& sql, const std::string& failureText);

// The first column of the first row as a number; 0 when there is none or the query fails.
int QueryCount(CParvistoPDoc* doc, const QuotedSql& sql);

}  // namespace mis

// One statement handle on a session: runs a text with bound parameters and reads the
// columns of its rows as text.
#pragma once

#include <string>
#include <vector>

#include "platform/HResult.h"
#include "platform/OdbcParam.h"

class OdbcSession;

struct OdbcColumnInfo {
  std::string name;
  short sqlType = 0;  // SQL_INTEGER, SQL_VARCHAR, SQL_TYPE_TIMESTAMP, ...
  size_t size = 0;    // declared width (characters) or precision
  bool nullable = true;
};

class OdbcStatement {
 public:
  explicit OdbcStatement(OdbcSession& session);
  ~OdbcStatement();
  OdbcStatement(const OdbcStatement&) = delete;
  OdbcStatement& operator=(const OdbcStatement&) = delete;

  // The text goes through the session's observer and dialect rewrite first.
  HRESULT Execute(const std::string& sql, const std::vector<OdbcParam>& params = {});
  const std::vector<OdbcColumnInfo>& Columns() const { return columns_; }
  bool HasResultSet() const { return !columns_.empty(); }

  // S_OK for a row, DB_S_ENDOFROWSET after the last, a failure HRESULT otherwise.
  HRESULT Fetch();
  // Column of the current row (0-based) as text; false when the driver refused it.
  bool GetValue(size_t column, std::string* text, bool* isNull);
  void Close();

 private:
  OdbcSession& session_;
  void* stmt_ = nullptr;
  std::vector<OdbcColumnInfo> columns_;
};

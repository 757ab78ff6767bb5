// One statement handle on a session: runs a text with bound parameters and reads the
// columns of its rows as text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/HResult.h"
#include "platform/OdbcColumnInfo.h"
#include "platform/OdbcParam.h"
#include "platform/OdbcStatementCache.h"

class OdbcSession;

// Statements with parameters that read or change rows run on a handle the session keeps
// prepared for their text; the parameters' buffers stay bound to it from run to run.
class OdbcStatement {
 public:
  explicit OdbcStatement(OdbcSession& session);
  ~OdbcStatement();
  OdbcStatement(const OdbcStatement&) = delete;
  OdbcStatement& operator=(const OdbcStatement&) = delete;

  // The text goes through the session's observer and dialect rewrite first.
  // With `keepPrepared` a text without parameters is kept prepared too: one the program
  // runs unchanged again and again (its values in the text would fill the cache).
  HRESULT Execute(const std::string& sql, const std::vector<OdbcParam>& params = {},
                  bool keepPrepared = false);
  const std::vector<OdbcColumnInfo>& Columns() const { return columns_; }
  bool HasResultSet() const { return !columns_.empty(); }

  // S_OK for a row, DB_S_ENDOFROWSET after the last, a failure HRESULT otherwise.
  HRESULT Fetch();
  // Column of the current row (0-based) as text; false when the driver refused it.
  bool GetValue(size_t column, std::string* text, bool* isNull);
  // The same without a copy where the value fits its bound buffer: `text` views the
  // buffer until the next Fetch; a longer value is read into `spill` and viewed there.
  bool GetView(size_t column, std::string_view* text, bool* isNull, std::string* spill);
  void Close();

 private:
  HRESULT Fail(short handleType, void* handle);
  void DescribeColumns();
  void BindColumns();
  bool ReadInPieces(size_t column, std::string* text, bool* isNull);

  OdbcSession& session_;
  void* stmt_ = nullptr;
  OdbcStatementCache::Entry* cached_ = nullptr;
  bool keep_ = true;
  std::vector<OdbcColumnInfo> columns_;
  // Where the driver allows, each row arrives in these buffers in one call; a value
  // longer than its buffer is then read whole on its own.
  bool bindTried_ = false;
  std::vector<char> buffer_;
  std::vector<size_t> bufferAt_;
  std::vector<long> indicators_;
};

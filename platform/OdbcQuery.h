// A one-off query with a dynamic row: opened with a statement of the caller's own,
// stepped row by row, each column read as text (NULL flagged) or converted on request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HResult.h"
#include "platform/OdbcParam.h"
#include "platform/OdbcStatement.h"

class OdbcSession;

class OdbcQuery {
 public:
  OdbcQuery();
  ~OdbcQuery();
  OdbcQuery(const OdbcQuery&) = delete;
  OdbcQuery& operator=(const OdbcQuery&) = delete;

  // Runs the statement; no row is fetched yet. A statement that gives no result set is
  // E_FAIL, as a command that yields no rowset.
  HRESULT Open(OdbcSession& session, const std::string& sql,
               const std::vector<OdbcParam>& params = {});
  // The same for a fixed text without parameters that the program runs again and again:
  // its statement is kept prepared on the session, as one with parameters is.
  HRESULT OpenKept(OdbcSession& session, const std::string& sql);
  // S_OK with a current row, DB_S_ENDOFROWSET when there is none, or a failure.
  // MoveFirst after MoveNext runs the statement again.
  HRESULT MoveFirst();
  HRESULT MoveNext();
  bool IsEOF() const { return eof_; }
  void Close();

  size_t ColumnCount() const { return statement_ ? statement_->Columns().size() : 0; }
  const std::vector<OdbcColumnInfo>& Columns() const;
  // Ordinal of a column by name (case-insensitive), or -1.
  int ColumnIndex(const std::string& name) const;

  // Current row values (0-based ordinal). A NULL reads as "" and 0.
  bool IsNull(size_t column) const;
  const std::string& GetText(size_t column) const;
  int32_t GetInt(size_t column) const;
  double GetDouble(size_t column) const;
  const std::vector<std::string>& Values() const { return values_; }
  const std::vector<bool>& Nulls() const { return nulls_; }

  // For a reader that copies each row elsewhere at once (a table object's rowset): the
  // rows are then read without a string of their own for each value. Views gives the
  // current row's values, valid until the next move; Values, GetText and the numbers
  // read nothing then. Set before the first move.
  void ReadInPlace() { inPlace_ = true; }
  const std::vector<std::string_view>& Views() const { return views_; }

 private:
  HRESULT ReadRow();
  HRESULT Open(OdbcSession& session, const std::string& sql, const std::vector<OdbcParam>& params,
               bool keepPrepared);

  OdbcSession* session_ = nullptr;
  std::unique_ptr<OdbcStatement> statement_;
  std::string sql_;
  std::vector<OdbcParam> params_;
  std::vector<std::string> values_;
  std::vector<bool> nulls_;
  std::vector<std::string_view> views_;
  bool inPlace_ = false;
  long position_ = -1;
  bool keepPrepared_ = false;
  bool eof_ = true;
};

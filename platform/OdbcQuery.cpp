/*
 * Runs one statement and steps forward through its rows, holding only the current one. Open keeps
 * its own copy of the text and parameters, because going back to the first row means executing
 * them again. Both moves end in ReadRow, which fills either values_ or views_ along with the NULL
 * flags, and the getters read from those. A null statement_ means that nothing is open, and
 * position_ is -1 until the first fetch.
 */
#include "platform/OdbcQuery.h"

#include <strings.h>

#include <cstdlib>

#include "platform/OdbcSession.h"

namespace {
// Returned by reference when there is no statement or no such column, so they must outlive every
// query.
const std::vector<OdbcColumnInfo> kNoColumns;
const std::string kEmpty;
}  // namespace

OdbcQuery::OdbcQuery() = default;

OdbcQuery::~OdbcQuery() { Close(); }

// inPlace_ is left as it is, so ReadInPlace may be called before Open, which closes first.
void OdbcQuery::Close() {
  statement_.reset();
  values_.clear();
  nulls_.clear();
  views_.clear();
  position_ = -1;
  eof_ = true;
}

HRESULT OdbcQuery::OpenKept(OdbcSession& session, const std::string& sql) {
  return Open(session, sql, {}, true);
}

HRESULT OdbcQuery::Open(OdbcSession& session, const std::string& sql,
                        const std::vector<OdbcParam>& params) {
  return Open(session, sql, params, false);
}

HRESULT OdbcQuery::Open(OdbcSession& session, const std::string& sql,
                        const std::vector<OdbcParam>& params, bool keepPrepared) {
  Close();
  keepPrepared_ = keepPrepared;
  session_ = &session;
  sql_ = sql;
  params_ = params;
  if (!session.IsOpen()) return E_FAIL;
  statement_ = std::make_unique<OdbcStatement>(session);
  HRESULT hr = statement_->Execute(sql, params, keepPrepared_);
  if (FAILED(hr)) {
    statement_.reset();
    return hr;
  }
  // The statement has already been executed here; only its handle is given up.
  if (!statement_->HasResultSet()) {
    statement_.reset();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT OdbcQuery::MoveFirst() {
  if (!statement_) return E_UNEXPECTED;
  // Rows are only fetched forward. After MoveFirst and one MoveNext position_ is 1, so the
  // statement runs again and ReadRow brings -1 back to 0.
  if (position_ > 0) {
    HRESULT hr = statement_->Execute(sql_, params_, keepPrepared_);
    if (FAILED(hr)) return hr;
    position_ = -1;
  }
  // Still on the first fetch: its row, or the empty result, is answered without running anything.
  if (position_ == 0) return eof_ ? DB_S_ENDOFROWSET : S_OK;
  return ReadRow();
}

HRESULT OdbcQuery::MoveNext() {
  if (!statement_) return E_UNEXPECTED;
  // eof_ is also true before the first fetch, so position_ must be tested too; that lets MoveNext
  // read the first row of a fresh query.
  if (position_ >= 0 && eof_) return DB_S_ENDOFROWSET;
  return ReadRow();
}

HRESULT OdbcQuery::ReadRow() {
  HRESULT hr = statement_->Fetch();
  ++position_;
  const size_t count = statement_->Columns().size();
  nulls_.assign(count, true);
  // The end of the rows is a success code, which FAILED would let through as a row.
  if (hr != S_OK) {
    values_.assign(count, std::string());
    views_.assign(count, std::string_view());
    eof_ = true;
    return hr;
  }
  if (inPlace_) {
    // values_ holds only the values longer than their buffers.
    values_.resize(count);
    views_.resize(count);
    eof_ = false;
    for (size_t c = 0; c < count; ++c) {
      bool isNull = false;
      if (!statement_->GetView(c, &views_[c], &isNull, &values_[c])) {
        // Columns already read are dropped as well, so a failed row never shows half its values.
        views_.assign(count, std::string_view());
        nulls_.assign(count, true);
        eof_ = true;
        return E_FAIL;
      }
      nulls_[c] = isNull;
    }
    return S_OK;
  }
  // Every value is written below: the row's strings keep their room from the last row.
  values_.resize(count);
  eof_ = false;
  for (size_t c = 0; c < count; ++c) {
    bool isNull = false;
    if (!statement_->GetValue(c, &values_[c], &isNull)) {
      values_.assign(count, std::string());
      nulls_.assign(count, true);
      eof_ = true;
      return E_FAIL;
    }
    nulls_[c] = isNull;
  }
  return S_OK;
}

const std::vector<OdbcColumnInfo>& OdbcQuery::Columns() const {
  return statement_ ? statement_->Columns() : kNoColumns;
}

// The first of several columns with the same name wins.
int OdbcQuery::ColumnIndex(const std::string& name) const {
  const auto& cols = Columns();
  for (size_t i = 0; i < cols.size(); ++i)
    if (strcasecmp(cols[i].name.c_str(), name.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

// A column outside the row counts as NULL, which also keeps GetInt and GetDouble from indexing
// past values_.
bool OdbcQuery::IsNull(size_t column) const { return column >= nulls_.size() || nulls_[column]; }

const std::string& OdbcQuery::GetText(size_t column) const {
  return column < values_.size() ? values_[column] : kEmpty;
}

int32_t OdbcQuery::GetInt(size_t column) const {
  if (IsNull(column)) return 0;
  // Conversion stops at the first character that is no digit: "12.7" gives 12, and "abc" gives 0.
  return static_cast<int32_t>(std::strtoll(values_[column].c_str(), nullptr, 10));
}

double OdbcQuery::GetDouble(size_t column) const {
  if (IsNull(column)) return 0;
  return std::strtod(values_[column].c_str(), nullptr);
}

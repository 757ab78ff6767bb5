#include "platform/OdbcStatement.h"

#include <sql.h>
#include <sqlext.h>
#include <strings.h>

#include <cctype>
#include <cstring>

#include "platform/OdbcBoundParams.h"
#include "platform/OdbcSession.h"

namespace {

bool Ok(SQLRETURN rc) {
  return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA;
}

// The SQLite 3 driver keeps only a query prepared: a change (INSERT, UPDATE, DELETE) it
// parses again on every run, which costs more than the change itself. Led by a common
// table expression, the same change counts as a query there and is parsed once; it
// changes the same rows and fails with the same errors. Other drivers, and any other
// text, get the text as it is.
std::string KeptPreparedForm(const OdbcSession& session, const std::string& text) {
  if (session.IsAccess() || session.DriverName().find("sqlite3odbc") == std::string::npos)
    return text;
  size_t i = text.find_first_not_of(" \t\r\n");
  if (i == std::string::npos) return text;
  for (const char* word : {"INSERT", "UPDATE", "DELETE", "REPLACE"}) {
    const size_t n = std::strlen(word);
    if (text.size() - i > n && strncasecmp(text.c_str() + i, word, n) == 0 &&
        !std::isalnum(static_cast<unsigned char>(text[i + n])) && text[i + n] != '_')
      return "WITH pv_kept_change AS (SELECT 1) " + text;
  }
  return text;
}

}  // namespace

OdbcStatement::OdbcStatement(OdbcSession& session) : session_(session) {}

OdbcStatement::~OdbcStatement() { Close(); }

void OdbcStatement::Close() {
  if (stmt_ != nullptr) {
    if (cached_ != nullptr) {
      // Closing the cursor makes the SQLite driver prepare the text again on the next
      // run; stepping past the last result ends it as well and keeps the prepared text.
      SQLHSTMT stmt = static_cast<SQLHSTMT>(stmt_);
      if (keep_ && !columns_.empty() && SQLMoreResults(stmt) != SQL_NO_DATA)
        SQLFreeStmt(stmt, SQL_CLOSE);
      if (keep_ && !bufferAt_.empty()) SQLFreeStmt(stmt, SQL_UNBIND);
      session_.Statements().Release(cached_, keep_);
    } else {
      SQLFreeHandle(SQL_HANDLE_STMT, static_cast<SQLHSTMT>(stmt_));
    }
    stmt_ = nullptr;
  }
  cached_ = nullptr;
  keep_ = true;
  columns_.clear();
  bindTried_ = false;
  bufferAt_.clear();
}

HRESULT OdbcStatement::Fail(short handleType, void* handle) {
  keep_ = false;  // a handle in an unknown state is not run again
  const HRESULT hr = session_.RecordError(handleType, handle);
  session_.CheckTransactionAfterFailure();
  return hr;
}

HRESULT OdbcStatement::Execute(const std::string& sql, const std::vector<OdbcParam>& params,
                               bool keepPrepared) {
  Close();
  if (!session_.IsOpen()) return E_FAIL;
  if (session_.TransactionLost()) return session_.RefuseStatement();
  session_.ClearError();
  OdbcStatementCache& cache = session_.Statements();
  const bool reusable = !params.empty() || keepPrepared;
  cached_ = reusable ? cache.Checkout(sql) : nullptr;
  std::string text;
  if (cached_ != nullptr) {
    session_.ObserveStatement(sql);
    stmt_ = cached_->stmt;
  } else {
    text = session_.PrepareText(sql);
    if (text.empty()) return S_OK;  // the rewrite turned it into nothing to do
    const bool rowStatement = OdbcStatementCache::IsRowStatement(text);
    // Anything else but a transaction's begin or end may change the tables that the
    // kept statements were prepared on.
    if (!rowStatement && !OdbcStatementCache::IsTransactionStatement(text)) cache.Clear();
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(session_.Handle()), &stmt)))
      return session_.RecordError(SQL_HANDLE_DBC, session_.Handle());
    stmt_ = stmt;
    if (params.empty() && !(reusable && rowStatement)) {
      SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
      if (!Ok(rc)) return Fail(SQL_HANDLE_STMT, stmt_);
      DescribeColumns();
      return S_OK;
    }
    if (reusable && rowStatement) text = KeptPreparedForm(session_, text);
    SQLRETURN rc = SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    if (!Ok(rc)) return Fail(SQL_HANDLE_STMT, stmt_);
    if (reusable && rowStatement) cached_ = cache.Add(sql, text, stmt_);
  }

  // The buffers must live until SQLExecute has read them: a kept handle keeps its own,
  // bound once; a handle for this run alone binds them afresh.
  OdbcBoundParams thisRunOnly;
  OdbcBoundParams& bound = cached_ != nullptr ? cached_->params : thisRunOnly;
  if (!bound.Put(stmt_, params)) return Fail(SQL_HANDLE_STMT, stmt_);
  if (!Ok(SQLExecute(static_cast<SQLHSTMT>(stmt_)))) return Fail(SQL_HANDLE_STMT, stmt_);
  if (cached_ != nullptr && cached_->described) {
    columns_ = cached_->columns;
  } else {
    DescribeColumns();
    if (cached_ != nullptr) {
      cached_->columns = columns_;
      cached_->described = true;
    }
  }
  return S_OK;
}

void OdbcStatement::DescribeColumns() {
  SQLHSTMT stmt = static_cast<SQLHSTMT>(stmt_);
  SQLSMALLINT count = 0;
  if (!Ok(SQLNumResultCols(stmt, &count))) count = 0;
  for (SQLSMALLINT c = 1; c <= count; ++c) {
    SQLCHAR name[256] = {0};
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLDescribeCol(stmt, static_cast<SQLUSMALLINT>(c), name, sizeof name, &nameLength, &type, &size,
                   &digits, &nullable);
    OdbcColumnInfo info;
    info.name = reinterpret_cast<const char*>(name);
    info.sqlType = type;
    info.size = static_cast<size_t>(size);
    info.nullable = nullable != SQL_NO_NULLS;
    columns_.push_back(info);
  }
}

HRESULT OdbcStatement::Fetch() {
  if (stmt_ == nullptr || columns_.empty()) return DB_S_ENDOFROWSET;
  if (!bindTried_) BindColumns();
  SQLRETURN rc = SQLFetch(static_cast<SQLHSTMT>(stmt_));
  if (rc == SQL_NO_DATA) return DB_S_ENDOFROWSET;
  if (!Ok(rc)) return Fail(SQL_HANDLE_STMT, stmt_);
  return S_OK;
}

void OdbcStatement::BindColumns() {
  static_assert(sizeof(long) == sizeof(SQLLEN), "indicators are SQLLEN");
  bindTried_ = true;
  if (!session_.CanBindColumns()) return;
  // Numbers and dates fit in a short buffer; most texts of the program fit in 256 bytes.
  const size_t kShort = 40, kText = 256;
  std::vector<size_t> at(columns_.size() + 1, 0);
  for (size_t c = 0; c < columns_.size(); ++c) {
    const bool text = columns_[c].sqlType == SQL_CHAR || columns_[c].sqlType == SQL_VARCHAR ||
                      columns_[c].sqlType == SQL_LONGVARCHAR || columns_[c].sqlType == SQL_WCHAR ||
                      columns_[c].sqlType == SQL_WVARCHAR ||
                      columns_[c].sqlType == SQL_WLONGVARCHAR || columns_[c].sqlType == 0;
    at[c + 1] = at[c] + (text ? kText : kShort);
  }
  buffer_.resize(at.back());
  indicators_.assign(columns_.size(), 0);
  SQLHSTMT stmt = static_cast<SQLHSTMT>(stmt_);
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (!Ok(SQLBindCol(stmt, static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR, &buffer_[at[c]],
                       static_cast<SQLLEN>(at[c + 1] - at[c]),
                       reinterpret_cast<SQLLEN*>(&indicators_[c])))) {
      SQLFreeStmt(stmt, SQL_UNBIND);  // read column by column instead
      return;
    }
  }
  bufferAt_ = std::move(at);
}

bool OdbcStatement::GetValue(size_t column, std::string* text, bool* isNull) {
  if (stmt_ == nullptr || column >= columns_.size()) {
    text->clear();
    *isNull = false;
    return false;
  }
  if (!bufferAt_.empty()) {
    const long indicator = indicators_[column];
    const size_t width = bufferAt_[column + 1] - bufferAt_[column];
    if (indicator == SQL_NULL_DATA) {
      text->clear();
      *isNull = true;
      return true;
    }
    if (indicator >= 0 && static_cast<size_t>(indicator) < width) {
      text->assign(&buffer_[bufferAt_[column]], static_cast<size_t>(indicator));
      *isNull = false;
      return true;
    }
  }
  return ReadInPieces(column, text, isNull);  // cut in its buffer, or nothing bound
}

bool OdbcStatement::GetView(size_t column, std::string_view* text, bool* isNull,
                            std::string* spill) {
  if (stmt_ != nullptr && column < columns_.size() && !bufferAt_.empty()) {
    const long indicator = indicators_[column];
    const size_t width = bufferAt_[column + 1] - bufferAt_[column];
    if (indicator == SQL_NULL_DATA) {
      *text = std::string_view();
      *isNull = true;
      return true;
    }
    if (indicator >= 0 && static_cast<size_t>(indicator) < width) {
      *text = std::string_view(&buffer_[bufferAt_[column]], static_cast<size_t>(indicator));
      *isNull = false;
      return true;
    }
  }
  const bool read = GetValue(column, spill, isNull);
  *text = *spill;
  return read;
}

bool OdbcStatement::ReadInPieces(size_t column, std::string* text, bool* isNull) {
  text->clear();
  *isNull = false;
  SQLHSTMT stmt = static_cast<SQLHSTMT>(stmt_);
  char buf[1024];
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(stmt, static_cast<SQLUSMALLINT>(column + 1), SQL_C_CHAR, buf,
                              sizeof buf, &indicator);
    if (rc == SQL_NO_DATA) return true;
    if (!Ok(rc)) {
      session_.RecordError(SQL_HANDLE_STMT, stmt_);
      return false;
    }
    if (indicator == SQL_NULL_DATA) {
      *isNull = true;
      return true;
    }
    if (rc == SQL_SUCCESS_WITH_INFO &&
        (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buf))) {
      text->append(buf, sizeof buf - 1);  // more to come
      continue;
    }
    text->append(buf, static_cast<size_t>(indicator));
    return true;
  }
}

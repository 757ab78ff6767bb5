// The benchmarks' anchors: one piece of work written once and run two ways, straight on
// the sqlite3 library (what the database can do) and through the same ODBC driver the
// program uses by bare ODBC calls (what the driver lets anyone do), so that a layer's
// figure can be set against each and its own cost be seen apart from the driver's.
//
// Both backends offer the same small surface: Exec for a statement without parameters,
// Prepare for a statement run many times, Bind/Step/Text/Reset on it. A prepared statement
// stays prepared across its runs on both, as it does in the program's layer, so that the
// bare ODBC anchor is what the driver lets anyone do and not a driver reparsing each run.
// Open the connection before the timer starts: the program's is open before its work.
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/InstructionCount.h"
#include "platform/AdoXmlWriter.h"
#include "platform/OdbcColumnInfo.h"

namespace bench {

class SqliteDb {
 public:
  class Stmt {
   public:
    explicit Stmt(sqlite3_stmt* s) : s_(s) {}
    ~Stmt() { sqlite3_finalize(s_); }
    void Bind(int i, const std::string& v) {
      sqlite3_bind_text(s_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void Bind(int i, int v) { sqlite3_bind_int(s_, i, v); }
    // True while a row is there; a statement without rows runs on the first call.
    bool Step() { return sqlite3_step(s_) == SQLITE_ROW; }
    std::string Text(int c) {
      const unsigned char* t = sqlite3_column_text(s_, c);
      return t ? reinterpret_cast<const char*>(t) : "";
    }
    int Int(int c) { return sqlite3_column_int(s_, c); }
    int Columns() { return sqlite3_column_count(s_); }
    bool Null(int c) { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
    // The column as a recordset document describes it.
    AdoXmlColumn Column(int c) {
      AdoXmlColumn column;
      column.name = sqlite3_column_name(s_, c);
      const char* declared = sqlite3_column_decltype(s_, c);
      // A column of an expression has no declared type: its value's type stands for it.
      const int stored = sqlite3_column_type(s_, c);
      const std::string type = declared                   ? declared
                               : stored == SQLITE_INTEGER ? "INTEGER"
                               : stored == SQLITE_FLOAT   ? "REAL"
                                                          : "";
      if (strncasecmp(type.c_str(), "INT", 3) == 0 || strncasecmp(type.c_str(), "BIT", 3) == 0 ||
          strncasecmp(type.c_str(), "LONG", 4) == 0 || strncasecmp(type.c_str(), "SMALL", 5) == 0)
        column.type = AdoXmlColumn::Type::Int;
      else if (strncasecmp(type.c_str(), "REAL", 4) == 0 ||
               strncasecmp(type.c_str(), "DOUBLE", 6) == 0 ||
               strncasecmp(type.c_str(), "FLOAT", 5) == 0)
        column.type = AdoXmlColumn::Type::Float;
      else if (strncasecmp(type.c_str(), "DATE", 4) == 0)
        column.type = AdoXmlColumn::Type::DateTime;
      else if (const size_t open = type.find('('); open != std::string::npos)
        column.maxLength = static_cast<size_t>(std::atoi(type.c_str() + open + 1));
      return column;
    }
    void Reset() {
      sqlite3_reset(s_);
      sqlite3_clear_bindings(s_);
    }

   private:
    sqlite3_stmt* s_;
  };

  static const char* Name() { return "raw SQLite"; }
  // `file` is the database file.
  // The schema is read with the connection, as the program's long-lived connection has
  // read it before any phase, so that no phase's first statement pays for it.
  explicit SqliteDb(const std::string& file) {
    ok_ = sqlite3_open(file.c_str(), &db_) == SQLITE_OK &&
          sqlite3_exec(db_, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
              SQLITE_OK;
  }
  ~SqliteDb() { sqlite3_close(db_); }
  bool Ok() const { return ok_; }
  bool Exec(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  void Begin() { Exec("BEGIN"); }
  void Commit() { Exec("COMMIT"); }
  std::unique_ptr<Stmt> Prepare(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr);
    return std::make_unique<Stmt>(s);
  }

 private:
  sqlite3* db_ = nullptr;
  bool ok_ = false;
};

class BareOdbcDb {
 public:
  class Stmt {
   public:
    Stmt(SQLHDBC dbc, const std::string& sql) {
      SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h_);
      const std::string text = KeptPrepared(sql);
      SQLPrepare(h_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS);
    }
    ~Stmt() { SQLFreeHandle(SQL_HANDLE_STMT, h_); }
    void Bind(int i, const std::string& v) {
      Slot& s = SlotAt(i);
      s.text = v;
      s.length = static_cast<SQLLEN>(s.text.size());
      SQLBindParameter(h_, static_cast<SQLUSMALLINT>(i), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                       s.text.size() + 1, 0, const_cast<char*>(s.text.c_str()),
                       static_cast<SQLLEN>(s.text.size() + 1), &s.length);
    }
    void Bind(int i, int v) {
      Slot& s = SlotAt(i);
      s.number = v;
      s.length = 0;
      SQLBindParameter(h_, static_cast<SQLUSMALLINT>(i), SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER,
                       0, 0, &s.number, 0, nullptr);
    }
    bool Step() {
      if (!executed_) {
        executed_ = true;
        const SQLRETURN rc = SQLExecute(h_);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return false;
        SQLSMALLINT n = 0;
        SQLNumResultCols(h_, &n);
        columns_ = n;
        if (n == 0) return false;
        if (!bindTried_) BindColumns();
      }
      if (columns_ == 0) return false;
      const SQLRETURN rc = SQLFetch(h_);
      return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
    }
    std::string Text(int c) {
      const size_t column = static_cast<size_t>(c);
      if (column + 1 < at_.size()) {
        const SQLLEN indicator = indicators_[column];
        lastNull_ = indicator == SQL_NULL_DATA;
        if (lastNull_) return std::string();
        if (indicator >= 0 && static_cast<size_t>(indicator) < at_[column + 1] - at_[column])
          return std::string(&buffer_[at_[column]], static_cast<size_t>(indicator));
      }
      return TextInPieces(c);  // cut in its buffer, or nothing bound
    }
    int Int(int c) {
      const size_t column = static_cast<size_t>(c);
      if (column + 1 < at_.size()) {
        const SQLLEN indicator = indicators_[column];
        lastNull_ = indicator == SQL_NULL_DATA;
        if (lastNull_ || indicator < 0) return 0;
        return std::atoi(&buffer_[at_[column]]);
      }
      SQLINTEGER v = 0;
      SQLLEN length = 0;
      SQLGetData(h_, static_cast<SQLUSMALLINT>(c + 1), SQL_C_SLONG, &v, 0, &length);
      lastNull_ = length == SQL_NULL_DATA;
      return lastNull_ ? 0 : static_cast<int>(v);
    }
    int Columns() { return columns_; }
    // Whether a column of the row is NULL: from its indicator where it is bound, else
    // whether the column last read was.
    bool Null(int c) const {
      const size_t column = static_cast<size_t>(c);
      return column + 1 < at_.size() ? indicators_[column] == SQL_NULL_DATA : lastNull_;
    }
    AdoXmlColumn Column(int c) {
      SQLCHAR name[256] = {0};
      SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      SQLDescribeCol(h_, static_cast<SQLUSMALLINT>(c + 1), name, sizeof name, &nameLength, &type,
                     &size, &digits, &nullable);
      OdbcColumnInfo info;
      info.name = reinterpret_cast<const char*>(name);
      info.sqlType = type;
      info.size = static_cast<size_t>(size);
      info.nullable = nullable != SQL_NO_NULLS;
      return AdoXmlWriter::ColumnFromOdbc(info);
    }
    // Ends the run and keeps the statement prepared, as the program's layer does: closing
    // the cursor would make the driver prepare the text again on the next run, while
    // stepping past the last result set ends it and keeps it.
    void Reset() {
      if (columns_ > 0 && SQLMoreResults(h_) != SQL_NO_DATA) SQLFreeStmt(h_, SQL_CLOSE);
      executed_ = false;
    }

   private:
    // Every column bound as text once, on the statement's first run, as the program's layer
    // binds them: a short buffer for numbers and dates, 256 bytes for a text; a longer
    // value is read in pieces.
    void BindColumns() {
      bindTried_ = true;
      const size_t kShort = 40, kText = 256;
      std::vector<size_t> at(static_cast<size_t>(columns_) + 1, 0);
      for (int c = 0; c < columns_; ++c) {
        SQLCHAR name[256] = {0};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(h_, static_cast<SQLUSMALLINT>(c + 1), name, sizeof name, &nameLength, &type,
                       &size, &digits, &nullable);
        const bool text = type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_LONGVARCHAR ||
                          type == SQL_WCHAR || type == SQL_WVARCHAR || type == SQL_WLONGVARCHAR ||
                          type == 0;
        at[static_cast<size_t>(c) + 1] = at[static_cast<size_t>(c)] + (text ? kText : kShort);
      }
      buffer_.resize(at.back());
      indicators_.assign(static_cast<size_t>(columns_), 0);
      for (int c = 0; c < columns_; ++c) {
        const size_t column = static_cast<size_t>(c);
        const SQLRETURN rc =
            SQLBindCol(h_, static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR, &buffer_[at[column]],
                       static_cast<SQLLEN>(at[column + 1] - at[column]), &indicators_[column]);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
          SQLFreeStmt(h_, SQL_UNBIND);  // read column by column instead
          return;
        }
      }
      at_ = std::move(at);
    }
    std::string TextInPieces(int c) {
      char buffer[1024];
      SQLLEN length = 0;
      std::string out;
      lastNull_ = false;
      for (;;) {
        const SQLRETURN rc = SQLGetData(h_, static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR, buffer,
                                        sizeof buffer, &length);
        if (length == SQL_NULL_DATA) lastNull_ = true;
        if (rc == SQL_NO_DATA || length == SQL_NULL_DATA) break;
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
        if (rc == SQL_SUCCESS) {
          out.append(buffer, static_cast<size_t>(length));
          break;
        }
        out.append(buffer, sizeof buffer - 1);
      }
      return out;
    }

    // The SQLite driver keeps only a query prepared and parses a change again on every
    // run; led by a common table expression a change counts as a query there. The
    // program's layer sends its changes in this form, so the anchor does too.
    static std::string KeptPrepared(const std::string& sql) {
      const size_t i = sql.find_first_not_of(" \t\r\n");
      if (i == std::string::npos) return sql;
      for (const char* word : {"INSERT", "UPDATE", "DELETE", "REPLACE"}) {
        const size_t n = std::strlen(word);
        if (sql.size() - i > n && strncasecmp(sql.c_str() + i, word, n) == 0 &&
            !std::isalnum(static_cast<unsigned char>(sql[i + n])) && sql[i + n] != '_')
          return "WITH pv_kept_change AS (SELECT 1) " + sql;
      }
      return sql;
    }

    struct Slot {
      std::string text;
      SQLINTEGER number = 0;
      SQLLEN length = 0;
    };
    Slot& SlotAt(int i) {
      while (slots_.size() < static_cast<size_t>(i)) slots_.push_back(std::make_unique<Slot>());
      return *slots_[static_cast<size_t>(i - 1)];
    }
    SQLHSTMT h_ = nullptr;
    bool executed_ = false;
    bool lastNull_ = false;
    int columns_ = 0;
    bool bindTried_ = false;
    std::vector<char> buffer_;
    std::vector<SQLLEN> indicators_;
    std::vector<size_t> at_;  // each bound column's place in buffer_, and the end
    // Stable addresses: the driver reads a bound value at SQLExecute.
    std::vector<std::unique_ptr<Slot>> slots_;
  };

  static const char* Name() { return "bare ODBC, same driver"; }
  // `dsn` is the data source the program's layer opens.
  explicit BareOdbcDb(const std::string& dsn) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    const SQLRETURN rc =
        SQLConnect(dbc_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(dsn.c_str())), SQL_NTS,
                   nullptr, 0, nullptr, 0);
    ok_ = rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
  }
  ~BareOdbcDb() {
    if (ok_) SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  bool Ok() const { return ok_; }
  bool Exec(const std::string& sql) {
    SQLHSTMT h = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &h);
    const SQLRETURN rc =
        SQLExecDirect(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA;
  }
  void Begin() {
    SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                      0);
  }
  void Commit() {
    SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT);
    SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                      0);
  }
  std::unique_ptr<Stmt> Prepare(const std::string& sql) {
    return std::make_unique<Stmt>(dbc_, sql);
  }

 private:
  SQLHENV env_ = nullptr;
  SQLHDBC dbc_ = nullptr;
  bool ok_ = false;
};

// A connection of either backend opened and closed outside the instruction count, as it is
// outside the timer: the program's connection is open before a phase and stays open after.
template <typename Db>
class UncountedOpen {
 public:
  explicit UncountedOpen(const std::string& name) {
    CountPause();
    db_.emplace(name);
    CountResume();
  }
  ~UncountedOpen() {
    CountPause();
    db_.reset();
    CountResume();
  }
  UncountedOpen(const UncountedOpen&) = delete;
  UncountedOpen& operator=(const UncountedOpen&) = delete;
  Db& operator*() { return *db_; }

 private:
  std::optional<Db> db_;
};

// Every row of a prepared statement, run, as a recordset document holds it: its columns
// and each row's values, a NULL left out.
template <typename Stmt>
void ReadRecordset(Stmt& statement, std::vector<AdoXmlColumn>* columns,
                   std::vector<AdoXmlRow>* rows) {
  columns->clear();
  rows->clear();
  bool described = false;
  while (statement.Step()) {
    if (!described) {
      for (int c = 0; c < statement.Columns(); ++c) columns->push_back(statement.Column(c));
      described = true;
    }
    AdoXmlRow row(columns->size());
    for (int c = 0; c < statement.Columns(); ++c) {
      std::string text = statement.Text(c);
      if (!statement.Null(c)) row[static_cast<size_t>(c)] = std::move(text);
    }
    rows->push_back(std::move(row));
  }
  // A statement without rows still has its columns described.
  if (!described)
    for (int c = 0; c < statement.Columns(); ++c) columns->push_back(statement.Column(c));
  statement.Reset();
}

// The rows of `table` that `where` picks in a database file, read outside any timer: a
// bench's work check of what a side left in its database.
inline long long RowsOf(const std::string& file, const std::string& table,
                        const std::string& where) {
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  long long n = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, ("SELECT COUNT(*) FROM " + table + " WHERE " + where).c_str(), -1,
                         &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    n = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return n;
}

}  // namespace bench

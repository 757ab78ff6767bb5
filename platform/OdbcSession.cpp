#include "platform/OdbcSession.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>

#include "platform/OdbcDataSource.h"
#include "platform/OdbcError.h"
#include "platform/OdbcStatement.h"
#include "platform/SqlDialect.h"

namespace {

bool Ok(SQLRETURN rc) {
  return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA;
}

std::string InfoText(SQLHDBC dbc, SQLUSMALLINT what) {
  SQLCHAR buf[256] = {0};
  SQLSMALLINT len = 0;
  if (!Ok(SQLGetInfo(dbc, what, buf, sizeof buf, &len))) return std::string();
  return reinterpret_cast<const char*>(buf);
}

SQLCHAR* Chars(std::string& s) { return reinterpret_cast<SQLCHAR*>(s.data()); }

// Connects with a connection string. A data source on the SQLite driver is read once
// (OdbcDataSource) and handed over as a string that carries its every key, so that
// neither the driver manager nor the driver reads the configuration files again for each
// of them.
std::function<short(void*)> DriverConnect(std::string text) {
  return [text](void* dbc) mutable {
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    return SQLDriverConnect(static_cast<SQLHDBC>(dbc), nullptr, Chars(text), SQL_NTS, out,
                            sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
  };
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return s;
}

}  // namespace

OdbcSession::OdbcSession() = default;

OdbcSession::~OdbcSession() { Close(); }

HRESULT OdbcSession::Open(const std::string& dataSource, const std::string& user,
                          const std::string& password) {
  // The user and password stand in for the data source's own, as they do when the data
  // source is connected to by its name.
  const std::string connection =
      OdbcDataSource::ConnectionString(dataSource, {{"UID", user}, {"PWD", password}});
  if (!connection.empty()) return Connect(DriverConnect(connection));
  return Connect([&](void* dbc) {
    std::string name(dataSource), uid(user), pwd(password);
    return SQLConnect(static_cast<SQLHDBC>(dbc), Chars(name), SQL_NTS, Chars(uid), SQL_NTS,
                      Chars(pwd), SQL_NTS);
  });
}

HRESULT OdbcSession::OpenWithBusyWait(const std::string& dataSource,
                                      std::chrono::milliseconds busyWait) {
  // The SQLite driver takes 0 for its long default: a wait of nothing is its shortest.
  const std::string timeout = std::to_string(busyWait.count() > 0 ? busyWait.count() : 1);
  const std::string connection =
      OdbcDataSource::ConnectionString(dataSource, {{"Timeout", timeout}});
  return Connect(DriverConnect(!connection.empty() ? connection
                                                   : "DSN=" + dataSource + ";Timeout=" + timeout));
}

HRESULT OdbcSession::Connect(const std::function<short(void*)>& connect) {
  Close();
  ClearError();
  SQLHENV env = SQL_NULL_HENV;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    lastError_ = "cannot allocate the ODBC environment";
    return E_FAIL;
  }
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    RecordError(SQL_HANDLE_ENV, env, true);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return E_FAIL;
  }
  const SQLRETURN rc = connect(dbc);
  if (!Ok(rc)) {
    RecordError(SQL_HANDLE_DBC, dbc, true);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return E_FAIL;
  }
  env_ = env;
  dbc_ = dbc;
  dbmsName_ = InfoText(dbc, SQL_DBMS_NAME);
  driverName_ = InfoText(dbc, SQL_DRIVER_NAME);
  SQLUINTEGER getData = 0;
  if (Ok(SQLGetInfo(dbc, SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr))) {
    const SQLUINTEGER needed = SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND;
    canBindColumns_ = (getData & needed) == needed;
  }
  std::string dbms = Lower(dbmsName_);
  std::string driver = Lower(driverName_);
  isAccess_ = dbms.find("access") != std::string::npos ||
              driver.find("odbcjt") != std::string::npos ||
              driver.find("aceodbc") != std::string::npos;
  return S_OK;
}

void OdbcSession::Close() {
  statements_.Clear();
  if (dbc_ != nullptr) {
    if (inTransaction_) RollbackTransaction();
    SQLDisconnect(static_cast<SQLHDBC>(dbc_));
    SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_));
    dbc_ = nullptr;
  }
  if (env_ != nullptr) {
    SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(env_));
    env_ = nullptr;
  }
  isAccess_ = false;
  canBindColumns_ = false;
  inTransaction_ = false;
  explicitTransaction_ = false;
  transactionLost_ = false;
}

std::string OdbcSession::PrepareText(const std::string& sql) {
  ObserveStatement(sql);
  if (isAccess_) return sql;
  // Loops run one statement text many times with new parameters.
  if (sql != lastInput_) {
    lastInput_ = sql;
    lastRewrite_ = SqlDialect::Rewrite(sql);
  }
  return lastRewrite_;
}

HRESULT OdbcSession::ExecuteSQL(const std::string& sql, const std::vector<OdbcParam>& params) {
  if (!IsOpen()) {
    lastError_ = "no open session";
    lastState_.clear();
    return E_FAIL;
  }
  OdbcStatement statement(*this);
  HRESULT hr = statement.Execute(sql, params);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT OdbcSession::BeginTransaction(bool forWriting) {
  if (!IsOpen()) return E_FAIL;
  if (inTransaction_) return S_FALSE;
  if (forWriting && !isAccess_) {
    // The driver only knows deferred transactions; this one is begun and ended by
    // statements while the driver stays in autocommit mode.
    const HRESULT hr = ExecuteSQL("BEGIN IMMEDIATE");
    if (FAILED(hr)) return hr;
    inTransaction_ = explicitTransaction_ = true;
    return S_OK;
  }
  SQLRETURN rc = SQLSetConnectAttr(static_cast<SQLHDBC>(dbc_), SQL_ATTR_AUTOCOMMIT,
                                   reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
  if (!Ok(rc)) return RecordError(SQL_HANDLE_DBC, dbc_);
  inTransaction_ = true;
  return S_OK;
}

HRESULT OdbcSession::CommitTransaction() {
  if (!IsOpen() || !inTransaction_) return E_UNEXPECTED;
  if (transactionLost_) {
    EndLostTransaction();
    return RefuseStatement();
  }
  HRESULT hr = S_OK;
  if (explicitTransaction_) {
    hr = ExecuteSQL("COMMIT");
    if (FAILED(hr) && !transactionLost_) {
      const std::string error = lastError_, state = lastState_;
      ExecuteSQL("ROLLBACK");
      lastError_ = error;
      lastState_ = state;
    }
    inTransaction_ = explicitTransaction_ = transactionLost_ = false;
    return hr;
  }
  SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_), SQL_COMMIT);
  if (!Ok(rc)) {
    hr = RecordError(SQL_HANDLE_DBC, dbc_);
    SQLEndTran(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_), SQL_ROLLBACK);
  }
  SQLSetConnectAttr(static_cast<SQLHDBC>(dbc_), SQL_ATTR_AUTOCOMMIT,
                    reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  inTransaction_ = transactionLost_ = false;
  return hr;
}

HRESULT OdbcSession::RollbackTransaction() {
  if (!IsOpen() || !inTransaction_) return E_UNEXPECTED;
  if (transactionLost_) {
    EndLostTransaction();
    return S_OK;
  }
  HRESULT hr = S_OK;
  if (explicitTransaction_) {
    hr = ExecuteSQL("ROLLBACK");
    inTransaction_ = explicitTransaction_ = false;
    return hr;
  }
  SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_), SQL_ROLLBACK);
  if (!Ok(rc)) hr = RecordError(SQL_HANDLE_DBC, dbc_);
  SQLSetConnectAttr(static_cast<SQLHDBC>(dbc_), SQL_ATTR_AUTOCOMMIT,
                    reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  inTransaction_ = false;
  return hr;
}

void OdbcSession::EndLostTransaction() {
  // The database has nothing left to undo, but the driver's own transaction (autocommit
  // off) still counts as open there: one is begun for its rollback to end, so that the
  // driver begins the next one itself.
  if (!explicitTransaction_) {
    RunRaw("BEGIN");
    SQLEndTran(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_), SQL_ROLLBACK);
    SQLSetConnectAttr(static_cast<SQLHDBC>(dbc_), SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  }
  inTransaction_ = explicitTransaction_ = transactionLost_ = false;
}

bool OdbcSession::RunRaw(const char* sql) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc_), &statement))) return false;
  const bool ok =
      Ok(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS));
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return ok;
}

void OdbcSession::CheckTransactionAfterFailure() {
  if (!inTransaction_ || transactionLost_ || isAccess_ || !IsOpen()) return;
  // "BEGIN" is refused while a transaction stands; taken, it shows that the database
  // has none open any more, and is given back at once. Run on a handle of its own, so
  // that the prepared statements (one of them the failed one) stay as they are.
  if (!RunRaw("BEGIN")) return;
  RunRaw("ROLLBACK");
  transactionLost_ = true;
  lostProblem_ =
      writeProblem_ != OdbcWriteProblem::kNone ? writeProblem_ : OdbcWriteProblem::kWriteFailed;
  lostText_ = writeProblem_ != OdbcWriteProblem::kNone ? writeProblemText_ : lastError_;
}

void OdbcSession::AbandonTransaction(OdbcWriteProblem why, const std::string& text) {
  if (!IsOpen() || inTransaction_) return;
  inTransaction_ = explicitTransaction_ = transactionLost_ = true;
  lostProblem_ = why;
  lostText_ = text;
}

HRESULT OdbcSession::RefuseStatement() {
  lastState_ = "HY000";
  lastError_ = "the database ended its transaction when a change could not be written (" +
               lostText_ + "); nothing more is written until the work is begun again";
  if (writeProblem_ == OdbcWriteProblem::kNone) {
    writeProblem_ = lostProblem_;
    writeProblemText_ = lostText_;
  }
  return DB_E_ERRORSINCOMMAND;
}

HRESULT OdbcSession::RecordError(short handleType, void* handle, bool connecting) {
  OdbcDiagnostic diag = ReadOdbcDiagnostics(handleType, handle);
  lastState_ = diag.sqlState;
  lastError_ = diag.message.empty() ? std::string("unknown driver error") : diag.message;
  if (writeProblem_ == OdbcWriteProblem::kNone) {
    writeProblem_ = ClassifyWriteProblem(diag.sqlState, diag.message);
    if (writeProblem_ != OdbcWriteProblem::kNone) writeProblemText_ = lastError_;
  }
  if (connecting) return E_FAIL;
  return MapOdbcError(diag.sqlState, diag.message);
}

OdbcWriteProblem OdbcSession::TakeWriteProblem(std::string* text) {
  const OdbcWriteProblem problem = writeProblem_;
  if (text) *text = writeProblemText_;
  writeProblem_ = OdbcWriteProblem::kNone;
  writeProblemText_.clear();
  return problem;
}

void OdbcSession::ClearError() {
  lastError_.clear();
  lastState_.clear();
}

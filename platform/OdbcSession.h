// One connection to an ODBC data source: the session that the table objects share and
// on which the program's statements run.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/HResult.h"
#include "platform/OdbcError.h"
#include "platform/OdbcParam.h"
#include "platform/OdbcStatementCache.h"

class OdbcSession {
 public:
  OdbcSession();
  ~OdbcSession();
  OdbcSession(const OdbcSession&) = delete;
  OdbcSession& operator=(const OdbcSession&) = delete;

  // Connects to the data source by name (ODBCINI/ODBCSYSINI are honoured by the
  // driver manager). Any failure to connect is E_FAIL; the driver's text is kept.
  HRESULT Open(const std::string& dataSource, const std::string& user = std::string(),
               const std::string& password = std::string());
  // The same, but every statement waits at most `busyWait` for a file that another
  // connection holds (the data source's own time-out otherwise), the connect included:
  // for looks at the database that must not keep the window waiting.
  HRESULT OpenWithBusyWait(const std::string& dataSource, std::chrono::milliseconds busyWait);
  void Close();
  bool IsOpen() const { return dbc_ != nullptr; }

  // True when the connected driver speaks the Access dialect itself, so statements go
  // to it unchanged; otherwise they pass through the SQLite rewrite.
  bool IsAccess() const { return isAccess_; }
  const std::string& DbmsName() const { return dbmsName_; }
  const std::string& DriverName() const { return driverName_; }
  // True when the driver lets a row's columns be fetched into bound buffers and a value
  // too long for its buffer then be read whole with SQLGetData.
  bool CanBindColumns() const { return canBindColumns_; }

  // One statement without a result set. SQL_SUCCESS_WITH_INFO and SQL_NO_DATA count
  // as S_OK.
  HRESULT ExecuteSQL(const std::string& sql, const std::vector<OdbcParam>& params = {});

  // Transaction control; OdbcTransaction is the usual way to reach these. With
  // `forWriting` the database's write lock is taken at the start (SQLite: BEGIN
  // IMMEDIATE, waiting as long as the data source's busy time-out says), so that work
  // which reads and then writes cannot be overtaken by another connection in between.
  HRESULT BeginTransaction(bool forWriting = false);
  HRESULT CommitTransaction();
  HRESULT RollbackTransaction();
  bool InTransaction() const { return inTransaction_; }
  // True when the open transaction was begun by a statement (BEGIN IMMEDIATE), so that
  // statements end it too; ForgetExplicitTransaction records that one has.
  bool InExplicitTransaction() const { return inTransaction_ && explicitTransaction_; }
  void ForgetExplicitTransaction() {
    inTransaction_ = explicitTransaction_ = transactionLost_ = false;
  }
  // True when the database itself ended the open transaction after a write it could not
  // make (a full disk, an I/O error): SQLite then undoes the whole transaction and would
  // keep every later statement at once, outside it. Until its owner ends the transaction
  // (a rollback, or a commit that then fails) the session runs no statement.
  bool TransactionLost() const { return transactionLost_; }
  // After a failed statement: asks the database whether the open transaction still
  // stands, and refuses further statements when it does not.
  void CheckTransactionAfterFailure();
  // The failure of a statement refused because the transaction was lost.
  HRESULT RefuseStatement();
  // Work whose write transaction was given back and could not be had again: its
  // statements are refused as after a lost transaction, `why` and `text` telling why,
  // until its owner ends it, so that none of them is kept on its own.
  void AbandonTransaction(OdbcWriteProblem why, const std::string& text);

  // The driver's text of the last failure ("[state] message"), for the log.
  const std::string& LastErrorText() const { return lastError_; }
  const std::string& LastSqlState() const { return lastState_; }

  // The first failure since the last call that came from the database file itself (it
  // can only be read, another connection holds it, its disk is full or could not be
  // written), with the driver's text; kNone
  // when there was none. Each statement clears the last error, so a command that wants
  // to tell the office why its steps failed asks here once they are done.
  OdbcWriteProblem TakeWriteProblem(std::string* text = nullptr);
  bool HasWriteProblem() const { return writeProblem_ != OdbcWriteProblem::kNone; }

  // Sees every statement as the program wrote it, before any dialect rewrite.
  void SetStatementObserver(std::function<void(const std::string&)> observer) {
    observer_ = std::move(observer);
  }

  // For the layer's own statement objects.
  void* Handle() const { return dbc_; }
  // Logs the statement to the observer and rewrites it for the connected driver; an
  // empty result means there is nothing to run.
  std::string PrepareText(const std::string& sql);
  // Logs a statement whose rewrite the caller has already (a cached one).
  void ObserveStatement(const std::string& sql) {
    if (observer_) observer_(sql);
  }
  // Statements prepared on this session, kept until it closes.
  OdbcStatementCache& Statements() { return statements_; }
  HRESULT RecordError(short handleType, void* handle, bool connecting = false);
  void ClearError();

 private:
  void EndLostTransaction();
  // One statement straight to the driver, outside the statement cache and the log.
  bool RunRaw(const char* sql);
  // Allocates the handles and runs `connect` on the connection handle (its ODBC result).
  HRESULT Connect(const std::function<short(void*)>& connect);

  void* env_ = nullptr;
  void* dbc_ = nullptr;
  bool isAccess_ = false;
  bool canBindColumns_ = false;
  bool inTransaction_ = false;
  bool explicitTransaction_ = false;  // begun by a statement, not by the driver
  bool transactionLost_ = false;
  OdbcWriteProblem lostProblem_ = OdbcWriteProblem::kNone;
  std::string lostText_;
  std::string dbmsName_;
  std::string driverName_;
  std::string lastError_;
  std::string lastState_;
  OdbcWriteProblem writeProblem_ = OdbcWriteProblem::kNone;
  std::string writeProblemText_;
  std::function<void(const std::string&)> observer_;
  std::string lastInput_;
  std::string lastRewrite_;
  OdbcStatementCache statements_;
};

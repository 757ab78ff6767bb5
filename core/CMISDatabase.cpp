/*
 * Runs SQL and transactions on one ODBC session, which is either lent by the caller or opened and
 * owned here. Open chooses between the two; the statements and transaction calls then go through
 * m_pSession and keep their result in m_hr as well as returning it.
 */
#include "core/CMISDatabase.h"

#include "platform/OdbcSession.h"

const char* const CCMISDatabase::kDataSource = "PV_CMIS";

CCMISDatabase::CCMISDatabase() = default;

CCMISDatabase::~CCMISDatabase() { CloseDataSource(); }

HRESULT CCMISDatabase::Open(OdbcSession* session, const std::string& user,
                            const std::string& password) {
  m_hr = S_OK;
  if (session != nullptr) {
    // Frees a session opened here earlier and clears the ownership flag, so the lent one is not
    // closed by this class; its owner must keep it alive while it is used here.
    CloseDataSource();
    m_pSession = session;
  } else {
    m_pSession = nullptr;
    m_hr = OpenDataSource(user, password);
  }
  return m_hr;
}

HRESULT CCMISDatabase::OpenDataSource(const std::string& user, const std::string& password) {
  auto session = std::make_unique<OdbcSession>();
  m_hr = session->Open(kDataSource, user, password);
  // The new session is opened before the old one is given up, so a failure returns with nothing
  // replaced here.
  if (FAILED(m_hr)) return m_hr;
  CloseDataSource();
  ownSession_ = std::move(session);
  m_pSession = ownSession_.get();
  m_bOwnSession = true;
  return m_hr;
}

HRESULT CCMISDatabase::ExecuteSQL(const std::string& sql) {
  if (m_pSession == nullptr || !m_pSession->IsOpen()) {
    m_hr = E_FAIL;
    return m_hr;
  }
  m_hr = m_pSession->ExecuteSQL(sql);
  return m_hr;
}

HRESULT CCMISDatabase::BeginTransaction() {
  if (m_pSession == nullptr || !m_pSession->IsOpen()) {
    m_hr = E_FAIL;
    return m_hr;
  }
  // SQLite takes its write lock only when asked at the start; other databases lock the rows
  // the transaction reads and writes themselves.
  const bool sqlite = m_pSession->DbmsName().find("SQLite") != std::string::npos;
  m_hr = m_pSession->BeginTransaction(sqlite);
  return m_hr;
}

HRESULT CCMISDatabase::CommitTransaction() {
  m_hr = m_pSession != nullptr && m_pSession->IsOpen() ? m_pSession->CommitTransaction() : E_FAIL;
  return m_hr;
}

HRESULT CCMISDatabase::RollbackTransaction() {
  m_hr = m_pSession != nullptr && m_pSession->IsOpen() ? m_pSession->RollbackTransaction() : E_FAIL;
  return m_hr;
}

void CCMISDatabase::CloseDataSource() {
  // A lent session is left open and still set; only an owned one is destroyed.
  if (m_pSession != nullptr && m_bOwnSession) {
    ownSession_.reset();
    m_pSession = nullptr;
    m_bOwnSession = false;
  }
}

// The second connection: to the CMIS school database through the data source PV_CMIS.
#pragma once

#include <memory>
#include <string>

#include "platform/HResult.h"

class OdbcSession;

class CCMISDatabase {
 public:
  CCMISDatabase();
  ~CCMISDatabase();
  CCMISDatabase(const CCMISDatabase&) = delete;
  CCMISDatabase& operator=(const CCMISDatabase&) = delete;

  OdbcSession* m_pSession = nullptr;
  bool m_bOwnSession = false;
  HRESULT m_hr = S_OK;

  // Takes the given session, or opens its own on PV_CMIS with the user and password.
  HRESULT Open(OdbcSession* session, const std::string& user, const std::string& password);
  // The password is handed to the driver only; it is never kept or logged here.
  HRESULT OpenDataSource(const std::string& user, const std::string& password);
  HRESULT ExecuteSQL(const std::string& sql);
  // One unit of work on the CMIS connection (a mark write-back): begun with the write lock
  // taken, so that what it surveys cannot change before it writes. Each keeps its HRESULT.
  HRESULT BeginTransaction();
  HRESULT CommitTransaction();
  HRESULT RollbackTransaction();
  void CloseDataSource();

  static const char* const kDataSource;

 private:
  std::unique_ptr<OdbcSession> ownSession_;
};

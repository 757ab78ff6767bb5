// The document's local database: the four table objects on one shared session, their
// filter and sort setters, the uploads' connection and the close of it all.
#include <cstdio>

#include "core/ParvistoPDoc.h"
#include "core/SettingsPaths.h"
#include "core/UploadLockBeat.h"
#include "platform/AdoXmlWriter.h"
#include "platform/OdbcInstaller.h"
#include "platform/OdbcQuery.h"

namespace {

const char* const kDefaultDataSource = "PV_DATA_P";

std::string Hex(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(hr));
  return buf;
}

std::string DataSourceName(const std::string& name) {
  return name.empty() ? std::string(kDefaultDataSource) : name;
}

}  // namespace

OdbcSession* CParvistoPDoc::GetLocalSession() {
  OdbcSession* session = m_CurrentDayTable.m_pSession;
  return session != nullptr && session->IsOpen() ? session : nullptr;
}

OdbcSession* CParvistoPDoc::GetNoWaitSession() {
  if (GetLocalSession() == nullptr) return nullptr;
  if (!m_pNoWaitSession) m_pNoWaitSession = std::make_unique<OdbcSession>();
  if (!m_pNoWaitSession->IsOpen() &&
      FAILED(m_pNoWaitSession->OpenWithBusyWait(DataSourceName(DSNNAME),
                                                std::chrono::milliseconds(0))))
    return nullptr;
  return m_pNoWaitSession.get();
}

int CParvistoPDoc::OpenCurrentDay(const std::string& dataSource) {
  const std::string name = DataSourceName(dataSource);
  m_strLockBeatFile.clear();
  const HRESULT hr = m_CurrentDayTable.OpenTable(nullptr, name);
  if (SUCCEEDED(hr)) {
    m_strLockBeatFile = CUploadLockBeat::BeatFileOf(OdbcInstaller::ReadDataSourcePath(name));
    return 1;
  }
  int result = 0;
  std::string why;
  if (hr == DB_E_NOTABLE) {
    result = -1;
    why = "no CurrentDay table";
  } else if (hr == DB_E_PARAMNOTOPTIONAL) {
    result = -2;
    why = "a CurrentDay column is missing";
  } else if (hr == E_FAIL) {
    result = -3;
    const std::string file = OdbcInstaller::ReadDataSourcePath(name);
    if (file.empty())
      why = "data source " + name + " is not set up";
    else if (!SettingsFileExists(file))
      why = "database file " + file + " not found";
    else
      why = "data source " + name + " cannot be opened";
  }
  if (why.empty()) {
    const OdbcSession* session = GetLocalSession();
    why = session ? session->LastErrorText() : std::string("database cannot be read");
  }
  WriteLog("OpenCurrentDay failed (" + std::to_string(result) + ", " + Hex(hr) + "): " + why);
  return result;
}

int CParvistoPDoc::OpenPreviousDay(const std::string& dataSource) {
  return SUCCEEDED(m_PreviousDayTable.OpenTable(m_CurrentDayTable.m_pSession, dataSource)) ? 1 : 0;
}

int CParvistoPDoc::OpenReportWizard(const std::string& dataSource) {
  return SUCCEEDED(m_ReportWizardTable.OpenTable(m_CurrentDayTable.m_pSession, dataSource)) ? 1 : 0;
}

int CParvistoPDoc::OpenDateTable(const std::string& dataSource) {
  return SUCCEEDED(m_DateTable.OpenTable(m_CurrentDayTable.m_pSession, dataSource)) ? 1 : 0;
}

void CParvistoPDoc::SetCurrentDayFilter(const std::string& filter) {
  m_CurrentDayTable.m_strWhere = filter;
  m_CurrentDayTable.Requery();
}

void CParvistoPDoc::SetPreviousDayFilter(const std::string& filter) {
  m_PreviousDayTable.m_strWhere = filter;
  // The view's row copy accepts 0 and 1 here: the Requery result, not the HRESULT.
  m_PreviousDayTable.m_hr = m_PreviousDayTable.Requery() ? 1 : 0;
}

void CParvistoPDoc::SetReportWizardFilter(const std::string& filter) {
  m_ReportWizardTable.m_strWhere = filter;
  m_ReportWizardTable.m_hr = m_ReportWizardTable.Requery() ? 1 : 0;
}

void CParvistoPDoc::SortCurrentTable(const std::string& sort) {
  switch (m_nDisplayMode) {
    case kModeCurrentDay:
      m_CurrentDayTable.m_strOrderBy = sort;
      m_CurrentDayTable.Requery();
      break;
    case kModePreviousDay:
      m_PreviousDayTable.m_strOrderBy = sort;
      m_PreviousDayTable.Requery();
      break;
    default:
      m_ReportWizardTable.m_strOrderBy = sort;
      m_ReportWizardTable.Requery();
      break;
  }
}

void CParvistoPDoc::CloseDatabase() {
  // The CurrentDay object owns the session and releases it; the sharers must not keep
  // a pointer to it, or a use before the next open would reach a freed session.
  m_CurrentDayTable.Close();
  // The file may be replaced next (a restore, a compaction): no connection stays on it.
  m_pNoWaitSession.reset();
  for (CTableObject* table : {static_cast<CTableObject*>(&m_PreviousDayTable),
                              static_cast<CTableObject*>(&m_ReportWizardTable),
                              static_cast<CTableObject*>(&m_DateTable)}) {
    table->Close();
    table->m_pSession = nullptr;
  }
  if (m_pADOConnection) m_pADOConnection->Close();
}

int CParvistoPDoc::OpenADOConnection(const std::string& dataSource) {
  const std::string name = DataSourceName(dataSource);
  m_pADOConnection.reset();
  auto connection = std::make_unique<OdbcSession>();
  const HRESULT hr = connection->Open(name);
  if (FAILED(hr)) {
    WriteLog("ADO Connection failed com error");
    WriteLog("\tCode meaning = " + Hex(hr) + "\tSource = " + name +
             "\tDescription = " + connection->LastErrorText());
    return 0;
  }
  WriteLog("ADO Connection ok");
  m_pADOConnection = std::move(connection);
  return 1;
}

HRESULT CParvistoPDoc::ExecuteADOCommand(const std::string& sql,
                                         const std::vector<OdbcParam>& params) {
  if (!m_pADOConnection || !m_pADOConnection->IsOpen()) return E_POINTER;
  return m_pADOConnection->ExecuteSQL(sql, params);
}

HRESULT CParvistoPDoc::SaveADORecordset(const std::string& sql, std::string* xml,
                                        const std::vector<OdbcParam>& params) {
  if (!m_pADOConnection || !m_pADOConnection->IsOpen()) return E_POINTER;
  OdbcQuery query;
  HRESULT hr = query.Open(*m_pADOConnection, sql, params);
  if (FAILED(hr)) return hr;
  hr = AdoXmlWriter::WriteQuery(query, xml);
  query.Close();
  return hr;
}

// The upload lock between workstations: the one-row table DbBusy. It is taken by one
// conditional UPDATE that only succeeds while the lock is free and that writes this
// workstation's number and the time, so of two workstations racing exactly one finds its
// own number there afterwards; it is released only by the workstation whose number it
// holds, or at another workstation's start once it is older than any upload can last.
#include <ctime>

#include "core/ParvistoPDoc.h"
#include "core/UploadLimits.h"
#include "platform/Clock.h"
#include "platform/OdbcQuery.h"
#include "platform/Prompter.h"

namespace {

// The value that marks the lock as this workstation's: its workstation number, or -1
// before one has been handed out. 0 means free.
int LockOwner(int wsid) { return wsid > 0 ? wsid : -1; }

// The Busy of the first row; false when the table cannot be read or is empty.
bool ReadLock(OdbcSession& session, int* value) {
  OdbcQuery query;
  if (FAILED(query.Open(session, "SELECT [Busy] FROM [DbBusy]"))) return false;
  const bool row = query.MoveFirst() == S_OK;
  if (row) *value = query.GetInt(0);
  query.Close();
  return row;
}

}  // namespace

int CParvistoPDoc::IsDbBusy() {
  OdbcSession* session = GetLocalSession();
  if (session == nullptr) return 0;
  OdbcQuery query;
  if (FAILED(query.Open(*session, "SELECT [Busy] FROM [DbBusy]"))) return 0;
  if (query.MoveFirst() == S_OK) return query.GetInt(0) != 0 ? 1 : 0;
  query.Close();
  session->ExecuteSQL("INSERT INTO [DbBusy] ([Busy]) VALUES (0)");
  return 0;
}

int CParvistoPDoc::SetDbBusy(int busy) {
  OdbcSession* session = GetLocalSession();
  if (session == nullptr) return 0;
  const int owner = LockOwner(WSID);
  int value = 0;
  if (busy == 0) {
    m_CurrentDayTable.m_hr = session->ExecuteSQL("UPDATE [DbBusy] SET [Busy] = 0 WHERE [Busy] = ?",
                                                 {OdbcParam::Int(owner)});
    return ReadLock(*session, &value) && value == 0 ? 1 : 0;
  }
  // An empty table would let every workstation's update succeed without storing
  // anything: give it its free row first.
  if (!ReadLock(*session, &value)) {
    if (FAILED(session->ExecuteSQL("INSERT INTO [DbBusy] ([Busy]) VALUES (0)"))) {
      WriteLog("Upload lock cannot be taken: " + session->LastErrorText());
      return 0;
    }
  }
  m_CurrentDayTable.m_hr = session->ExecuteSQL(
      "UPDATE [DbBusy] SET [Busy] = ?, [BusySince] = ? WHERE [Busy] = 0",
      {OdbcParam::Int(owner), OdbcParam::Int(static_cast<int64_t>(pv::GetClock().Now()))});
  // A table the start-up check has not brought up to date yet holds no time.
  if (m_CurrentDayTable.m_hr == DB_E_PARAMNOTOPTIONAL)
    m_CurrentDayTable.m_hr = session->ExecuteSQL("UPDATE [DbBusy] SET [Busy] = ? WHERE [Busy] = 0",
                                                 {OdbcParam::Int(owner)});
  if (FAILED(m_CurrentDayTable.m_hr)) {
    WriteLog("Upload lock cannot be taken: " + session->LastErrorText());
    return 0;
  }
  return ReadLock(*session, &value) && value == owner ? 1 : 0;
}

int CParvistoPDoc::ForceClearDbBusy() {
  OdbcSession* session = GetLocalSession();
  if (session == nullptr) return 0;
  m_CurrentDayTable.m_hr = session->ExecuteSQL("UPDATE [DbBusy] SET [Busy] = 0");
  return SUCCEEDED(m_CurrentDayTable.m_hr) ? 1 : 0;
}

int CParvistoPDoc::ClearStaleDbBusy() {
  OdbcSession* session = GetLocalSession();
  if (session == nullptr) return 0;
  OdbcQuery query;
  if (FAILED(query.Open(*session, "SELECT [Busy], [BusySince] FROM [DbBusy]")) ||
      query.MoveFirst() != S_OK)
    return 0;
  const int holder = query.GetInt(0);
  // A lock without its time was taken by an older program: its age is unknown.
  const bool known = !query.IsNull(1);
  const std::int64_t since = known ? query.GetInt(1) : 0;
  query.Close();
  const std::int64_t now = pv::GetClock().Now();
  const int limit = LongestUploadSeconds(Timeout);
  if (holder == 0 || holder == LockOwner(WSID) || !known || now - since <= limit) return 0;
  // Only the lock as it was read: one taken again meanwhile is a live upload's.
  if (FAILED(session->ExecuteSQL("UPDATE [DbBusy] SET [Busy] = 0 WHERE [Busy] = ? AND "
                                 "[BusySince] = ?",
                                 {OdbcParam::Int(holder), OdbcParam::Int(since)})))
    return 0;
  const std::tm taken = pv::LocalTime(static_cast<std::time_t>(since));
  char when[32] = {0};
  std::strftime(when, sizeof when, "%d-%m-%Y %H:%M:%S", &taken);
  WriteLog("Upload lock of workstation " + std::to_string(holder) + " taken at " + when +
           " cleared: older than the longest upload (" + std::to_string(limit / 60) + " minutes)");
  return 1;
}

bool CParvistoPDoc::OnUpdateSendReceive() {
  m_nLastDbBusy = IsDbBusy();
  return m_nLastDbBusy != 1;
}

void CParvistoPDoc::OnUngreySendReceive() {
  if (MessageBox("Are you sure you want to ungrey the Send/Receive button?", "Parvisto",
                 MB_YESNO | MB_ICONQUESTION) == IDYES) {
    WriteLog("User has reset db busy to false");
    ForceClearDbBusy();
  } else {
    WriteLog("User selected UnGreySendRec, but pressed No");
  }
}

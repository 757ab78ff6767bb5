// SIMS .net pupils into Temp2, the number of pupils SIMS holds on either route, and the
// pupils' message languages at the start of a day.
#include <algorithm>
#include <cctype>

#include "calllist/ContactCleanup.h"
#include "calllist/DocRuleSettings.h"
#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "mis/SIMS.h"
#include "mis/SIMSReconnect.h"
#include "misimport/SimsNetPupils.h"
#include "misimport/Sims7Pupils.h"
#include "platform/AppPaths.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"

namespace {

// The character goes through unsigned char because tolower is undefined for negative values, which
// accented letters can have where char is signed.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The roll modes that put a SIMS .net pupil on the list.
bool CountsOnRoll(const std::string& rollMode) {
  // Expects lower-case text. "on roll" must match whole, while "main" and "subs" need only begin
  // the text, so "main - dual" passes and "on roll - dual" does not. Text shorter than four
  // characters simply fails to match.
  return rollMode == "on roll" || rollMode.compare(0, 4, "main") == 0 ||
         rollMode.compare(0, 4, "subs") == 0;
}

}  // namespace

// Writes each on-roll pupil of the SIMS recordset into Temp2, updating a row that has the same
// RecID and inserting otherwise. It returns -1 only when the rows stop before their end, and that
// path leaves before Commit.
int CParvistoPDoc::AddTempData() {
  CSIMS& sims = GetSIMS();
  if (sims.GetStudentRecordset(m_nSIMSLoginHandle) != 1) return 1;
  int n = sims.CountStudentRows();
  m_nPupilCount = n;
  WriteLog("Total students found : " + std::to_string(n));
  // In a command's write step SIMS is not asked again: its fetch step logged in again
  // already, and did not go on without pupils.
  if (n == 0 && !CFetchStep::Writing()) {
    UpdateWait("Reattempting to connect to SIMS", true, false, "");
    WriteLog("Re-connecting to SIMS");
    // The new handle must be stored before the recordset is asked for again, since that call takes
    // it. The count is then read afresh, because n also sets the range of the progress bar.
    m_nSIMSLoginHandle = sims.Login(SIMSQLLogin, SIMSQLPassword, pv::GetLocalComputerNameText());
    if (sims.GetStudentRecordset(m_nSIMSLoginHandle) != 1) return 1;
    n = sims.CountStudentRows();
    m_nPupilCount = n;
  }
  UpdateWait("Getting student names out of SIMS", true, false, "");
  // The range is all SIMS rows, but the position follows i, which counts on-roll pupils only: with
  // 100 rows and 90 on roll the bar stops at 90 or just below.
  SetWaitRange(n, 0);

  OdbcSession* session = GetLocalSession();
  std::unique_ptr<OdbcTransaction> transaction;
  if (session != nullptr) transaction = std::make_unique<OdbcTransaction>(*session, true);
  int i = 0;
  do {
    WriteLog("DOL: " + sims.GetStudentDateOfLeaving());
    const std::string rollMode = Lower(sims.GetStudentRollMode());
    if (!CountsOnRoll(rollMode)) {
      const std::string forename = sims.GetStudentForename(), surname = sims.GetStudentSurname();
      // A refused row with neither forename nor surname is passed over without a log line.
      if (!(forename.empty() && surname.empty()))
        WriteLog("Rollmode invalid for: " + forename + " " + surname + " " + rollMode);
      continue;
    }
    std::string personId = sims.GetStudentPersonID();
    std::string reg = sims.GetStudentRegGroup();
    std::string yr = sims.GetStudentYearGroup();
    // This must come before yrReg is joined, so that the change shows in the joined text as well.
    // 1 changes only the registration group, 2 only the year, and other values leave both as SIMS
    // gave them.
    if (AddYr == 1)
      reg = StripLeading(yr, reg);
    else if (AddYr == 2)
      yr = StripTrailing(yr, reg);
    yr = CleanString(yr, 0);
    reg = CleanString(reg, 0);
    const std::string forename = CleanString(sims.GetStudentForename(), 0);
    const std::string surname = CleanString(sims.GetStudentSurname(), 0);
    const std::string house = CleanString(sims.GetStudentHouse(), 0);
    personId = CleanString(personId, 0);
    const std::string yrReg = yr + reg;
    ++i;
    // Every pupil gets the default script's id, so an update also overwrites the language that a
    // row already in Temp2 held.
    const std::string language = std::to_string(DefaultScriptID);

    // An existing row is updated rather than replaced, which leaves columns not named in the
    // statement, such as Selected and the parent record ids, as they are. A pupil who comes twice
    // from SIMS therefore ends as one row with the later values. If the lookup cannot be opened,
    // present stays false and an insert is tried.
    bool present = false;
    OdbcQuery lookup;
    if (session != nullptr &&
        SUCCEEDED(lookup.Open(*session, "SELECT [RecID] FROM [Temp2] WHERE [RecID] = ?",
                              {OdbcParam::Text(personId)})))
      present = lookup.MoveFirst() == S_OK;
    lookup.Close();
    std::string sql, text;
    std::vector<OdbcParam> params;
    if (present) {
      sql =
          "UPDATE [Temp2] SET [Forename]=?,[Surname]=?,[Yr_Reg]=?,[Yr]=?,[Reg]=?,[House]=?,"
          "[Language]=? WHERE [RecID]=?";
      // The parameters are bound by position: the RecID comes last here, for the WHERE, but second
      // in the insert. A column added to either statement needs its value at the same place in the
      // list, and in text as well.
      params = {OdbcParam::Text(forename), OdbcParam::Text(surname), OdbcParam::Text(yrReg),
                OdbcParam::Text(yr),       OdbcParam::Text(reg),     OdbcParam::Text(house),
                OdbcParam::Text(language), OdbcParam::Text(personId)};
      // text is only for the log; what runs is sql with its bound values.
      text = "UPDATE [Temp2] SET [Forename]='" + forename + "',[Surname]='" + surname +
             "',[Yr_Reg]='" + yrReg + "',[Yr]='" + yr + "',[Reg]='" + reg + "',[House]='" + house +
             "',[Language]='" + language + "' WHERE [RecID]='" + personId + "'";
    } else {
      sql =
          "INSERT INTO [Temp2] ([Forename],[RecID],[Surname],[Yr_Reg],[Yr],[Reg],[House],"
          "[Language]) VALUES (?,?,?,?,?,?,?,?)";
      params = {OdbcParam::Text(forename), OdbcParam::Text(personId), OdbcParam::Text(surname),
                OdbcParam::Text(yrReg),    OdbcParam::Text(yr),       OdbcParam::Text(reg),
                OdbcParam::Text(house),    OdbcParam::Text(language)};
      text =
          "INSERT INTO [Temp2] ([Forename],[RecID],[Surname],[Yr_Reg],[Yr],[Reg],[House],"
          "[Language]) VALUES ('" +
          forename + "','" + personId + "','" + surname + "','" + yrReg + "','" + yr + "','" + reg +
          "','" + house + "','" + language + "')";
    }
    // A pupil without a surname is logged but not stored. i has already gone up, so the log
    // numbers can run ahead of the rows written.
    if (surname.empty()) {
      WriteLog(std::to_string(i) + " " + text);
      continue;
    }
    WriteLog(std::to_string(i) + " " + forename + " " + personId + " " + surname + " yr_reg=" +
             yrReg + " yr=" + yr + " reg=" + reg + " house=" + house + " roll=" + rollMode);
    SetWaitPos(i);
    CCurrentDayTable& table = GetCurrentDayTable();
    // Without a local session every pupil is logged as failed. A failed row does not end the loop,
    // so the pupils after it are still tried.
    table.m_hr = session != nullptr ? session->ExecuteSQL(sql, params) : E_FAIL;
    if (FAILED(table.m_hr)) WriteLog(std::to_string(i) + " " + text);
  } while (sims.NextStudentRow() == 0);
  // NextStudentRow ends the loop both at the last row and on an error, and only LastFailure tells
  // the two apart.
  if (sims.LastFailure()) {
    // The rows stopped before their end: the pupils read so far are not the list.
    WriteLog("Move next failed - exiting");
    return -1;
  }
  if (transaction) transaction->Commit();
  return 1;
}

namespace misimport {

// Asks until SIMS gives at least one pupil or ReconnectToSIMS gives up. An empty list is treated
// like no answer, and both ways out set the reconnect count back to 0, so that the next fetch
// starts with its full number of tries.
bool FetchSimsNetPupils(CParvistoPDoc& doc) {
  CSIMS& sims = doc.GetSIMS();
  for (;;) {
    const bool got = sims.GetStudentRecordset(doc.m_nSIMSLoginHandle) == 1;
    if (got && !sims.NoStudentRows()) {
      doc.m_nSIMSReconnect = 0;
      return true;
    }
    // Copied before the new log-in, so that the message kept below tells why the list failed and
    // not what a later log-in left behind.
    const MisFailure failure = sims.LastFailure();
    if (ReconnectToSIMS(doc)) continue;
    CFetchStep::Run run;
    run.failed = true;
    run.detail = got ? std::string("SIMS gave no pupils")
                     : "SIMS did not answer for the list of pupils (" + failure.message +
                           (failure.description.empty() ? "" : ": " + failure.description) + ")";
    CFetchStep::Keep("SIMS pupils", run);
    doc.m_nSIMSReconnect = 0;
    return false;
  }
}

}  // namespace misimport

// Counts every row SIMS holds, before the roll mode is looked at, so it can be higher than the
// number AddTempData stores. 0 also stands for another interface type or a recordset that did not
// open.
int CParvistoPDoc::GetMISStudentCount() {
  long count = 0;
  if (InterfaceType != 1) {
    count = 0;
  } else if (SIMSAttendance7 != 0) {
    count = misimport::AskSims7StudentCount(*this);
  } else if (GetSIMS().GetStudentRecordset(m_nSIMSLoginHandle) == 1) {
    count = GetSIMS().CountStudentRows();
  }
  WriteLog("Total students found in MIS: " + std::to_string(count));
  return static_cast<int>(count);
}

void CParvistoPDoc::SetupLanguageData() {
  UpdateWait("Setting up language data", false, false, "");
  OdbcSession* session = GetLocalSession();
  if (session == nullptr) return;
  // All rows are read and the query closed before the first update, so the table is not changed
  // under an open cursor.
  std::vector<std::pair<std::string, std::string>> rows;
  OdbcQuery query;
  if (FAILED(query.Open(*session, "SELECT [RecID],[Language] FROM Temp2"))) return;
  for (HRESULT hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext())
    rows.emplace_back(query.GetText(0), query.GetText(1));
  query.Close();
  const calllist::CallRuleSettings settings = calllist::RuleSettingsFromDocument(*this);
  OdbcTransaction transaction(*session, true);
  for (const auto& [recId, language] : rows) {
    // The language text is replaced by its index, stored as text. The settings are read once,
    // before the loop, so every pupil is matched against the same ones.
    const int index = calllist::GetLanguageIndex(language, settings);
    session->ExecuteSQL(
        "UPDATE [Temp2] SET Language = ? WHERE RecID=?",
        {OdbcParam::Text(std::to_string(index)), OdbcParam::Text(CleanString(recId, 0))});
  }
  transaction.Commit();
}

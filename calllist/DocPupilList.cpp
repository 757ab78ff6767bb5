// The day's pupil list from the school's MIS, by interface type, and its re-load.
#include <vector>

#include "core/CommandWriteLock.h"
#include "core/DatabaseProblem.h"
#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "mis/ReportPupilLoad.h"
#include "mis/HelperDispatch.h"
#include "mis/SIMS.h"
#include "misimport/G2Tables.h"
#include "misimport/Sims7Pupils.h"
#include "misimport/SimsNetPupils.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"

int CParvistoPDoc::GetStudentData() {
  int result = 1;
  // A reader that stopped part way: what it staged is not the day's list.
  bool stopped = false;
  if (InterfaceType == 2) {
    result = GetTempStudentDataCMIS();
  } else if (InterfaceType == 8) {
    result = mis::LoadSEEMISPupils(this);
  } else if (InterfaceType == 11) {
    result = mis::LoadWSPupils(this);
  } else if (InterfaceType == 1 && SIMSAttendance7 != 0) {
    const int count = GetMISStudentCount();
    UpdateWait("Getting Student Data", true, false, "");
    GetTempStudentDataSIMS7(count);
  } else if (InterfaceType == 1) {
    stopped = AddTempData() < 0;
  } else if (InterfaceType == 12) {
    GetTempStudentDataG2(0);
    stopped = GetParentContactDataG2All() < 0;
  } else if (!mis::ReadHelperPupils(*this, &result)) {
    MessageBox("Please set your interface type", "Parvisto", MB_OK);
    return 1;
  }
  if (result != 0 && !stopped && CountTemp2() > 0) return result;

  // The start of the day stops on this result; without a word the program would simply
  // close, or go on with no pupils or part of them. What was staged goes, so that the next
  // start, finding no pupils, loads the whole list again.
  // A list the database could not take (its disk full or not written) is said as such: the
  // MIS was not at fault. Inside a command (Recheck data) the problem is left for its write
  // lock, which undoes the command's changes and says why.
  OdbcSession* local = GetLocalSession();
  const OdbcWriteProblem problem =
      local != nullptr && local->HasWriteProblem() && CCommandWriteLock::Active() == nullptr
          ? local->TakeWriteProblem()
          : OdbcWriteProblem::kNone;
  const bool disk = problem == OdbcWriteProblem::kFull || problem == OdbcWriteProblem::kWriteFailed;
  WriteLog(disk ? "Student data could not be stored: " + DiskProblemText(problem)
                : std::string("Student data could not be loaded from the MIS") +
                      (mis::IsHelperKind(m_nMISKind) ? " helper program" : "") +
                      " (interface type " + std::to_string(InterfaceType) + ")");
  DeleteTempTable();
  DeleteSEEMISParent();
  MessageBox(disk ? "Parvisto could not store the list of pupils from your MIS: " +
                        DiskProblemText(problem) +
                        "\n\nPlease make room on that disk (or check that it can be reached), "
                        "then start Parvisto again."
                  : std::string("Parvisto has been unable to download a list of student data "
                                "from your MIS\nPlease restart the application to try again"),
             "Parvisto", MB_OK | MB_ICONERROR);
  return 0;
}

void CParvistoPDoc::RecheckData() {
  ShowWait("Rechecking data - please wait", false, false);
  // The fetch step: the MIS helper programs run, and the MIS components are asked, while
  // nothing is locked or emptied, so that other workstations work on meanwhile and a MIS
  // that fails leaves the pupil list as it was.
  CFetchStep fetch;
  mis::FetchHelperPupils(*this);
  mis::AskReportQuestions(this);
  if (InterfaceType == 1 && SIMSAttendance7 == 0) {
    // A SIMS .net school's pupils come in one recordset.
    misimport::FetchSimsNetPupils(*this);
  } else if (InterfaceType == 1) {
    misimport::FetchSims7Pupils(*this);
  } else if (InterfaceType == 12) {
    misimport::FetchG2Tables(*this, true);
  } else if (InterfaceType == 2) {
    // CMIS's answers are kept; the write step stages the pupils from them.
    GetTempStudentDataCMIS();
  }
  if (!fetch.End(*this, "Recheck data")) return;
  // The write step's transaction: from the emptying of the pupil list to the commit after
  // its listed pupils are marked, as one piece (in between, another workstation's search
  // would find every pupil unmarked). What the MIS answered was fetched above: no helper
  // runs and no MIS component is asked inside it.
  CCommandWriteLock lock(*this, "Recheck data");
  if (!lock.Take("Rechecking data - please wait")) return;
  DeleteTempTable();
  if (GetStudentData() == 0) {
    // Told already; the list read in the morning stays.
    lock.Release();
    if (IsWaitOpen()) CloseWait();
    return;
  }
  OdbcSession* session = GetLocalSession();
  std::vector<std::string> recIds;
  OdbcQuery rows;
  if (session != nullptr &&
      SUCCEEDED(rows.Open(*session, "SELECT [RecID] FROM [CurrentDay] WHERE [SchoolID] = ?",
                          {OdbcParam::Int(SchID)}))) {
    for (HRESULT hr = rows.MoveFirst(); hr == S_OK; hr = rows.MoveNext())
      recIds.push_back(rows.GetText(0));
    rows.Close();
    OdbcTransaction transaction(*session);
    for (const std::string& recId : recIds) {
      std::string yrReg;
      OdbcQuery pupil;
      if (SUCCEEDED(pupil.Open(*session, "SELECT [Yr_Reg] FROM Temp2 WHERE [RecID] = ?",
                               {OdbcParam::Text(recId)})) &&
          pupil.MoveFirst() == S_OK)
        yrReg = pupil.GetText(0);
      session->ExecuteSQL(
          "UPDATE [CurrentDay] SET [Yr_Reg] = ? WHERE [RecID] = ? AND [SchoolID] = ?",
          {OdbcParam::Text(CleanString(yrReg, 0)), OdbcParam::Text(recId), OdbcParam::Int(SchID)});
      SetStudentSelected(recId, 1);
    }
    transaction.Commit();
  }
  // A question of the load is asked once the database is free again, and only of a list
  // that was kept.
  if (lock.Commit()) mis::AskAboutPupilsWithoutParents(this);
  if (IsWaitOpen()) CloseWait();
}

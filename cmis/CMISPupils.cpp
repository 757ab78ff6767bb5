// The CMIS pupil import: on-roll pupils of the set into Temp2, then house names.
#include <memory>

#include "cmis/CMIS.h"
#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"

namespace {

// The school whose house comes from the pupil record rather than the enrolment.
constexpr int kOwnHouseSchool = 3602;

std::string Quoted(const CParvistoPDoc* pDoc, const std::string& value) {
  return "'" + pDoc->CleanString(value, 0) + "'";
}

// An integer column in decimal; a NULL reads as empty rather than as 0, so that a
// missing year or house is not taken for a real one.
std::string IntText(const OdbcQuery& query, int position) {
  if (query.IsNull(static_cast<size_t>(position - 1))) return std::string();
  return std::to_string(CCMIS::Int(query, position));
}

}  // namespace

int CCMIS::CountStudents(CParvistoPDoc* pDoc) {
  const std::string P = Prefix(pDoc);
  const std::string set = pDoc->CleanString(pDoc->SetID, 0);
  int count = 0;
  ForEachCMISRow(pDoc,
                 "SELECT COUNT(*) FROM " + P + "[NSTUPERSONAL], " + P + "[STUDENTS]  WHERE " + P +
                     "[NSTUPERSONAL].[setId] = '" + set + "' AND " + P + "[STUDENTS].[SetId] = '" +
                     set + "' AND [LeftSchool]='N' AND " + P + "[NSTUPERSONAL].[StudentId] = " + P +
                     "[STUDENTS].[StudentId]",
                 [&](const OdbcQuery& q) {
                   if (count == 0) count = Int(q, 1);
                 });
  return count;
}

int CCMIS::CountStudentsWithClassGroup(CParvistoPDoc* pDoc) {
  const std::string P = Prefix(pDoc);
  const std::string set = pDoc->CleanString(pDoc->SetID, 0);
  std::string sql;
  if (pDoc->AttendType == 1) {
    sql = "SELECT COUNT(*) FROM " + P + "[NSTUPERSONAL] JOIN " + P +
          "[STUDENTS] ON [NSTUPERSONAL].[StudentId] = " + P + "[STUDENTS].[StudentId] JOIN " + P +
          "[Classgroup] ON " + P + "[Classgroup].ClassGroupID = " + P +
          "[STUDENTS].[ClassGroupID] WHERE " + P + "[NSTUPERSONAL].[setId] = '" + set + "' AND " +
          P + "[STUDENTS].[SetId] = '" + set + "' AND " + P + "[Classgroup].[SetId] ='" + set +
          "' AND [LeftSchool]='N' AND " + P + "[Classgroup].CrsYear = [CourseYear] and " + P +
          "[Classgroup].classgroupid = " + P + "students.classgroupid and " + P +
          "classgroup.courseid = " + P + "students.courseid";
  } else {
    sql = "SELECT COUNT(*) FROM " + P + "[NSTUPERSONAL], " + P + "[STUDENTS]," + P +
          "[Classgroup] WHERE " + P + "[NSTUPERSONAL].[setId] = '" + set +
          "' AND [STUDENTS].[SetId] = '" + set + "' AND [Classgroup].[SetId] ='" + set +
          "' AND [LeftSchool]='N' AND [NSTUPERSONAL].[StudentId] = [STUDENTS].[StudentId] AND "
          "[Classgroup].ClassGroupID = [STUDENTS].[ClassGroupID] AND [Classgroup].CrsYear = "
          "[CourseYear]";
  }
  int count = 0;
  ForEachCMISRow(pDoc, sql, [&](const OdbcQuery& q) {
    if (count == 0) count = Int(q, 1);
  });
  return count;
}

int CCMIS::SetupStudentData(CParvistoPDoc* pDoc) {
  const std::string P = Prefix(pDoc);
  const std::string set = pDoc->CleanString(pDoc->SetID, 0);
  const int pupils = CountStudents(pDoc);
  const int withClassGroup = CountStudentsWithClassGroup(pDoc);

  const std::string formA = "SELECT " + P +
                            "[NSTUPERSONAL].[StudentId], [Surname],[Forename],[CourseYear], "
                            "[ClassGroupID], " +
                            P + "[STUDENTS].[House1],[Cat12] FROM " + P + "[NSTUPERSONAL], " + P +
                            "[STUDENTS]  WHERE " + P + "[NSTUPERSONAL].[setId] = '" + set +
                            "' AND " + P + "[STUDENTS].[SetId] = '" + set +
                            "' AND [LeftSchool]='N' AND " + P +
                            "[NSTUPERSONAL].[StudentId] = " + P + "[STUDENTS].[StudentId]";
  std::string sql;
  bool hasClassName = false;
  if (withClassGroup < pupils || pDoc->Country != 0) {
    sql = formA;
  } else if (pDoc->AttendType == 1) {
    hasClassName = true;
    sql = "SELECT " + P + "[NSTUPERSONAL].[StudentId], [Surname],[Forename],[CourseYear], " + P +
          "[STUDENTS].[ClassGroupID], " + P +
          "[STUDENTS].[House1],[Cat12],[Classgroup].[Name] "
          "FROM " +
          P + "[NSTUPERSONAL] JOIN " + P + "[STUDENTS] ON [NSTUPERSONAL].[StudentId] = " + P +
          "[STUDENTS].[StudentId] JOIN " + P + "[Classgroup] ON " + P +
          "[Classgroup].ClassGroupID = " + P + "[STUDENTS].[ClassGroupID] WHERE " + P +
          "[NSTUPERSONAL].[setId] = '" + set + "' AND " + P + "[STUDENTS].[SetId] = '" + set +
          "' AND " + P + "[Classgroup].[SetId] ='" + set + "' AND [LeftSchool]='N' AND " + P +
          "[Classgroup].CrsYear = [CourseYear] and " + P + "[Classgroup].classgroupid = " + P +
          "students.classgroupid and " + P + "classgroup.courseid = " + P + "students.courseid";
  } else {
    hasClassName = true;
    sql =
        "SELECT [NSTUPERSONAL].[StudentId], [Surname],[Forename],[CourseYear], "
        "[STUDENTS].[ClassGroupID], [STUDENTS].[House1],[Cat12],[Classgroup].[Name] FROM "
        "[NSTUPERSONAL],[STUDENTS] , Classgroup WHERE [NSTUPERSONAL].[StudentId] = "
        "[STUDENTS].[StudentId] AND [Classgroup].ClassGroupID = [STUDENTS].[ClassGroupID] AND "
        "[NSTUPERSONAL].[setId] = '" +
        set + "' AND [STUDENTS].[SetId] = '" + set + "' AND [Classgroup].[SetId] ='" + set +
        "' AND [LeftSchool]='N' AND [Classgroup].CrsYear = [CourseYear] and "
        "[Classgroup].classgroupid = students.classgroupid and classgroup.courseid = "
        "students.courseid";
  }
  if (pDoc->SchID == kOwnHouseSchool) {
    hasClassName = false;
    sql = formA;
    const std::string from = "[STUDENTS].[House1],[Cat12] FROM ";
    sql.replace(sql.find(from), from.size(), "[NSTUPERSONAL].[House1],[Cat12] FROM ");
  }

  if (pupils == 0)
    pDoc->MessageBox("No student records found for CMIS SetID : " + pDoc->SetID +
                         "\n\nPlease check this is correct, then 'Force new day' to restart",
                     "Parvisto", MB_OK);
  pDoc->WriteLog("Students for setid " + pDoc->SetID + " : " + std::to_string(pupils));
  if (pDoc->IsWaitOpen()) pDoc->CloseWait();
  pDoc->ShowWait("Setting up student data", true, false);
  pDoc->SetWaitRange(pupils, 0);

  std::unique_ptr<OdbcTransaction> transaction;
  if (pupils > 0) {
    pDoc->WriteLog("DEBUG (TempStudentData):  " + sql);
    CCurrentDayTable& local = pDoc->GetCurrentDayTable();
    // Transaction: the whole list and then its house names, one commit (a pupil a statement
    // would take seconds, and each house name its own wait for the disk); local work only,
    // the MIS database read beside it, no dialog before the commit below.
    if (OdbcSession* session = pDoc->GetLocalSession())
      transaction = std::make_unique<OdbcTransaction>(*session);
    int n = 0, added = 0;
    ForEachCMISRow(pDoc, sql, [&](const OdbcQuery& q) {
      ++n;
      const std::string RecID = pDoc->CleanString(Text(q, 1), 0);
      const std::string Surname = pDoc->CleanString(Text(q, 2), 0);
      const std::string Forename = pDoc->CleanString(Text(q, 3), 0);
      const std::string Yr = IntText(q, 4);
      const std::string Reg = pDoc->CleanString(Text(q, 5), 0);
      const std::string House = IntText(q, 6);
      const std::string Language = pDoc->CleanString(Text(q, 7), 0);
      std::string className = hasClassName ? pDoc->CleanString(Text(q, 8), 0) : std::string();
      if (Yr.empty()) pDoc->WriteLog("No CourseYear for StudID:" + RecID);
      if (className.empty()) {
        pDoc->WriteLog("No ClassGroupName using " + Yr + Reg);
        className = Yr + Reg;
      }
      const std::string Yr_Reg = pDoc->AddYr == 1 ? Reg : pDoc->AddYr == 2 ? Yr : className;
      if (Surname.empty()) {
        pDoc->WriteLog("FAILED TO ADD: " + std::to_string(n) + " " + Surname + " sYr: " + Yr);
        return;
      }
      pDoc->WriteLog(std::to_string(n) + " SN:" + Surname + " FN:" + Forename + " Class:" + Reg +
                     " Yr:" + Yr + " YrReg: " + Yr_Reg + " StudID:" + RecID +
                     " Hse recnum:" + House);
      pDoc->SetWaitPos(++added);
      // Bound values: one text for every pupil, prepared once for the whole list.
      local.m_hr = local.m_pSession != nullptr && local.m_pSession->IsOpen()
                       ? local.m_pSession->ExecuteSQL(
                             "INSERT INTO Temp2 ([Forename],[RecID],[Surname],[Yr_Reg],[Yr],[Reg],"
                             "[House],[Language]) VALUES(?,?,?,?,?,?,?,?)",
                             {OdbcParam::Text(Forename), OdbcParam::Text(RecID),
                              OdbcParam::Text(Surname), OdbcParam::Text(Yr_Reg), OdbcParam::Text(Yr),
                              OdbcParam::Text(Reg), OdbcParam::Text(House),
                              OdbcParam::Text(Language)})
                       : E_FAIL;
    });
  }
  SetupHouseNames(pDoc);
  if (transaction && FAILED(transaction->Commit()))
    pDoc->WriteLog("SetupStudentData: the pupils could not be committed");
  return 1;
}

void CCMIS::SetupHouseNames(CParvistoPDoc* pDoc) {
  const std::string P = Prefix(pDoc);
  CCurrentDayTable& local = pDoc->GetCurrentDayTable();
  ForEachCMISRow(pDoc,
                 "SELECT [NAME],[RecordNum] FROM " + P +
                     "[NSTUHOUSE1] WHERE [SetId] = " + Quoted(pDoc, pDoc->SetID),
                 [&](const OdbcQuery& q) {
                   local.ExecuteSQL("UPDATE Temp2 SET [House] = " + Quoted(pDoc, Text(q, 1)) +
                                    " WHERE [House] = '" + std::to_string(Int(q, 2)) + "'");
                 });
}

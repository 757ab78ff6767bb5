// The CMIS pupil import: on-roll pupils of the set into Temp2, then house names.
#include <memory>

#include <utility>
#include <vector>

#include "cmis/CMIS.h"
#include "cmis/PupilListWriter.h"
#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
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
std::string IntText(const CCMIS::Row& query, int position) {
  if (query.IsNull(static_cast<size_t>(position - 1))) return std::string();
  return std::to_string(CCMIS::Int(query, position));
}

}  // namespace

int CCMIS::CountStudents(CParvistoPDoc* pDoc) {
  const std::string P = Prefix(pDoc);
  const std::string set = pDoc->CleanString(pDoc->SetID, 0);
  int count = 0;
  const int read = ForEachCMISRow(
      pDoc,
      "SELECT COUNT(*) FROM " + P + "[NSTUPERSONAL], " + P + "[STUDENTS]  WHERE " + P +
          "[NSTUPERSONAL].[setId] = '" + set + "' AND " + P + "[STUDENTS].[SetId] = '" + set +
          "' AND [LeftSchool]='N' AND " + P + "[NSTUPERSONAL].[StudentId] = " + P +
          "[STUDENTS].[StudentId]",
      [&](const CCMIS::Row& q) {
        if (count == 0) count = Int(q, 1);
      });
  // A count CMIS did not give is not a school without pupils.
  return read < 0 ? -1 : count;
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
  const int read = ForEachCMISRow(pDoc, sql, [&](const CCMIS::Row& q) {
    if (count == 0) count = Int(q, 1);
  });
  // Not given is not "none with a class group": that would stage the list without its
  // class names.
  return read < 0 ? -1 : count;
}

int CCMIS::SetupStudentData(CParvistoPDoc* pDoc) {
  const std::string P = Prefix(pDoc);
  const std::string set = pDoc->CleanString(pDoc->SetID, 0);
  const int pupils = CountStudents(pDoc);
  // The pupils with a class group decide between the list's forms only where the class
  // group's name can be used; elsewhere CMIS is not asked for them.
  const bool classNameMayBeUsed = pDoc->Country == 0 && pDoc->SchID != kOwnHouseSchool;
  const int withClassGroup =
      pupils > 0 && classNameMayBeUsed ? CountStudentsWithClassGroup(pDoc) : 0;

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
  if (!classNameMayBeUsed || withClassGroup < pupils) {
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

  // CMIS that did not answer is said as such, by the caller, and nothing is staged: the
  // day's list is not taken for a school without pupils or for part of its pupils.
  const auto notAnswered = [&](const std::string& what) {
    CCMIS::NotAnswered(pDoc, what);
    Log(pDoc, "SetupStudentData: CMIS did not answer for " + what + " of SetID " + pDoc->SetID);
    return 0;
  };
  if (pupils < 0) return notAnswered("the count of pupils on roll");
  if (withClassGroup < 0) return notAnswered("the count of pupils with a class group");
  if (pupils == 0 && !CFetchStep::Fetching())
    pDoc->MessageBox("No student records found for CMIS SetID : " + pDoc->SetID +
                         "\n\nPlease check this is correct, then 'Force new day' to restart",
                     "Parvisto", MB_OK);
  Log(pDoc, "Students for setid " + pDoc->SetID + " : " + std::to_string(pupils));
  if (!CFetchStep::Fetching()) {
    if (pDoc->IsWaitOpen()) pDoc->CloseWait();
    pDoc->ShowWait("Setting up student data", true, false);
    pDoc->SetWaitRange(pupils, 0);
  }

  // CMIS is read first, all of it, and the list written after: a slow or busy CMIS
  // server then keeps no other workstation from writing to the shared database.
  struct Pupil {
    std::string recId, surname, forename, yr, reg, house, language, className;
  };
  std::vector<Pupil> read;
  if (pupils > 0) {
    read.reserve(static_cast<size_t>(pupils));
    Log(pDoc, "DEBUG (TempStudentData):  " + sql);
    const int rows = ForEachCMISRow(pDoc, sql, [&](const CCMIS::Row& q) {
      // Each value is copied once: the text CMIS gave is cleaned where it lies.
      read.push_back({CleanString(Text(q, 1), 0), CleanString(Text(q, 2), 0),
                      CleanString(Text(q, 3), 0), IntText(q, 4), CleanString(Text(q, 5), 0),
                      IntText(q, 6), CleanString(Text(q, 7), 0),
                      hasClassName ? CleanString(Text(q, 8), 0) : std::string()});
    });
    if (rows < 0) return notAnswered("the list of pupils");
  }
  std::vector<std::pair<std::string, int>> houses;
  const int houseRows = ForEachCMISRow(pDoc,
                 "SELECT [NAME],[RecordNum] FROM " + P +
                     "[NSTUHOUSE1] WHERE [SetId] = " + Quoted(pDoc, pDoc->SetID),
                 [&](const CCMIS::Row& q) {
                   houses.emplace_back(pDoc->CleanString(Text(q, 1), 0), Int(q, 2));
                 });
  // The list without them would show each pupil's house as its record number.
  if (houseRows < 0) return notAnswered("the house names");
  if (CFetchStep::Fetching()) return 1;

  CCurrentDayTable& local = pDoc->GetCurrentDayTable();
  // Transaction: the whole list and then its house names, one commit (a pupil a statement
  // would take seconds, and each house name its own wait for the disk); local work only,
  // from what CMIS answered above, no dialog before the commit below.
  std::unique_ptr<OdbcTransaction> transaction;
  if (OdbcSession* session = pDoc->GetLocalSession();
      session != nullptr && (!read.empty() || !houses.empty()))
    transaction = std::make_unique<OdbcTransaction>(*session);
  std::vector<PupilListRow> rows;
  rows.reserve(read.size());
  int n = 0, added = 0;
  std::string line;  // the pupils' log lines, made in one buffer kept from pupil to pupil
  for (Pupil& p : read) {
    ++n;
    if (p.yr.empty()) pDoc->WriteLog("No CourseYear for StudID:" + p.recId);
    if (p.className.empty()) {
      p.className.assign(p.yr).append(p.reg);
      pDoc->WriteLog(line.assign("No ClassGroupName using ").append(p.className));
    }
    std::string Yr_Reg = pDoc->AddYr == 1 ? p.reg : pDoc->AddYr == 2 ? p.yr : p.className;
    if (p.surname.empty()) {
      pDoc->WriteLog("FAILED TO ADD: " + std::to_string(n) + " " + p.surname + " sYr: " + p.yr);
      continue;
    }
    line.assign(std::to_string(n))
        .append(" SN:")
        .append(p.surname)
        .append(" FN:")
        .append(p.forename)
        .append(" Class:")
        .append(p.reg)
        .append(" Yr:")
        .append(p.yr)
        .append(" YrReg: ")
        .append(Yr_Reg)
        .append(" StudID:")
        .append(p.recId)
        .append(" Hse recnum:")
        .append(p.house);
    pDoc->WriteLog(line);
    pDoc->SetWaitPos(++added);
    rows.push_back({std::move(p.forename), std::move(p.recId), std::move(p.surname),
                    std::move(Yr_Reg), std::move(p.yr), std::move(p.reg), std::move(p.house),
                    std::move(p.language)});
  }
  // Bound values, a chunk of pupils a statement, then every house name in one.
  if (!rows.empty() || !houses.empty())
    local.m_hr = CPupilListWriter(local.m_pSession).Write(std::move(rows), houses);
  if (transaction && FAILED(transaction->Commit()))
    pDoc->WriteLog("SetupStudentData: the pupils could not be committed");
  return 1;
}

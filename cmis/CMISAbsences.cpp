// The day's CMIS absence and late marks, code by code, handed to the call list.
#include <cctype>
#include <memory>
#include <optional>

#include "calllist/SearchReadsAhead.h"
#include "cmis/CMIS.h"
#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "platform/Clock.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"

namespace {

// The demonstration school, whose lesson marks come from a table of their own.
constexpr int kDemoSchool = 16086;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

namespace {

// The session whose read transaction a search began; only that one is ended.
OdbcSession* g_misReads = nullptr;

}  // namespace

void CCMIS::EndMisReads(CParvistoPDoc* pDoc) {
  OdbcSession* mis = pDoc->GetCMISDatabase().m_pSession;
  if (mis != nullptr && mis == g_misReads && mis->IsOpen() && mis->InTransaction())
    mis->CommitTransaction();
  g_misReads = nullptr;
}

int CCMIS::SearchAbsences(CParvistoPDoc* pDoc, int mode) {
  // Which marks mean absent or late comes from the codes' categories and the roll calls,
  // read at the start of the day. When none of the list's codes is known, or the roll
  // calls are missing, they are read again; a CMIS that still does not answer, or a set
  // none of whose categories carries one of the school's codes, is said, never taken for a
  // day without absences.
  const std::string& searched = mode == 0 ? pDoc->ReasonCodes : pDoc->LateCodes;
  const bool walked = (mode == 0 && (pDoc->AM == 1 || pDoc->PM == 1)) ||
                      (mode == 1 && (pDoc->LATE == 1 || pDoc->LATEPM == 1));
  auto anyKnown = [&] {
    for (size_t start = 0, semicolon;
         (semicolon = searched.find(';', start)) != std::string::npos && semicolon > start;
         start = semicolon + 1)
      if (!GetCatMapValue(searched.substr(start, semicolon - start), pDoc).empty()) return true;
    return false;
  };
  const bool listed = walked && searched.find(';') != std::string::npos && searched[0] != ';';
  bool known = anyKnown();
  if ((!known && listed) || pDoc->m_strCMISAMRollCall.empty()) {
    const std::string why = pDoc->m_strCMISAMRollCall.empty()
                                ? std::string("The session times are not known")
                                : "None of the codes searched (" + searched +
                                      ") is in the attendance-code table";
    if (!ReadCodesAgain(pDoc, why)) {
      NotAnswered(pDoc, "the attendance codes and session times");
      return 0;
    }
    known = anyKnown();
  }
  if (!known && listed) {
    const std::string detail =
        std::string("none of the school's ") + (mode == 0 ? "absence" : "late") + " codes (" +
        searched + ") is an attendance code of CMIS for the set " + pDoc->SetID +
        ", so no mark could be searched for. Please check the codes in Settings against the "
        "attendance codes in CMIS";
    Log(pDoc, "SearchAbsences: " + detail);
    CFetchStep::NotAnswered("CMIS attendance codes", detail);
    return 0;
  }
  // The pupils' rows are written in one transaction; a failed search leaves none behind.
  // A command's fetch step only reads CMIS, holding nothing of the local database.
  std::unique_ptr<OdbcTransaction> transaction;
  if (OdbcSession* session = pDoc->GetLocalSession(); session != nullptr && !CFetchStep::Fetching())
    transaction = std::make_unique<OdbcTransaction>(*session);
  // Inside it, each session's call list is read once for all the codes searched.
  std::optional<calllist::SearchListedSessions> listedSessions;
  if (transaction) listedSessions.emplace();
  // The MIS database is read in one read transaction for the whole search, which asks
  // nothing of the service or a helper: its file lock is taken once, not once for each of
  // the three or four reads of every mark. It ends with the search, or before a message.
  OdbcSession* mis = pDoc->GetCMISDatabase().m_pSession;
  if (mis != nullptr && mis->IsOpen() && mis != pDoc->GetLocalSession() && !mis->InTransaction() &&
      mis->BeginTransaction(false) == S_OK)
    g_misReads = mis;
  struct EndReads {
    CParvistoPDoc* doc;
    ~EndReads() { EndMisReads(doc); }
  } endReads{pDoc};
  int total = 0;
  auto walk = [&](const std::string& list, int late) {
    size_t start = 0;
    for (;;) {
      const size_t semicolon = list.find(';', start);
      if (semicolon == std::string::npos) break;
      const std::string code = list.substr(start, semicolon - start);
      if (code.empty()) break;
      const std::string value = GetCatMapValue(code, pDoc);
      Log(pDoc, (late ? "Searching for late code: " : "Searching for absence code: ") + value);
      if (!value.empty()) total += FindStudentsWithMark(value, pDoc, late);
      start = semicolon + 1;
    }
  };
  if (mode == 0) {
    if (pDoc->AM == 1 || pDoc->PM == 1) walk(pDoc->ReasonCodes, 0);
    if (pDoc->SchID == kDemoSchool && pDoc->LESSON != 0) total += GetDemoLessonMarks(pDoc);
  } else if (mode == 1) {
    if (pDoc->LATE == 1 || pDoc->LATEPM == 1) walk(pDoc->LateCodes, 1);
  }
  EndMisReads(pDoc);
  if (transaction && FAILED(transaction->Commit()))
    pDoc->WriteLog("SearchAbsences: the call-list rows could not be committed");
  Log(pDoc, "Sessions found:  " + std::to_string(total));
  return total;
}

int CCMIS::FindStudentsWithMark(const std::string& catMapValue, CParvistoPDoc* pDoc, int late) {
  const std::tm now = pv::LocalTime(pv::GetClock().Now());
  const std::string day = std::to_string(now.tm_mday);
  const std::string set = pDoc->CleanString(pDoc->SetID, 0);
  // The category value comes from the code table; only a number may stand here.
  const std::string value = std::to_string(std::atoi(catMapValue.c_str()));
  auto clause = [&](const std::string& rollCall) {
    return "[RollCallId]='" + pDoc->CleanString(rollCall, 0) + "' AND SetId ='" + set +
           "' AND [CalYear]=" + std::to_string(now.tm_year + 1900) +
           " AND [CalMonth]=" + std::to_string(now.tm_mon + 1) + " AND [Day" + day + "] =" + value;
  };
  const bool am = (pDoc->AM == 1 && late == 0) || (pDoc->LATE == 1 && late == 1);
  const bool pm = (pDoc->PM == 1 && late == 0) || (pDoc->LATEPM == 1 && late == 1);
  std::string where;
  if (am) where = clause(pDoc->m_strCMISAMRollCall);
  if (pm) where += (where.empty() ? "" : " OR ") + clause(pDoc->m_strCMISPMRollCall);
  const std::string sql = "SELECT [StudentId], [RollCallId], [Day" + day + "] FROM " +
                          Prefix(pDoc) + " [NSTUATTDATA] WHERE " + where;
  Log(pDoc, "DEBUG 1:  " + sql);

  // The rows are read first: adding a pupil queries the CMIS session again.
  struct Row {
    std::string id, rollCall;
    int mark;
  };
  std::vector<Row> rows;
  const int read = ForEachCMISRow(pDoc, sql, [&](const CCMIS::Row& q) {
    rows.push_back({Text(q, 1), Upper(Text(q, 2)), Int(q, 3)});
  });
  if (read < 0) CCMIS::NotAnswered(pDoc, late ? "the day's late marks" : "the day's absence marks");
  // The fetch step asks CMIS for the relations and contacts of all the pupils the marks
  // name in a few statements, whose answers then answer each pupil's own questions. Both
  // steps read those pupils' rows of the pupil list at once (the fetch step, which only
  // decides whom to ask about, their names), and the write step (inside its transaction)
  // the call list of each session once.
  std::vector<std::string> ids;
  ids.reserve(rows.size());
  for (const Row& r : rows) ids.push_back(r.id);
  if (CFetchStep::Fetching()) ReadParentContactsAhead(ids, pDoc);
  const calllist::SearchReadsAhead localReads(*pDoc, ids, CFetchStep::Fetching());
  const std::string& amCode = pDoc->m_strCMISAMRollCall;
  const std::string& pmCode = pDoc->m_strCMISPMRollCall;
  int count = 0;
  for (const Row& r : rows) {
    std::string session;
    if (late == 0) {
      if (!amCode.empty() && r.rollCall.find(amCode) != std::string::npos)
        session = "AM";
      else if (!pmCode.empty() && r.rollCall.find(pmCode) != std::string::npos)
        session = "PM";
    } else {
      if (r.rollCall == amCode)
        session = "LATE AM";
      else if (r.rollCall == pmCode)
        session = "LATE PM";
    }
    if (session.empty()) Log(pDoc, "No valid session found");
    const std::string code = GetCodeFromCatMapValue(r.mark, pDoc);
    Log(pDoc, "Mark = " + code + " Num = " + std::to_string(r.mark));
    if (!session.empty() && pDoc->AddStudent(r.id, session, code) != 0) ++count;
  }
  return count;
}

int CCMIS::GetDemoLessonMarks(CParvistoPDoc* pDoc) {
  struct Row {
    std::string id, lesson, code;
  };
  std::vector<Row> rows;
  const int read = ForEachCMISRow(pDoc, "SELECT [ID], [Lesson], [Code] FROM [BETTDemo]",
                                  [&](const CCMIS::Row& q) {
                                    rows.push_back({Text(q, 1), Text(q, 2), Text(q, 3)});
                                  });
  if (read < 0) CCMIS::NotAnswered(pDoc, "the day's lesson marks");
  int count = 0;
  for (const Row& r : rows) {
    Log(pDoc, "Student: " + r.id + " Lesson = " + r.lesson + " Code = " + r.code);
    const bool codeMatches = r.code.find_first_of(pDoc->ReasonCodes) != std::string::npos;
    if (codeMatches && pDoc->LessonCodes.find(r.lesson) != std::string::npos &&
        pDoc->AddStudent(r.id, "LESSON " + r.lesson, r.code) != 0)
      ++count;
  }
  return count;
}

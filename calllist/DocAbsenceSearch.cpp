// Get Absent Students, Get Late Students and Select Students, and AddStudent, through
// which every MIS reader puts a pupil on the call list.
#include <map>

#include "calllist/DocRuleSettings.h"
#include "calllist/PhoneNumberRules.h"
#include "calllist/SearchReadsAhead.h"
#include "calllist/StudentContacts.h"
#include "core/CommandWriteLock.h"
#include "core/DateHelpers.h"
#include "core/FetchStep.h"
#include "core/DatabaseProblem.h"
#include "core/ParvistoPDoc.h"
#include "misimport/SimsContacts.h"
#include "misimport/SimsNetPupils.h"
#include "mis/HelperDispatch.h"
#include "platform/Clock.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/Prompter.h"

int CParvistoPDoc::AddStudent(const std::string& recId, const std::string& session,
                              const std::string& mark) {
  OdbcSession* local = GetLocalSession();
  if (local == nullptr) return 0;
  // Inside a search's write step the pupils of its list of marks were read at once.
  calllist::SearchReadsAhead* ahead = calllist::SearchReadsAhead::Current();
  // The pupil's values: those read at once, where they were, or its own statement's.
  std::string own[calllist::kPupilColumns];
  const std::string* v[calllist::kPupilColumns];
  if (ahead == nullptr || !ahead->Pupil(recId, v)) {
    OdbcQuery query;
    if (FAILED(query.Open(*local, calllist::PupilSql(*this), {OdbcParam::Text(recId)}))) return 0;
    if (query.MoveFirst() == S_OK)
      for (int i = 0; i < calllist::kPupilColumns; ++i)
        own[i] = query.GetText(static_cast<size_t>(i));
    for (int i = 0; i < calllist::kPupilColumns; ++i) v[i] = &own[i];
  }
  const std::string &forename = *v[0], &surname = *v[1], &yrReg = *v[2], &parentRecId = *v[4],
                    &house = *v[5], &language = *v[6], &yr = *v[7], &reg = *v[8];
  if (surname.size() < 2 || forename.size() < 2) {
    WriteLog("NOT Adding student: '" + recId + "' " + session + "' '" + mark + "' '" + parentRecId +
             "' '" + house + "' '" + yr + "' '" + reg);
    return 0;
  }
  // The session's call list, read once in the write step, is kept right as pupils are
  // listed; a row that could not be written lists nobody.
  std::unordered_set<std::string>* listed =
      ahead != nullptr && !CFetchStep::Fetching() ? ahead->Listed(session) : nullptr;
  if (!calllist::AddStudentContacts(*this, recId, surname, forename, yrReg, yr, reg, session, mark,
                                    parentRecId, *v[10], house, language, *v[9], listed))
    return 0;
  if (listed != nullptr && FAILED(GetCurrentDayTable().m_hr))
    listed->erase(calllist::ListedKey(recId));
  // The line is put together in one piece of room, its values one after another.
  std::string line = "Adding student: '";
  line.reserve(128);
  const std::string* const values[] = {&surname, &forename, &yrReg, &session, &mark,
                                       &parentRecId, &house, &yr, &reg};
  for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i) {
    if (i > 0) line += "' '";
    line += *values[i];
  }
  WriteLog(line);
  return 1;
}

int CParvistoPDoc::MakePhoneDescription(const std::string& name1, const std::string& name2,
                                        int homeLength, int mobile1Length, int mobile2Length,
                                        int work1Length, int work2Length, int email1, int email2,
                                        int email3, int email4, std::string out[6]) {
  return calllist::MakePhoneDescription(calllist::RuleSettingsFromDocument(*this), name1, name2,
                                        homeLength, mobile1Length, mobile2Length, work1Length,
                                        work2Length, email1, email2, email3, email4, out[0], out[1],
                                        out[2], out[3], out[4], out[5]);
}

namespace {

// The reader of the school's MIS for the search, by kind or interface type; the number of
// pupils AddStudent took. In a command's fetch step the readers only ask the MIS.
int ReadAttendance(CParvistoPDoc& doc, int mode) {
  int count = 0;
  if (doc.m_nMISKind == 1) {
    count = doc.GetAbsentStudentsCMIS(mode);
  } else if (doc.m_nMISKind == 0) {
    count = doc.GetAbsentStudentsSIMS(mode);
  } else if (doc.m_nMISKind == 2) {
    count = doc.GetAbsentG2Students(mode);
  } else if (doc.InterfaceType == 8) {
    count = doc.GetAttendanceReportPath(mode);
  } else if (doc.InterfaceType == 11) {
    count = doc.GetAbsentStudentsWS(mode);
  } else {
    mis::SearchHelperAttendance(doc, mode, &count);
  }
  return count;
}

// The search's fetch step: the MIS is asked for the marks, and for the contacts of the
// pupils they list, while nothing is held or written. The report files of SEEMIS and
// Vadide Zuzuze schools are read in the write step.
void FetchAttendance(CParvistoPDoc& doc, int mode) {
  if (doc.m_nMISKind == 0 && doc.SIMSAttendance7 == 0 && !misimport::FetchSimsNetPupils(doc))
    return;
  if (doc.m_nMISKind <= 2 || mis::IsHelperKind(doc.m_nMISKind)) ReadAttendance(doc, mode);
}

}  // namespace

int CParvistoPDoc::SearchAttendanceData(int mode) {
  const bool lates = mode == 1;
  ShowWait(lates ? "Searching For Late Students" : "Searching Attendance Data", true, false);
  WriteLog(lates ? "Get late students btn pressed" : "Get absent students btn pressed - NOT LATES");
  const int count = ReadAttendance(*this, mode);
  if (count != 0 && !lates) ApplyDetailRewriteRules();
  WriteLog(std::to_string(count) + (lates ? " new lates found" : " new absences found"));
  return count;
}

namespace {

void RunSearchCommand(CParvistoPDoc& doc, int mode) {
  if (doc.m_bBusy) return;
  doc.m_bBusy = 1;
  ForgetDatabaseProblems(doc);
  const bool lates = mode == 1;
  const std::string command = lates ? "Get Late Students" : "Get Absent Students";
  // The MIS is asked first, in a fetch step that holds nothing and writes nothing: the
  // day's marks and the contacts of the pupils they list (SIMS, CMIS, the Integris G2
  // link, the MIS helper programs). A MIS that fails stops the command there, said once
  // in words, with nothing changed; "no new pupils" is said only when it answered with
  // none.
  // The command's write transaction then runs on those answers: from the search's first
  // read of the pupil list to the one commit after the validation pass, so that the new
  // rows and their pupils' marks are one piece (another workstation's search waits for
  // it, then finds those pupils marked and listed and leaves them out); each pupil is
  // looked for in the list again inside it. The last-absent lookup asks the service after
  // the commit, holding nothing, and stores its answers in a short transaction of its own.
  const std::string waitText = lates ? "Searching For Late Students" : "Searching Attendance Data";
  CFetchStep fetch;
  // The fetch step's reads of the pupil list wait, behind the window, for a database held
  // elsewhere.
  if ((doc.m_nMISKind == 0 || doc.m_nMISKind == 1) && !WaitForDatabase(doc, command, waitText)) {
    doc.m_bBusy = 0;
    return;
  }
  doc.ShowWait(waitText, false, false);
  FetchAttendance(doc, mode);
  if (!fetch.End(doc, command)) {
    doc.m_bBusy = 0;
    return;
  }
  CCommandWriteLock lock(doc, command);
  const bool ran = lock.Take(waitText);
  if (ran) {
    const int count = doc.SearchAttendanceData(mode);
    if (fetch.Failed()) {
      // A report file read now (SEEMIS, Vadide Zuzuze) was missing, cut or of another day:
      // what the search wrote from it is undone, and said as the fetch step says it.
      lock.Release();
      fetch.SayNotAnswered(doc, command);
      if (doc.IsWaitOpen()) doc.CloseWait();
      doc.m_bBusy = 0;
      return;
    }
    doc.ValidateData();
    // A failure is told by the lock, before anything that would read as success.
    if (lock.Commit()) {
      if (count > 0)
        doc.m_strSearchNote = std::to_string(count) + (lates ? " late" : " absent") +
                              (count == 1 ? " pupil added. " : " pupils added. ");
      fetch.SayLeftOut(doc, command, "The other pupils have been listed.");
      if (count == 0 && !fetch.AnyLeftOut()) {
        // After a Force New Day on the same date the list starts empty and the pupils
        // already called are left out: the office is told where they are.
        const std::string earlier = calllist::CalledEarlierText(
            calllist::CountCalledEarlierToday(doc));
        doc.MessageBox(std::string(lates ? "No new late pupils found" : "No new absent pupils found") +
                           (earlier.empty() ? "" : "\n\n" + earlier),
                       "Parvisto", MB_OK | MB_ICONINFORMATION);
      }
      if (doc.XMLMode == 0)
        doc.GetLastAbsent();
      else
        doc.GetLastAbsentMSXML();
      ReportDatabaseProblem(doc, command);
    }
  }
  if (doc.IsWaitOpen()) doc.CloseWait();
  // Nothing changed when the lock was not had; the list would wait for the held file.
  if (ran) doc.RefreshViews();
  doc.m_bBusy = 0;
}

}  // namespace

void CParvistoPDoc::OnGetAbsentStudents() { RunSearchCommand(*this, 0); }

void CParvistoPDoc::OnGetLateStudents() { RunSearchCommand(*this, 1); }

void CParvistoPDoc::OnSelectStudents() {
  WriteLog("Select Students button pressed");
  if (m_nLastDbBusy == 1) WriteLog("Database busy - trying to stop");
  // The dialog writes the chosen pupils' rows, and validates the list, itself when it
  // closes with OK.
  std::map<std::string, std::string> fields;
  if (Prompter().RunDialog("CSelectPupilsDlg", fields) != IDOK) {
    ShowDeferredMessages();
    return;
  }
  // While another workstation sends, the service is not asked for the last absences; the
  // dialog's wait window still closes, what it raised holding the database is shown, and
  // the list shows the rows it added.
  if (m_nLastDbBusy == 0) {
    ShowWait("Validating phone numbers", false, false);
    if (XMLMode == 0)
      GetLastAbsent();
    else
      GetLastAbsentMSXML();
  }
  if (IsWaitOpen()) CloseWait();
  RefreshViews();
}

namespace calllist {

namespace {

// A pupil the service holds a call of today's for the session counts as listed: after a
// Force New Day on the same date the call list starts empty, and the first start reads
// the day's calls back into the Last Day Used list; the parents are not called twice,
// and the day's report keeps one row a pupil. The call is seen in the Report Wizard, as
// the Force New Day warning says.
const char* const kCalledToday =
    " UNION SELECT [RecID] FROM [PreviousDay] WHERE [SchoolID] = ? AND [Session] = ? AND "
    "[CallID] > 0 AND [Date] = ?";

std::string Today() { return DateToText(static_cast<PvTime>(pv::GetClock().Now())); }

}  // namespace

bool IsListed(CParvistoPDoc& doc, const std::string& recId, const std::string& session) {
  OdbcSession* local = doc.GetLocalSession();
  if (local == nullptr) return false;
  OdbcQuery query;
  return SUCCEEDED(query.Open(
             *local,
             std::string("SELECT COUNT(*) FROM (SELECT [RecID] FROM [CurrentDay] "
                         "WHERE [SchoolID] = ? AND [Session] = ?") +
                 kCalledToday + ") WHERE [RecID] = ?",
             {OdbcParam::Int(doc.SchID), OdbcParam::Text(session), OdbcParam::Int(doc.SchID),
              OdbcParam::Text(session), OdbcParam::Text(Today()), OdbcParam::Text(recId)})) &&
         query.MoveFirst() == S_OK && query.GetInt(0) > 0;
}

long long CountCalledEarlierToday(CParvistoPDoc& doc, OdbcSession* session) {
  if (session == nullptr) session = doc.GetLocalSession();
  if (session == nullptr) return 0;
  OdbcQuery query;
  if (FAILED(query.Open(*session,
                        "SELECT COUNT(*) FROM [PreviousDay] WHERE [SchoolID] = ? AND "
                        "[CallID] > 0 AND [Date] = ? AND [RecID] NOT IN (SELECT [RecID] FROM "
                        "[CurrentDay] WHERE [SchoolID] = ? AND [RecID] IS NOT NULL)",
                        {OdbcParam::Int(doc.SchID), OdbcParam::Text(Today()),
                         OdbcParam::Int(doc.SchID)})) ||
      query.MoveFirst() != S_OK)
    return 0;
  return query.GetInt(0);
}

std::string CalledEarlierText(long long pupils) {
  if (pupils <= 0) return {};
  return (pupils == 1 ? std::string("1 pupil was") : std::to_string(pupils) + " pupils were") +
         " sent to the service earlier today, before the day was started again (Force New "
         "Day). They are not called twice: their calls and the parents' answers are in the "
         "Report Wizard.";
}

std::string ListedKey(const std::string& recId) {
  std::string key = recId;
  for (char& ch : key)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return key;
}

bool ReadListed(CParvistoPDoc& doc, const std::string& session,
                std::unordered_set<std::string>* listed) {
  listed->clear();
  OdbcSession* local = doc.GetLocalSession();
  if (local == nullptr) return false;
  OdbcQuery query;
  HRESULT hr = query.Open(
      *local,
      std::string("SELECT [RecID] FROM [CurrentDay] WHERE [SchoolID] = ? AND [Session] = ?") +
          kCalledToday,
      {OdbcParam::Int(doc.SchID), OdbcParam::Text(session), OdbcParam::Int(doc.SchID),
       OdbcParam::Text(session), OdbcParam::Text(Today())});
  for (hr = SUCCEEDED(hr) ? query.MoveFirst() : hr; hr == S_OK; hr = query.MoveNext())
    if (!query.IsNull(0)) listed->insert(ListedKey(query.GetText(0)));
  return !FAILED(hr);
}

bool AddStudentContacts(CParvistoPDoc& doc, const std::string& recId, const std::string& surname,
                        const std::string& forename, const std::string& yrReg,
                        const std::string& yr, const std::string& reg, const std::string& session,
                        const std::string& mark, const std::string& parentRecId,
                        const std::string& parentRecId2, const std::string& house,
                        const std::string& language, const std::string& homeLanguage,
                        std::unordered_set<std::string>* listed) {
  if (CFetchStep::Fetching()) {
    // The fetch step asks SIMS or CMIS for the contacts of each pupil the search would
    // list, and writes nothing; the write step lists them with what the MIS answered.
    // The call list of the session is read once in the step, not once a pupil.
    bool isListed = false;
    if (doc.m_nMISKind == 0 || doc.m_nMISKind == 1) {
      CFetchStep::LocalReads* reads = CFetchStep::FetchReads();
      if (reads == nullptr) {
        isListed = IsListed(doc, recId, session);
      } else {
        auto found = reads->listed.find(session);
        if (found == reads->listed.end()) {
          found = reads->listed.emplace(session, std::unordered_set<std::string>()).first;
          // A call list that cannot be read lists nobody: every pupil is asked, as before.
          ReadListed(doc, session, &found->second);
        }
        isListed = found->second.count(ListedKey(recId)) > 0;
      }
    }
    if (doc.m_nMISKind == 0 && !isListed) {
      CFetchStep::Contacts contacts;
      misimport::ReadSimsContacts(doc, recId, &contacts);
    } else if (doc.m_nMISKind == 1 && !isListed) {
      doc.GetParentContactDataCMIS(recId, surname, forename, yrReg, yr, reg, session, mark,
                                   parentRecId, 0, house, language);
    }
    return false;
  }
  // Another workstation may have listed the pupil since this one read the pupil list:
  // the list keeps one row per pupil and session, and the pupil stays marked as taken.
  if (listed != nullptr ? listed->count(ListedKey(recId)) > 0 : IsListed(doc, recId, session)) {
    doc.WriteLog("NOT Adding student: '" + recId + "' " + session +
                 " is in the call list already, or was called today");
    doc.SetStudentSelected(recId, 1);
    // The pupil rows read ahead no longer say which pupils are free.
    if (SearchReadsAhead* ahead = SearchReadsAhead::Current()) ahead->ForgetPupils();
    return false;
  }
  if ((doc.m_nMISKind == 0 || doc.m_nMISKind == 1) && CFetchStep::Writing() &&
      CFetchStep::MadeContacts(recId) == nullptr) {
    // Its contacts did not come from the MIS (the command says so at its end), or it was
    // listed for the search after the MIS was asked: its contacts would be asked with the
    // database held. The pupil stays free, and the next press takes it.
    doc.WriteLog("NOT Adding student: '" + recId + "' " + session +
                 (CFetchStep::LeftOut(recId)
                      ? " - the MIS did not give its contacts; it is added at the next press"
                      : " was not asked of the MIS before the write; it is added at the next "
                        "press"));
    return false;
  }
  if (doc.m_nMISKind == 1) {
    doc.GetParentContactDataCMIS(recId, surname, forename, yrReg, yr, reg, session, mark,
                                 parentRecId, 0, house, language);
  } else if (doc.m_nMISKind == 0 && doc.SIMSAttendance7 != 0) {
    doc.GetParentDataAndSave(recId, surname, forename, yrReg, yr, reg, session, mark, parentRecId,
                             0, house, language, homeLanguage);
  } else if (doc.m_nMISKind == 0) {
    doc.GetParentContactDataSIMS(recId, surname, forename, yrReg, yr, reg, session, mark,
                                 parentRecId, 0, house, language);
  } else if (doc.m_nMISKind >= 2 && doc.m_nMISKind <= 4) {
    doc.AddStudentFromSEEMISParent(recId, surname, forename, yrReg, yr, reg, session, mark,
                                   parentRecId, 0, house, language);
  } else {
    mis::WriteHelperContactRow(doc, recId, surname, forename, yrReg, yr, reg, session, mark,
                               parentRecId, parentRecId2, 0, house, language);
  }
  if (listed != nullptr) listed->insert(ListedKey(recId));
  return true;
}

}  // namespace calllist

// The absence and late search of a SIMS school: the SIMS 7 bridge's session and lesson
// marks, or the SIMS .net pupil recordset with its marks of the day, logging in again when
// the recordset cannot be opened.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>

#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "mis/SIMS.h"
#include "mis/SIMSReconnect.h"
#include "platform/DBException.h"
#include "platform/OdbcTransaction.h"

namespace {

const std::string& Cell(const TextList& row, size_t index) {
  static const std::string empty;
  return index < row.size() ? row[index] : empty;
}

// A mark matches a code list when any of its characters is one of the list's; the ";"
// separators are characters of the list too.
bool MatchesCodes(const std::string& mark, const std::string& codes) {
  return mark.find_first_of(codes) != std::string::npos;
}

std::string Dimensions(const TextTable& rows) {
  size_t columns = 0;
  for (const TextList& row : rows) columns = std::max(columns, row.size());
  char text[64];
  std::snprintf(text, sizeof text, "ul0: %d: ul1: %d\n", static_cast<int>(columns),
                static_cast<int>(rows.size()));
  return text;
}

// The search writes its pupils in one transaction; readers that open their own join it.
// In a command's fetch step it only reads, holding nothing.
std::unique_ptr<OdbcTransaction> BeginSearch(CParvistoPDoc& doc) {
  if (CFetchStep::Fetching()) return nullptr;
  if (OdbcSession* session = doc.GetLocalSession())
    return std::make_unique<OdbcTransaction>(*session);
  return nullptr;
}

// The search's lines go in the day log once: a command's fetch step runs the search only
// to ask SIMS, and its write step runs it again on the answers kept, logging as it goes.
void SearchLog(CParvistoPDoc& doc, const std::string& text) {
  if (!CFetchStep::Fetching()) doc.WriteLog(text);
}

// In a command's fetch step a bridge that failed stops the command before anything is
// written, said once; only an answer of no marks reads as none.
void KeepBridgeFailure(CParvistoPDoc& doc, const std::string& question, const std::string& what) {
  const MisFailure& failure = doc.GetSIMS().LastFailure();
  if (!CFetchStep::Fetching() || !failure) return;
  CFetchStep::Run run;
  run.failed = true;
  run.detail = "SIMS did not answer for " + what + " (" + failure.Words() + ")";
  doc.WriteLog("COM error in " + question + ": " + failure.message + " " + failure.description);
  CFetchStep::Keep(question, run);
}

void EndSearch(CParvistoPDoc& doc, std::unique_ptr<OdbcTransaction>& transaction) {
  if (transaction && FAILED(transaction->Commit()))
    doc.WriteLog("GetAbsentStudentsSIMS: the call list could not be committed");
}

}  // namespace

int CParvistoPDoc::GetAbsentStudentsSIMS(int mode) {
  const bool lates = mode != 0;
  if (SIMSAttendance7 != 0) {
    std::unique_ptr<OdbcTransaction> transaction = BeginSearch(*this);
    int count = 0;
    if (AM != 0 || PM != 0 || LATE != 0 || LATEPM != 0) count = GetSIMSSessionMarks(mode);
    if (lates ? LATELESSON != 0 : LESSON != 0) {
      std::string list = lates ? LateLessonCodes : LessonCodes;
      for (int taken = 0; taken < 5; ++taken) {
        const size_t end = list.find(';');
        if (end == std::string::npos || end == 0) break;
        const std::string item = list.substr(0, end);
        SearchLog(*this, (lates ? "Searching for Lates for lesson: "
                                : "Searching for absences for lesson: ") +
                             item);
        ShowWait(lates ? "Searching for Lates: Lesson " + item + " Data"
                       : "Searching for Lesson " + item + " Data",
                 true, false);
        const int lesson = std::atoi(item.c_str());
        if (lesson > 0) count += GetSIMSLessonMarks(lesson, mode);
        list.erase(0, end + 1);
      }
    }
    EndSearch(*this, transaction);
    return count;
  }

  CSIMS& sims = GetSIMS();
  if (sims.GetStudentRecordset(m_nSIMSLoginHandle) != 1) {
    // In a command its fetch step asked for the pupils, logging in again, and said so when
    // they did not come.
    if (CFetchStep::Fetching() || CFetchStep::Writing()) return 0;
    const int count = ReconnectToSIMS(*this) ? GetAbsentStudentsSIMS(mode) : 0;
    m_nSIMSReconnect = 0;
    return count;
  }

  std::unique_ptr<OdbcTransaction> transaction = BeginSearch(*this);
  int count = 0;
  int rows = 0;
  bool over = false;
  do {
    try {
      const std::string id = sims.GetStudentPersonID();
      // The walk reads once past the last row (and an empty recordset has no row at all):
      // there the reads give nothing to search.
      if (!id.empty()) {
        ++rows;
        const std::string am = sims.GetStudentAMMark(), pm = sims.GetStudentPMMark();
        SearchLog(*this, id + " " + sims.GetStudentSurname() + " " + sims.GetStudentForename() +
                             " " + am + pm);
        std::string session;
        if (id != "NULL") {
          const std::string& codes = lates ? LateCodes : ReasonCodes;
          if ((lates ? LATE : AM) != 0 && MatchesCodes(am, codes))
            session = lates ? "LATE AM" : "AM";
          else if ((lates ? LATEPM : PM) != 0 && MatchesCodes(pm, codes))
            session = lates ? "LATE PM" : "PM";
        }
        if (!session.empty() && AddStudent(id, session, am + pm) == 1) ++count;
      }
    } catch (const CDBException& e) {
      WriteLog("Problem in GetAbsentStudentsSIMS: " + std::string(e.ErrorText()));
    } catch (const std::exception&) {
      WriteLog("Unspecified error in GetAbsentStudentsSIMS");
    }
    over = sims.NextStudentRow() != 0;
    if (over && sims.LastFailure()) {
      // The walk stopped on a move that failed, not at the end of the pupils: the pupils
      // after it were never searched, which the count of -1 reports.
      SearchLog(*this, "Move next failed - exiting");
      // In a command the pupils after the break are no pupils without a mark: the command
      // has not searched them, changes nothing and says so.
      CFetchStep::NotAnswered("SIMS pupils' marks",
                              "SIMS stopped answering part way through the list of pupils, after " +
                                  std::to_string(rows) + (rows == 1 ? " pupil" : " pupils") +
                                  " (" + sims.LastFailure().Words() + ")");
      EndSearch(*this, transaction);
      m_nSIMSReconnect = 0;
      return -1;
    }
  } while (!over);
  EndSearch(*this, transaction);
  m_nSIMSReconnect = 0;
  return count;
}

int CParvistoPDoc::GetSIMSSessionMarks(int mode) {
  SearchLog(*this, "TP7_getSessionMarks: " + SIMSGrpType);
  const std::optional<TextTable> marks = GetSIMS().GetSessionMarks7(0, 0, SIMSGrpType, "ALL");
  KeepBridgeFailure(*this, "TP7_getSessionMarks", "the day's session marks");
  if (!marks) {
    SearchLog(*this, "No data found on TP7_getSessionMarks");
    return 0;
  }
  SearchLog(*this, Dimensions(*marks));
  const bool lates = mode != 0;
  int count = 0;
  for (const TextList& row : *marks) {
    const std::string &mark = Cell(row, 0), &half = Cell(row, 2), &recId = Cell(row, 3);
    SearchLog(*this,
              recId + " " + mark + " " + half + " " + Cell(row, 4) + " minslate: " + Cell(row, 6));
    const std::string& codes = lates ? LateCodes : ReasonCodes;
    std::string session;
    if ((lates ? LATE : AM) != 0 && half == "AM" && MatchesCodes(mark, codes))
      session = lates ? "LATE AM" : "AM";
    else if ((lates ? LATEPM : PM) != 0 && half == "PM" && MatchesCodes(mark, codes))
      session = lates ? "LATE PM" : "PM";
    if (!session.empty()) {
      SearchLog(*this, "Getting data for : " + recId + " " + session + " " + mark);
      if (AddStudent(recId, session, mark) == 1) ++count;
    }
    // Every row completes the two half-day marks of a pupil already listed.
    if (!CFetchStep::Fetching()) UpdateCurrentDayMarks(recId, mark, half);
  }
  return count;
}

int CParvistoPDoc::GetSIMSLessonMarks(int lesson, int mode) {
  SearchLog(*this, "calling SQLsims.TP7_getLessonMarks(0,0,REGGP, ALL, lesson);");
  const std::optional<TextTable> marks = GetSIMS().GetLessonMarks7(0, 0, "REGGP", "ALL", lesson);
  KeepBridgeFailure(*this, "TP7_getLessonMarks " + std::to_string(lesson),
                    "the marks of lesson " + std::to_string(lesson));
  if (!marks) {
    SearchLog(*this, "No data found on TP7_getLessonMarks");
    return 0;
  }
  const bool lates = mode != 0;
  int count = 0;
  for (const TextList& row : *marks) {
    const std::string &recId = Cell(row, 0), &mark = Cell(row, 1), &name = Cell(row, 2);
    SearchLog(*this, "PersonID: " + recId + " Mark: " + mark + " Lesson: " + name +
                         " Comment: " + Cell(row, 4) + " minslate: " + Cell(row, 5) +
                         " teachername: " + Cell(row, 6) + " roomname: " + Cell(row, 7));
    std::string session;
    if (!lates && LESSON != 0 && MatchesCodes(mark, ReasonCodes))
      session = "LESSON " + LogLessonMappingChange(name);
    else if (lates && LATELESSON != 0 && MatchesCodes(mark, LateCodes))
      session = "LATE LESSON " + LogLessonMappingChange(name);
    if (!session.empty() && AddStudent(recId, session, mark) == 1) ++count;
  }
  return count;
}

// Writing an amended mark back to Progresso REST: one mark per session of the range,
// handed to the helper's SetSessionAttendance command.
#include <ctime>

#include "core/DateHelpers.h"
#include "core/ParvistoPDoc.h"
#include "mis/HelperReaders.h"
#include "misimport/WriteBackFailure.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"

namespace {

// Days since 1 March of year 0 of the local calendar date of t: the difference of two of
// them counts calendar days, whatever the clock changes between them.
long CalendarDay(std::int64_t t) {
  const std::tm local = pv::LocalTime(static_cast<std::time_t>(t));
  long y = local.tm_year + 1900;
  const long m = local.tm_mon + 1;
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + local.tm_mday - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

}  // namespace

void CProgresso::WriteBackMark(const std::string& learnerId, const std::string& mark,
                               std::int64_t firstDay, std::int64_t end, const std::string& session,
                               const std::string& pupilName) {
  m_pDoc->ShowWait("Writing back mark", false, false);
  // No end means the one day: the log shows the day after it, never the clock's zero.
  if (end == 0 || end == firstDay) end = AddOneDay(firstDay);
  m_pDoc->WriteLog("Writing back mark- StudID: " + learnerId + " Mark: " + mark +
                   " DateFrom: " + mis::IsoDate(firstDay) + " DateTo: " + mis::TextDate(end) +
                   " Session: " + session);
  const std::string normalised = NormaliseWritebackSession(session);
  if (!normalised.empty()) {
    const std::string marks = BuildWritebackMarks(mark, firstDay, end, normalised);
    const std::string shown = "V2 SetSessionAttendance " + learnerId + " " +
                              mis::IsoDate(firstDay) + " " + normalised + " " + marks;
    if (marks.empty()) {
      // The helper would be asked to write nothing.
      m_pDoc->WriteLog("No marks to write back: " + shown);
    } else {
      m_pDoc->WriteLog(shown);
      const int ran =
          RunHelper(V2Arguments("SetSessionAttendance",
                                {learnerId, mis::IsoDate(firstDay), normalised, marks}, true),
                    "SetSessionAttendance", {});
      // The helper's exit code is all it says of Progresso's answer.
      if (ran == 0 || m_Frame.ExitCode() != 0) {
        m_pDoc->WriteLog("The mark was not written back to Progresso: " + shown +
                         (ran == 0 ? " (the helper program did not run to its end)"
                                   : " (the helper program's exit code was " +
                                         std::to_string(m_Frame.ExitCode()) + ")"));
        m_pDoc->MessageBox(
            WriteBackFailureText(
                "Progresso", WriteBackPupil(*m_pDoc, learnerId, pupilName), mark,
                {normalised + " " + mis::TextDate(firstDay) + ", " +
                 std::to_string(marks.size() / mark.size()) + " session(s) from there"}),
            "Write back mark", MB_OK | MB_ICONWARNING);
      }
    }
  }
  m_pDoc->CloseWait();
}

std::string CProgresso::NormaliseWritebackSession(const std::string& session) {
  std::string result = session;
  if (result == "LATE AM") result = "AM";
  if (result == "LATE PM") result = "PM";
  if (result == "AM" || result == "PM") return result;
  m_pDoc->WriteLog("Invalid session for writeback: " + result);
  m_pDoc->MessageBox("Unable to write mark back - session invalid", "Parvisto", MB_OK);
  return "";
}

std::string CProgresso::BuildWritebackMarks(const std::string& mark, std::int64_t firstDay,
                                            std::int64_t end, const std::string& session) {
  std::tm midnight = pv::LocalTime(pv::GetClock().Now());
  midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
  midnight.tm_isdst = -1;
  const std::int64_t limit = AddOneDay(std::mktime(&midnight));
  if (end > limit) {
    m_pDoc->MessageBox(
        "Cant write back marks to a future date\nCurrently restricted to writing back marks upto "
        "and including today\n\nPlease make changes to future marks in Progresso",
        "Parvisto", MB_OK);
    end = limit;
    m_pDoc->WriteLog("Cannot write back to a future date");
  }
  const long days = CalendarDay(end) - CalendarDay(firstDay);
  long sessions = days * 2;
  if (days == 1 && session == "AM" &&
      m_pDoc->MessageBox("Do you wish to writeback mark for PM session?", "Write back mark",
                         MB_YESNO | MB_ICONQUESTION) == IDNO)
    --sessions;
  if (session == "PM") --sessions;
  std::string marks;
  for (long i = 0; i < sessions; ++i) marks += mark;
  m_pDoc->WriteLog("Writing back total days: " + std::to_string(days) + " " +
                   std::to_string(sessions > 0 ? sessions : 0) + " sessions. Marks : " + marks);
  return marks;
}

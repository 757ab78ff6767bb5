// The document's mark write-back into SIMS through its .net components and into CMIS.
#include <cstdlib>
#include <vector>

#include "cmis/CMIS.h"
#include "core/ParvistoPDoc.h"
#include "mis/SIMS.h"
#include "mis/SIMSReconnect.h"
#include "misimport/WriteBackDays.h"
#include "misimport/WriteBackFailure.h"
#include "platform/AppPaths.h"
#include "platform/Prompter.h"

namespace {

const char kLostSIMS[] =
    "Parvisto has lost connection with SIMS, and attempts to reconnect have failed.\n\n"
    "Please close down and restart the Parvisto Application,\nand select attempt to writeback "
    "marks again\n\nSorry for the inconvenience caused. If this occurs regularly, please "
    "report to Parvisto Support-Thank you.";

// Each weekday of the range through the document's SIMS reader; every write's answer is
// checked, as SIMS has no transaction to undo a part-written range.
void WriteBackMarkSIMSNet(CParvistoPDoc& doc, const std::string& pupilId, const std::string& code,
                          const WriteBackRange& range, const std::string& session,
                          const std::string& pupilName) {
  if (!IsWholeNumber(pupilId)) {
    // Another number would write the mark to another pupil.
    doc.WriteLog("Write back refused - the pupil's SIMS id is not a whole number: " + pupilId);
    doc.MessageBox("The mark could not be written back: the pupil's SIMS id is not a whole number",
                   "Parvisto", MB_OK);
    return;
  }
  // The signature is the SIMS session itself: the log says only whether there is one.
  const std::string signature = doc.m_nSIMSLoginHandle > 0 ? "held" : "none";
  doc.WriteLog("Writeback SIMSConn Sig: " + signature);
  const long id = std::atol(pupilId.c_str());
  if (doc.TestSIMSConnection(id) == 0) {
    doc.WriteLog("Login test failed when trying to log in : " + signature);
    // Nothing was written: the office is told which mark, for whom and when.
    if (!range.days.empty())
      doc.MessageBox(
          WriteBackFailureText(
              "SIMS", WriteBackPupil(doc, pupilId, pupilName), code,
              {session + " " + range.days.front().Text() +
               (range.days.size() > 1 ? " to " + range.days.back().Text() : std::string())}),
          "Write back mark", MB_OK | MB_ICONWARNING);
    return;
  }
  doc.m_nSIMSReconnect = 0;
  if (range.days.empty()) {
    doc.WriteLog(
        "Request to writeback mark failed - the expected date is before the day of absence");
    return;
  }
  // A reader of the writes' own, without boxes: what SIMS refused is told once, below,
  // naming the pupil.
  CSIMS sims(nullptr);
  std::vector<std::string> refused;
  auto write = [&](const WriteBackDay& day, const std::string& s) {
    if (sims.WriteSessionMark(id, day.midnight, s, code, doc.m_nSIMSLoginHandle) != 0) return;
    const MisFailure& why = sims.LastFailure();
    doc.WriteLog("Failed to writeback mark: " + s + " " + code + " for recid: " + pupilId +
                 (why ? " (" + (why.description.empty() ? why.message : why.description) + ")"
                      : std::string()));
    refused.push_back(s + " " + day.Text());
  };
  const bool oneDay = range.days.size() <= 1;
  bool schoolDay = false;
  // The weekend days of a range that also holds weekdays, each run of them told as one
  // item with the sessions a weekday there would have had written.
  WriteBackRange weekend;
  std::string weekendSessions;
  auto tellWeekend = [&] {
    if (weekend.days.empty()) return;
    refused.push_back(WeekendNotWritten(weekendSessions, weekend));
    weekend.days.clear();
  };
  for (const WriteBackDay& day : range.days) {
    const bool firstPM = day.midnight == range.days.front().midnight && session == "PM";
    if (day.IsWeekend() && !oneDay) {
      const std::string sessions = firstPM ? "PM" : "AM and PM";
      if (sessions != weekendSessions) tellWeekend();
      weekendSessions = sessions;
      weekend.days.push_back(day);
      continue;
    }
    tellWeekend();
    if (day.IsWeekend()) continue;
    schoolDay = true;
    if (oneDay) {
      write(day, session);
      if (session == "AM" &&
          doc.MessageBox("Do you wish to writeback mark for PM session?", "Write back mark",
                         MB_YESNO | MB_ICONQUESTION) == IDYES) {
        doc.WriteLog("Writing back PM session");
        write(day, "PM");
      }
    } else if (firstPM) {
      write(day, "PM");
    } else {
      write(day, "AM");
      write(day, "PM");
    }
  }
  tellWeekend();
  // Weekend days are written nowhere; said so, never passed over in silence.
  if (!schoolDay && oneDay) refused.push_back(WeekendNotWritten(session, range));
  if (!schoolDay) {
    std::string days;
    for (const std::string& item : refused) days += (days.empty() ? "" : ", ") + item;
    doc.WriteLog("Write back skipped - no school day in the range: " + days);
  }
  if (!refused.empty())
    doc.MessageBox(
        WriteBackFailureText("SIMS", WriteBackPupil(doc, pupilId, pupilName), code, refused),
        "Write back mark", MB_OK | MB_ICONWARNING);
}

}  // namespace

int CParvistoPDoc::TestSIMSConnection(long pupilId) {
  // A reader of the test's own: the document's reader keeps its pupil walk.
  while (CSIMS(&Prompter()).GetParentalContacts(pupilId, m_nSIMSLoginHandle) != 1)
    if (!ReconnectToSIMS(*this, kLostSIMS)) return 0;
  WriteLog("SIMS connection test ok");
  return 1;
}

void CParvistoPDoc::WriteBackMark(const std::string& pupilId, const std::string& mark,
                                  std::int64_t day, std::int64_t expected,
                                  const std::string& session, const std::string& pupilName) {
  ShowWait("Writing back mark", false, false);
  const std::string code = MarkCode(mark);
  const WriteBackRange range =
      WriteBackDays(static_cast<std::time_t>(day), static_cast<std::time_t>(expected));
  WriteLog("Writing back mark- StudID: " + pupilId + " Mark: " + code +
           " DateFrom: " + LocalDay(static_cast<std::time_t>(day)).Text() +
           " DateTo: " + range.end.Text() + " Session: " + session);
  if (code.empty()) {
    WriteLog("Request to writeback mark failed - mark empty");
    CloseWait();
    return;
  }
  std::string written = session;
  if (written == "LATE AM") written = "AM";
  if (written == "LATE PM") written = "PM";
  if (InterfaceType == 1) {
    WriteBackMarkSIMSNet(*this, pupilId, code, range, written, pupilName);
  } else if (InterfaceType == 2) {
    CCMIS cmis;
    cmis.m_strWriteBackPupil = WriteBackPupil(*this, pupilId, pupilName);
    if (!m_strCMISPMRollCall.empty())
      cmis.WriteBackMark(pupilId, mark, day, expected, written, this);
    else
      cmis.WriteBackSingleSession(pupilId, mark, day, expected, written, this);
  }
  CloseWait();
}

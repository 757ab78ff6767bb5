// The absence and late search of an Integris G2 school: one request to the G2 link for the
// day's marks in the school's codes, its error rows shown one by one.
#include <algorithm>
#include <ctime>
#include <memory>

#include "core/CommandWriteLock.h"
#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "mis/MisComponents.h"
#include "misimport/G2Link.h"
#include "platform/Clock.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"

namespace {

const char kG2ErrorText[] = "An error has occured whilst connecting to Integris G2\n\n";

}  // namespace

namespace {

bool IsErrorRow(const TextList& row) {
  const std::string status = misimport::Column(row, 0);
  return misimport::BeginsNoCase(status, "error") || status.find("exception") != std::string::npos;
}

// In a command's fetch step: what the link did not answer, in words ("" when it answered).
std::string NotAnswered(const MisFailure& failure, const std::optional<TextTable>& rows) {
  const std::string what = "Integris G2 did not answer for the day's marks";
  if (failure)
    return what + " (" + failure.message +
           (failure.description.empty() || failure.description == failure.message
                ? ""
                : ": " + failure.description) +
           ")";
  if (!rows) return what + " (the Integris G2 link gave no table)";
  // Error rows alone: the link could not reach Integris G2 at all.
  if (!rows->empty() && std::all_of(rows->begin(), rows->end(), IsErrorRow))
    return what + " (" + misimport::Column(rows->front(), 0) + ": " +
           misimport::Column(rows->front(), 1) + ")";
  return std::string();
}

}  // namespace

int CParvistoPDoc::GetAbsentG2Students(int mode) {
  // The link separates the codes with ":", the settings page with ";".
  std::string codes = mode == 0 ? ReasonCodes : mode == 1 ? LateCodes : std::string();
  for (char& c : codes)
    if (c == ';') c = ':';
  char today[16];
  const std::tm tm = pv::LocalTime(pv::GetClock().Now());
  std::strftime(today, sizeof today, "%d/%m/%Y", &tm);
  // In a command's write step, the answer its fetch step had.
  const std::string question = std::string("G2 absences ") + codes + " " + today;
  std::optional<TextTable> rows;
  MisFailure failure;
  if (const CFetchStep::Table* made = CFetchStep::MadeTable(question)) {
    rows = *made;
  } else {
    std::unique_ptr<IG2Link> link = pv::MisComponents().CreateG2Link();
    if (!link) {
      WriteLog("GetAbsentG2Students: the Integris G2 link could not be created");
      failure = MisFailure::Of(MisFailureKind::Other,
                               "the Integris G2 link (PV_G2Link.DLL) could not be created");
    } else {
      CRequestWithoutLock outside("the Integris G2 link");
      failure = link->GetAbsences(misimport::MakeG2Arguments(*this), codes, today, today, &rows);
    }
    if (failure) rows.reset();
    CFetchStep::KeepTable(question, rows);
  }
  if (CFetchStep::Fetching()) {
    // A link that failed stops the command before anything is changed, said once.
    CFetchStep::Run run;
    run.detail = NotAnswered(failure, rows);
    run.failed = !run.detail.empty();
    if (run.failed) WriteLog("G2 error in GetAbsentG2Students: " + run.detail);
    CFetchStep::Keep(question, run);
    return 0;
  }
  if (failure) {
    // The link's own failure is reported like its error rows: the search found nothing.
    WriteLog("G2 error in GetAbsentG2Students: " + failure.message + "\n" + failure.description);
    MessageBox(kG2ErrorText + failure.message + "\n" + failure.description, "Parvisto",
               MB_OK | MB_ICONERROR);
    return 0;
  }
  if (!rows) return 0;
  std::unique_ptr<OdbcTransaction> transaction;
  if (OdbcSession* session = GetLocalSession())
    transaction = std::make_unique<OdbcTransaction>(*session);
  int count = 0;
  for (const TextList& row : *rows) {
    const std::string status = misimport::Column(row, 0), code = misimport::Column(row, 1);
    if (IsErrorRow(row)) {
      MessageBox(kG2ErrorText + status + "\n" + code, "Parvisto", MB_OK | MB_ICONERROR);
      WriteLog("G2 error in GetAbsentG2Students: " + status + "\n" + code);
      continue;
    }
    if (status.find("No absence") != std::string::npos) {
      WriteLog("No absences found");
      continue;
    }
    const std::string recId = misimport::Column(row, 5);
    WriteLog(misimport::Column(row, 3) + " " + misimport::Column(row, 4) + " ID: " + recId +
             " Session: " + status + " Code: " + code + " Date " + misimport::Column(row, 2));
    std::string session;
    if (mode == 0) {
      if ((AM != 0 && status == "AM") || (PM != 0 && status == "PM")) session = status;
    } else if (LATE != 0 && status == "AM") {
      session = "LATE AM";
    } else if (LATEPM != 0 && status == "PM") {
      session = "LATE PM";
    }
    if (session.empty()) continue;
    if (AddStudent(recId, session, code) == 1)
      ++count;
    else
      WriteLog("Failed to add : " + recId);
  }
  if (transaction && FAILED(transaction->Commit()))
    WriteLog("GetAbsentG2Students: the call list could not be committed");
  // The error rows' boxes waited for the commit (a command's lock keeps them until its own).
  transaction.reset();
  ShowDeferredMessages();
  return count;
}

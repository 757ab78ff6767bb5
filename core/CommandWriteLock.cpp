#include "core/CommandWriteLock.h"

#include <utility>

#include "core/DatabaseProblem.h"
#include "core/ParvistoPDoc.h"
#include "core/UploadLockNote.h"
#include "core/UploadLockRow.h"
#include "platform/OdbcBusyWait.h"
#include "platform/OdbcInstaller.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/Prompter.h"

namespace {

// The commands run on the GUI thread, one at a time.
CCommandWriteLock* g_active = nullptr;

}  // namespace

CCommandWriteLock::CCommandWriteLock(CParvistoPDoc& doc, std::string command,
                                     std::chrono::milliseconds limit)
    : doc_(doc), command_(std::move(command)), limit_(limit) {}

CCommandWriteLock::~CCommandWriteLock() {
  if (g_active == this) g_active = nullptr;
  if (session_ == nullptr || !session_->IsOpen() || !session_->InTransaction()) return;
  if (held_) {
    session_->RollbackTransaction();
    doc_.WriteLog(command_ + ": its changes to the call list were undone");
  } else if (session_->TransactionLost()) {
    session_->RollbackTransaction();  // a lock that could not be had back
  }
}

CCommandWriteLock* CCommandWriteLock::Active() { return g_active; }

long long CCommandWriteLock::ChangeCount() const {
  OdbcQuery query;
  if (session_ == nullptr || session_->IsAccess() ||
      FAILED(query.Open(*session_, "SELECT total_changes()")) || query.MoveFirst() != S_OK)
    return -1;
  return query.GetInt(0);
}

bool CCommandWriteLock::GiveBackFor(const std::string& request) {
  if (!held_ || session_ == nullptr || !session_->InExplicitTransaction()) return false;
  const long long changes = ChangeCount();
  if (changes < 0 || changes != changesAtTake_) {
    doc_.WriteLog(command_ + ": the database stays locked while " + request +
                  " runs, as changes made before it wait for the command's end");
    return false;
  }
  session_->RollbackTransaction();
  held_ = false;
  doc_.WriteLog(command_ + ": the database is free for other workstations while " + request +
                " runs");
  return true;
}

void CCommandWriteLock::TakeBack() {
  if (Take(waitText_)) return;
  // The command goes on to its end; none of its statements may be kept one by one.
  if (session_ != nullptr)
    session_->AbandonTransaction(OdbcWriteProblem::kInUse,
                                 command_ + " could not have the database back");
}

CRequestWithoutLock::CRequestWithoutLock(const std::string& request) {
  CCommandWriteLock* lock = CCommandWriteLock::Active();
  if (lock != nullptr && lock->GiveBackFor(request)) lock_ = lock;
}

CRequestWithoutLock::~CRequestWithoutLock() {
  if (lock_ != nullptr) lock_->TakeBack();
}

std::string CCommandWriteLock::DataSource() const {
  return doc_.DSNNAME.empty() ? std::string("PV_DATA_P") : doc_.DSNNAME;
}

namespace {

const char kSomeoneElse[] = "another workstation or program is using it";

// Says who holds the database (`who`) and how long the wait has lasted, keeps the window
// painted and reads its Cancel.
bool SayWaitingAndPump(CParvistoPDoc& doc, std::chrono::milliseconds waited,
                       const std::string& who = kSomeoneElse) {
  const long long seconds = waited.count() / 1000;
  doc.SetWaitStatusLine("Waiting for the database: " + who + " (" + std::to_string(seconds) +
                        " s)");
  // A program that is closing stops waiting as a Cancel does.
  return doc.PumpMessages() != 0 && doc.IsWaitCancelled() == 0;
}

}  // namespace

bool CCommandWriteLock::KeepWaiting(std::chrono::milliseconds waited) {
  return SayWaitingAndPump(doc_, waited);
}

void CCommandWriteLock::Tell(const std::string& what, const std::string& detail) {
  doc_.WriteLog(command_ + ": " + what + (detail.empty() ? "" : " (" + detail + ")"));
  if (doc_.IsWaitOpen()) doc_.CloseWait();
}

bool CCommandWriteLock::Take(const std::string& waitText) {
  waitText_ = waitText;
  session_ = doc_.GetLocalSession();
  if (session_ == nullptr || !session_->IsOpen()) {
    Tell("the local database is not open", "");
    doc_.MessageBox("Parvisto's database is not open, so " + command_ +
                        " could not run.\n\nPlease close Parvisto and start it again.",
                    "Parvisto database", MB_OK | MB_ICONERROR);
    return false;
  }
  // The window comes only when there is something to wait for.
  const bool wasOpen = doc_.IsWaitOpen();
  BusyWait wait;
  wait.limit = limit_;
  bool cancelShown = false;
  wait.keepWaiting = [this, &cancelShown, &waitText](std::chrono::milliseconds waited) {
    if (!cancelShown) {
      doc_.WriteLog(command_ + ": the database is in use elsewhere - waiting");
      doc_.ShowWait(waitText, false, true);
      cancelShown = true;
    }
    return KeepWaiting(waited);
  };
  const BusyWaitResult result = BeginWriteWaiting(*session_, DataSource(), wait);
  if (result == BusyWaitResult::kDone) {
    // The tries that found the file held are not a problem of this command.
    session_->TakeWriteProblem();
    held_ = true;
    g_active = this;
    changesAtTake_ = ChangeCount();
    if (cancelShown) {
      doc_.WriteLog(command_ + ": the database is free again - going on");
      // Its Cancel would not stop the command's own steps: a window without one, as before.
      doc_.CloseWait();
      if (wasOpen) doc_.ShowWait(waitText, false, false);
    }
    return true;
  }
  std::string text;
  const OdbcWriteProblem problem = session_->TakeWriteProblem(&text);
  const std::string file = OdbcInstaller::ReadDataSourcePath(DataSource());
  if (result == BusyWaitResult::kCancelled) {
    Tell("cancelled while waiting for the database", text);
    doc_.MessageBox(command_ +
                        " was cancelled: another workstation or another program was using "
                        "Parvisto's database, and nothing has been changed.\n\nPlease run " +
                        command_ + " again when the other workstation has finished.",
                    "Parvisto database", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (result == BusyWaitResult::kTimedOut) {
    Tell("the database could not be changed: another connection held it for " +
             std::to_string(limit_.count() / 1000) + " s",
         text.empty() ? "database is locked" : text);
    // The workstation that holds the upload lock is named: hung in the middle of its
    // upload, it is what holds the database.
    std::string holder = UploadLockHolderNote(doc_);
    if (!holder.empty()) {
      doc_.WriteLog(command_ + ": " + holder);
      holder = "\n\n" + holder;
    }
    doc_.MessageBox("Parvisto waited " + std::to_string(limit_.count() / 1000) +
                        " seconds for its database, but another workstation or another program "
                        "kept it busy all that time. Nothing has been changed." +
                        holder + "\n\n" +
                        DatabaseProblemMessage(OdbcWriteProblem::kInUse, file, command_),
                    "Parvisto database", MB_OK | MB_ICONERROR);
    return false;
  }
  Tell("the database could not be changed: it refused the write lock",
       text.empty() ? session_->LastErrorText() : text);
  doc_.MessageBox(problem != OdbcWriteProblem::kNone
                      ? DatabaseProblemMessage(problem, file, command_)
                      : "Parvisto could not change its database, so " + command_ +
                            " did not run.\n\nThe database said: " + session_->LastErrorText(),
                  "Parvisto database", MB_OK | MB_ICONERROR);
  return false;
}

void CCommandWriteLock::Release() {
  if (held_ && session_ != nullptr && session_->InTransaction()) session_->RollbackTransaction();
  held_ = false;
  if (g_active == this) g_active = nullptr;
}

bool WaitForDatabase(CParvistoPDoc& doc, const std::string& command, const std::string& waitText) {
  OdbcSession* session = doc.GetLocalSession();
  if (session == nullptr || !session->IsOpen() || session->InTransaction()) return true;
  CCommandWriteLock lock(doc, command);
  if (!lock.Take(waitText)) return false;
  lock.Release();
  return true;
}

bool CCommandWriteLock::Commit() {
  if (g_active == this) g_active = nullptr;
  if (!held_ && session_ != nullptr && session_->IsOpen() && session_->TransactionLost())
    session_->RollbackTransaction();  // a lock that could not be had back: told already
  if (!held_ || session_ == nullptr) return false;
  held_ = false;
  const std::string file = OdbcInstaller::ReadDataSourcePath(DataSource());
  std::string text;
  const OdbcWriteProblem problem = session_->TakeWriteProblem(&text);
  if (problem != OdbcWriteProblem::kNone) {
    session_->RollbackTransaction();
    Tell(
        "the database could not be changed: a change was refused, so all of the command's "
        "changes were undone",
        text);
    doc_.MessageBox(DatabaseProblemMessage(problem, file, command_) +
                        "\n\nNothing from this run of " + command_ + " has been kept.",
                    "Parvisto database", MB_OK | MB_ICONERROR);
    return false;
  }
  BusyWait wait;
  wait.limit = limit_;
  bool cancelShown = false;
  wait.keepWaiting = [this, &cancelShown](std::chrono::milliseconds waited) {
    if (!cancelShown) {
      doc_.WriteLog(command_ + ": the database is being read elsewhere - waiting to save");
      doc_.ShowWait("Saving the changes", false, true);
      cancelShown = true;
    }
    return KeepWaiting(waited);
  };
  std::string detail;
  const BusyWaitResult result = CommitWaiting(*session_, wait, &detail);
  if (result == BusyWaitResult::kDone) {
    session_->TakeWriteProblem();
    return true;
  }
  std::string problemText;
  const OdbcWriteProblem failed = session_->TakeWriteProblem(&problemText);
  if (result == BusyWaitResult::kCancelled) {
    Tell("cancelled while waiting to save; all of its changes were undone", detail);
    doc_.MessageBox(command_ +
                        " was cancelled while another workstation or another program was using "
                        "Parvisto's database: nothing from this run has been kept.\n\nPlease run " +
                        command_ + " again when the other workstation has finished.",
                    "Parvisto database", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  Tell("the database could not be changed: the changes could not be saved and were undone", detail);
  // The database's own words (a commit with no transaction, say) are for the log; the
  // office reads what happened.
  const std::string why =
      result == BusyWaitResult::kTimedOut
          ? DatabaseProblemMessage(OdbcWriteProblem::kInUse, file, command_)
          : DatabaseProblemMessage(
                failed == OdbcWriteProblem::kNone ? OdbcWriteProblem::kWriteFailed : failed, file,
                command_);
  doc_.MessageBox(why + "\n\nNothing from this run of " + command_ + " has been kept.",
                  "Parvisto database", MB_OK | MB_ICONERROR);
  return false;
}

namespace {

// Who holds the database, in the words of the wait window, as the upload lock's row says
// (a workstation hung in the middle of its upload holds the file too). Read on a
// connection of its own that waits only a moment: a hold that stops reading as well
// leaves the general words.
std::string DatabaseHolderWords(const std::string& dataSource, int ownWsid) {
  OdbcSession session;
  UploadLockState state;
  if (FAILED(session.OpenWithBusyWait(dataSource, std::chrono::milliseconds(200))) ||
      ReadUploadLock(session, &state) != S_OK || state.holder == 0 ||
      state.holder == kOlderProgramsLock)
    return kSomeoneElse;
  // This workstation's number: a copy of the program started before this one (on this
  // computer, or on another given the same number) holds it.
  if (state.holder == UploadLockOwner(ownWsid))
    return "another copy of Parvisto with this workstation's number is using it";
  if (state.holder < 0) return "a workstation without a number is using it";
  return "Workstation " + std::to_string(state.holder) + " is using it";
}

}  // namespace

bool WaitForDatabaseAtStart(CParvistoPDoc& doc, const std::string& waitText) {
  const std::string dataSource = doc.DSNNAME.empty() ? std::string("PV_DATA_P") : doc.DSNNAME;
  BusyWait wait;
  // Closing would only have the office start the program again: it waits as long as the
  // other holds the file, until Cancel.
  wait.limit = std::chrono::milliseconds::max();
  bool cancelShown = false;
  std::string who;
  wait.keepWaiting = [&](std::chrono::milliseconds waited) {
    if (!cancelShown) {
      who = DatabaseHolderWords(dataSource, doc.WSID);
      doc.WriteLog("Start-up: the database is in use elsewhere - waiting (" + who +
                   "); the start changes nothing until it is free");
      doc.ShowWait(waitText, false, true);
      cancelShown = true;
    }
    return SayWaitingAndPump(doc, waited, who);
  };
  // A data source that cannot be reached, or a file that refuses for another reason, is
  // said by the open that follows. A hold for writing is waited for too, here, in words
  // and with Cancel: the start's own changes (the new day, the validation of the list,
  // the previous day's results) would otherwise each wait unseen for another
  // workstation's transaction and be given up. Readers do not hold it up.
  const BusyWaitResult result = WaitUntilFree(dataSource, wait, FileAccess::kWrite);
  if (result == BusyWaitResult::kCancelled) {
    doc.WriteLog("Start-up: cancelled while waiting for the database");
    doc.CloseWait();
    doc.MessageBox(
        "Parvisto was not started: another workstation or another program was using its "
        "database" +
            (who.empty() || who == kSomeoneElse ? std::string() : " (" + who + ")") +
            ", and the wait for it was cancelled. Nothing has been changed.\n\nPlease "
            "start Parvisto again when the other workstation or program has finished.",
        "Parvisto database", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (cancelShown) {
    doc.WriteLog("Start-up: the database is free again - going on");
    // The start's own steps cannot be cancelled: the window goes on without the button.
    doc.CloseWait();
    doc.ShowWait(waitText);
  }
  return true;
}

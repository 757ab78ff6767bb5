#include "core/CommandWriteLock.h"

#include <utility>

#include "core/DatabaseProblem.h"
#include "core/ParvistoPDoc.h"
#include "platform/OdbcBusyWait.h"
#include "platform/OdbcInstaller.h"
#include "platform/OdbcSession.h"
#include "platform/Prompter.h"

CCommandWriteLock::CCommandWriteLock(CParvistoPDoc& doc, std::string command,
                                     std::chrono::milliseconds limit)
    : doc_(doc), command_(std::move(command)), limit_(limit) {}

CCommandWriteLock::~CCommandWriteLock() {
  if (held_ && session_ != nullptr && session_->InTransaction()) {
    session_->RollbackTransaction();
    doc_.WriteLog(command_ + ": its changes to the call list were undone");
  }
}

std::string CCommandWriteLock::DataSource() const {
  return doc_.DSNNAME.empty() ? std::string("PV_DATA_P") : doc_.DSNNAME;
}

bool CCommandWriteLock::KeepWaiting(std::chrono::milliseconds waited) {
  const long long seconds = waited.count() / 1000;
  doc_.SetWaitStatusLine("Waiting for the database: another workstation or program is using it (" +
                         std::to_string(seconds) + " s)");
  // A program that is closing stops waiting as a Cancel does.
  return doc_.PumpMessages() != 0 && doc_.IsWaitCancelled() == 0;
}

void CCommandWriteLock::Tell(const std::string& what, const std::string& detail) {
  doc_.WriteLog(command_ + ": " + what + (detail.empty() ? "" : " (" + detail + ")"));
  if (doc_.IsWaitOpen()) doc_.CloseWait();
}

bool CCommandWriteLock::Take(const std::string& waitText) {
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
    doc_.MessageBox("Parvisto waited " + std::to_string(limit_.count() / 1000) +
                        " seconds for its database, but another workstation or another program "
                        "kept it busy all that time. Nothing has been changed.\n\n" +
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
  session_->TakeWriteProblem();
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
  const std::string why =
      result == BusyWaitResult::kTimedOut
          ? DatabaseProblemMessage(OdbcWriteProblem::kInUse, file, command_)
          : "Parvisto could not save its changes to its database.\n\nThe database said: " + detail;
  doc_.MessageBox(why + "\n\nNothing from this run of " + command_ + " has been kept.",
                  "Parvisto database", MB_OK | MB_ICONERROR);
  return false;
}

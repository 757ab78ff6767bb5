// Send/Receive: the whole exchange with the service in its fixed order of steps.
#include <memory>
#include <optional>

#include "core/CommandWriteLock.h"
#include "core/DatabaseProblem.h"
#include "core/ParvistoPDoc.h"
#include "core/UploadLockRow.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "server/BlockUpload.h"
#include "server/RequestFailure.h"
#include "server/ServerState.h"
#include "server/UploadPending.h"

namespace {

enum { kOk = 0, kFailed = 1, kLibraryError = 2 };

// Releases the upload lock on every way out of the upload steps, only when this
// workstation holds it.
class UploadLockHold {
 public:
  explicit UploadLockHold(CParvistoPDoc& doc) : doc_(doc) { taken_ = Read(&hold_); }
  ~UploadLockHold() { doc_.SetDbBusy(0); }
  UploadLockHold(const UploadLockHold&) = delete;
  UploadLockHold& operator=(const UploadLockHold&) = delete;

  // True when the lock is no longer this hold: another workstation took it over (this
  // one had shown no sign of work for the quiet period, stopped or asleep) or cleared it.
  bool Lost() const {
    UploadLockState now;
    return taken_ && Read(&now) && (now.holder != hold_.holder || now.since != hold_.since);
  }

 private:
  bool Read(UploadLockState* state) const {
    OdbcSession* session = doc_.GetLocalSession();
    return session != nullptr && ReadUploadLock(*session, state) == S_OK;
  }

  CParvistoPDoc& doc_;
  UploadLockState hold_;
  bool taken_ = false;
};

class SendReceiveRun {
 public:
  // `nothingToUpload`: what the press has read already of whether anything waits for the
  // uploads; none when it has not read it.
  explicit SendReceiveRun(CParvistoPDoc& doc, std::optional<bool> nothingToUpload = {})
      : doc_(doc),
        checked_(nothingToUpload.has_value()),
        nothing_(nothingToUpload.value_or(false)) {}

  void Run() {
    doc_.WriteLog("Send/Receive button pressed");
    ForgetDatabaseProblems(doc_);
    doc_.m_bResultsUnreadable = false;
    doc_.Server().heldSaid = false;
    doc_.Server().newDaySaid = false;
    timeoutsAtStart_ = doc_.Server().timeouts;
    if (!DialUp()) return;
    doc_.ShowWait("Connecting - please wait..", true, false);
    t0_ = pv::GetClock().Now();
    step_ = doc_.Timeout;
    doc_.SetWaitRange(6 * step_, 0);
    err_ = doc_.UpdateVersionOnServer();
    doc_.SetWaitPos(step_);
    if (err_ == kOk) err_ = doc_.UpdateReports();
    doc_.SetWaitPos(2 * step_);
    NewCalls();
    doc_.SetWaitPos(3 * step_);
    OtherCalls();
    doc_.SetWaitPos(4 * step_);
    SetRetryFromCheck(true);
    doc_.SetWaitPos(5 * step_);
    if (err_ == kOk || err_ == kLibraryError) Download(t0_, t0_, doc_.XMLMode != 0);
    doc_.SetWaitPos(6 * step_);
    doc_.CloseWait();
    if (doc_.VoiceMsg == 0 && err_ == kOk) {
      doc_.WriteLog("Downloading All Wavs");
      doc_.DownloadVoiceMessages();
    }
    { CBlockUpload blocks(&doc_); }
    doc_.DeleteInternetSession();
    // After a failure the list shows what the rows now hold before anything is said.
    if (err_ != kOk || doc_.m_nRetryFlag == 1) doc_.RefreshViews();
    // A database that could not be changed is said as such: the internet was not at fault.
    if (ReportDatabaseProblem(doc_, "Send/Receive"))
      doc_.SetDbBusy(0);
    else if ((err_ != kOk || doc_.m_nRetryFlag == 1) && lost_)
      SayTakenOver();
    else if (err_ != kOk || doc_.m_nRetryFlag == 1)
      ErrorPath();
    if (doc_.m_bResultsUnreadable) SayResultsUnreadable();
    doc_.RefreshViews();
  }

 private:
  bool DialUp() {
    while (doc_.AutoDial() == 0) {
      if (doc_.MessageBox("Failed to connect - try again?", "Parvisto", MB_YESNO) != IDYES)
        return false;
    }
    return true;
  }

  // The check of the call identifiers; the retry flag follows its result.
  bool SetRetryFromCheck(bool logFailure) {
    const bool failed = doc_.CheckCallIDs(0) == 1;
    if (failed && logFailure) doc_.WriteLog("Re trying as error occured in addtocallxml");
    doc_.m_nRetryFlag = failed ? 1 : 0;
    return !failed;
  }

  // Takes the upload lock for this run's uploads, or keeps it when already taken. A lock
  // that this workstation has seen stand still for the quiet period is taken over; the
  // rows its holder marked as being sent are asked about before anything goes up. Another
  // workstation's live upload makes this one's calls wait, said once a run.
  bool TakeLock() {
    if (lock_) return true;
    doc_.m_nLastDbBusy = doc_.IsDbBusy();
    if (doc_.m_nLastDbBusy != 0) doc_.ClearStaleDbBusy();
    if (doc_.SetDbBusy(1) != 1) {
      doc_.m_nLastDbBusy = doc_.IsDbBusy();
      if (!said_ && doc_.m_nLastDbBusy != 0) doc_.SayUploadLockHolder();
      said_ = true;
      return false;
    }
    lock_ = std::make_unique<UploadLockHold>(doc_);
    return true;
  }

  // No row ready for either upload and no call in doubt: a read decides, once a run, and
  // the upload lock is not written at all. A row that becomes ready after the read goes at
  // the next press; anything found waiting takes the lock as ever.
  bool NothingToUpload() {
    if (!checked_) {
      checked_ = true;
      nothing_ = uploads::NothingToUpload(doc_);
    }
    if (nothing_ && !nothingSaid_)
      doc_.WriteLog("Nothing to send and no call in doubt - no upload");
    nothingSaid_ = true;
    return nothing_;
  }

  void NewCalls() {
    if (err_ == kOk && doc_.m_nRetryFlag != 0) {
      // The last run could not confirm its call ids: they are confirmed first, and once
      // they are, the calls not yet with the service go up in this run, not the next.
      doc_.WriteLog("Re trying as error occured in addtocallxml");
      if (!SetRetryFromCheck(false)) return;
      Download(t0_, t0_, false);
    }
    if (err_ == kOk && doc_.m_nRetryFlag == 0) {
      if (NothingToUpload()) return;
      // Another workstation's upload makes this one's new calls wait for a later run.
      if (TakeLock()) err_ = doc_.AddToCallXML();
      return;
    }
    doc_.WriteLog("Re trying as error occured in addtocallxml");
    if (SetRetryFromCheck(false)) Download(t0_, t0_, false);
  }

  void OtherCalls() {
    if (err_ == kOk && doc_.m_nRetryFlag == 0) {
      // Under the same lock: an upload that finds rows marked as being sent takes them
      // for the rows of an upload that has ended, which only holds while no other
      // workstation uploads.
      if (!NothingToUpload() && TakeLock())
        err_ = doc_.AddOtherCallRecords(doc_.Rep_UN, doc_.Rep_CAN);
      ReleaseLock();
      return;
    }
    ReleaseLock();
    if (SetRetryFromCheck(true)) Download(t0_, t0_, false);
  }

  void ReleaseLock() {
    if (lock_ && lock_->Lost()) lost_ = true;
    lock_.reset();
  }

  void Download(std::int64_t from, std::int64_t to, bool second) {
    if (second)
      doc_.GetResponseXML(from, to, doc_.SchID, 1, "All pupils", "", 0);
    else
      doc_.GetResponsesXML(from, to, doc_.SchID, 1, "All pupils", "", 0);
  }

  // The upload failed because another workstation took it over: the internet was not at
  // fault, and what is left goes with the next press.
  void SayTakenOver() {
    doc_.WriteLog(
        "Send/Receive: this workstation's upload was taken over by another workstation (its "
        "upload lock was taken over or cleared there) - calls left were not sent");
    if (!doc_.Server().newDaySaid)
      doc_.MessageBox(
          "This workstation's upload was taken over by another workstation: there its upload "
          "lock was taken over, as this one showed no sign of work (this computer was stopped, "
          "asleep or not answering), or cleared (with 'Un Grey Send/Receive button', or by a new "
          "day). So the calls it had left were not sent from here.\n\nPlease press Send/Receive "
          "again to send the calls that are left and receive the results.",
          "Send / Receive", MB_OK | MB_ICONINFORMATION);
    doc_.DeleteInternetSession();
  }

  // However many of the run's downloads met it, once: the results did not come, and
  // the next press asks for all of them again.
  void SayResultsUnreadable() {
    doc_.WriteLog(
        "Send/Receive: the call results sent back could not be read - none were stored; the "
        "office was told to press Send/Receive again");
    doc_.MessageBox(
        "The call results that the Parvisto service sent back could not be read, so none of "
        "them were stored: the call list still shows the results it had before.\n\nPlease "
        "press Send/Receive again in a few minutes to fetch them again. If the results still "
        "do not come, please contact Parvisto Support.",
        "Send / Receive", MB_OK | MB_ICONWARNING);
    doc_.m_bResultsUnreadable = false;
  }

  // One box after a failed run says what happened and what to press: the connection
  // test's findings go to the day log rather than into boxes of their own, which would
  // each say something else to do.
  void ErrorPath() {
    doc_.SetDbBusy(0);
    pv::CScriptedPrompter quiet;
    for (int i = 0; i < 8; ++i) quiet.Push(IDOK);
    pv::IPrompter& shown = doc_.Prompter();
    doc_.SetPrompter(&quiet);
    const bool connects = doc_.TestInternetConnection() == 0;
    doc_.SetPrompter(&shown);
    for (const auto& call : quiet.Calls())
      if (call.kind == "MessageBox") doc_.WriteLog("Connection test: " + call.text);
    if (connects) {
      SetRetryFromCheck(false);
      Download(t0_ - 86400, t0_ + 86400, false);
      // A service that was reached but did not answer in time is said as such.
      const std::string why = doc_.Server().timeouts > timeoutsAtStart_
                                  ? ServiceDidNotAnswerText(doc_.Timeout)
                                  : "The Parvisto service did not answer every request.";
      doc_.MessageBox(
          "Send/Receive did not finish: " + why +
              " The connection to it works now.\n\nPlease press Send/Receive again: it "
              "sends the calls that are left, none of them twice, and receives the results.\n\n"
              "If it fails again, check the proxy settings: Settings > Configure > Edit "
              "Connection Settings > Proxy Settings.",
          "Send / Receive", MB_OK | MB_ICONERROR);
    } else {
      doc_.WriteLog(
          "Problem with internet connection - Send/Receive is to be pressed again "
          "once it connects");
      doc_.MessageBox(
          "Send/Receive did not finish: Parvisto cannot reach the Parvisto service (the "
          "internet connection, or the service, is down).\n\nNothing is lost: the calls that "
          "were not sent stay in the list. When the connection works again, press "
          "Send/Receive again: it sends the calls that are left, none of them twice, and "
          "receives the results.",
          "Send / Receive", MB_OK | MB_ICONERROR);
    }
    doc_.DeleteInternetSession();
  }

  CParvistoPDoc& doc_;
  std::unique_ptr<UploadLockHold> lock_;
  bool said_ = false;
  bool lost_ = false;     // this run's upload lock was taken over or cleared meanwhile
  bool checked_ = false;  // NothingToUpload has read the rows
  bool nothing_ = false;
  bool nothingSaid_ = false;
  std::int64_t t0_ = 0;
  int timeoutsAtStart_ = 0;
  int step_ = 0;
  int err_ = kOk;
};

}  // namespace

void CParvistoPDoc::OnSendReceive() {
  if (m_bBusy) return;
  // Whether anything waits for the uploads is read first, by one read that takes no lock.
  // A press with nothing to send and no call in doubt has no upload to wait for the
  // database for; with anything waiting the press waits for it as ever, and the upload
  // lock still decides which workstation sends. The read stands for the whole press: a row
  // that becomes ready after it goes at the next press. A call identifier left unconfirmed
  // is confirmed first, and the rows are read after it.
  std::optional<bool> nothing;
  if (m_nRetryFlag == 0) nothing = uploads::NothingToUpload(*this);
  if (!nothing.value_or(false) &&
      !WaitForDatabase(*this, "Send/Receive", "Connecting - please wait.."))
    return;
  // Another workstation's upload: said in words, unless it has stopped.
  if (!UploadLockLetsSendReceiveRun()) return;
  m_bBusy = 1;
  SendReceiveRun(*this, nothing).Run();
  m_bBusy = 0;
  SetDbBusy(0);
}

void CParvistoPDoc::OnUpdateScreen() { SendReceive(); }

void CParvistoPDoc::SendReceive() { SendReceiveRun(*this).Run(); }

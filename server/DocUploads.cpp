// The uploads of Send/Receive: new calls in batches, the other call records, the check
// of the call identifiers and the amended reports.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <utility>

#include "platform/AdoXmlWriter.h"
#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
#include "platform/Clock.h"
#include "platform/HttpConnection.h"
#include "platform/OdbcQuery.h"
#include "core/UploadLimits.h"
#include "platform/OdbcTransaction.h"
#include "platform/PathMap.h"
#include "platform/Prompter.h"
#include "platform/StopPoint.h"
#include "platform/XmlDocument.h"
#include "core/SharedClock.h"
#include "server/AmendedReport.h"
#include "server/ReplyReader.h"
#include "server/SendingMarks.h"
#include "server/ServerState.h"
#include "server/UploadRows.h"
#include "server/XmlHttpRequest.h"

namespace {

std::string Hex(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(hr));
  return code;
}

// A failure of the local database, logged as the uploads log their COM errors.
void LogComError(CParvistoPDoc& doc, const std::string& heading, HRESULT hr,
                 const std::string& source) {
  doc.WriteLog(heading);
  doc.WriteLog("Code = " + Hex(hr));
  doc.WriteLog("Source = " + source);
  OdbcSession* connection = doc.GetADOConnection();
  doc.WriteLog("Description = " +
               (connection ? connection->LastErrorText() : std::string("no ADO connection")));
}

// The count of the rows matching `condition`, or -1 when the query fails.
int CountRows(CParvistoPDoc& doc, const std::string& condition,
              const std::vector<OdbcParam>& params = {}) {
  OdbcSession* connection = doc.GetADOConnection();
  if (connection == nullptr) return -1;
  OdbcQuery query;
  if (FAILED(query.Open(*connection,
                        "SELECT COUNT(*) AS [Rows] FROM [CurrentDay] WHERE " + condition, params)))
    return -1;
  return query.MoveFirst() == S_OK ? query.GetInt(0) : 0;
}

std::string JoinIds(const std::set<long long>& ids) {
  std::string out;
  for (long long id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
  return out;
}

// The OtherInfo element of an upload as the document's rule builds it, as XML text; empty
// when it could not be built (the upload then goes without it).
std::string OtherInfoXml(CParvistoPDoc& doc) {
  CXmlDocument scratch = doc.CreateXMLDocument();
  if (!scratch.LoadXML("<xml/>")) return std::string();
  doc.AddOtherInfo(scratch);
  for (const CXmlNode& child : scratch.DocumentElement().Children())
    if (child.IsElement() && child.Name() == "OtherInfo") return child.Xml();
  return std::string();
}

// The rows of an upload, read by `sql` on the upload connection: the call-upload document
// in `xml` (the rows in the ADO XML persistence format with OtherInfo last under the
// root, as the DOM writes it) and each row's DOSRecID in `ids`. Written straight from the
// rows, not built in a DOM and written from there.
HRESULT UploadDocument(CParvistoPDoc& doc, const std::string& sql,
                       const std::vector<OdbcParam>& params, std::string* xml,
                       std::set<long long>* ids) {
  OdbcSession* connection = doc.GetADOConnection();
  if (connection == nullptr) return E_POINTER;
  std::vector<AdoXmlColumn> columns;
  std::vector<AdoXmlRow> rows;
  {
    OdbcQuery query;
    HRESULT hr = query.Open(*connection, sql, params);
    if (SUCCEEDED(hr)) hr = AdoXmlWriter::ReadQuery(query, &columns, &rows);
    if (FAILED(hr)) return hr;
  }
  ids->clear();
  size_t key = columns.size(), callId = columns.size();
  for (size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].name == "DOSRecID") key = c;
    if (columns[c].name == "CallID") callId = c;
  }
  CCallIdsInPlace& known = doc.Server().callIds;
  for (const AdoXmlRow& row : rows) {
    long long id = 0;
    if (key < row.size() && row[key] && ParseStrictInteger(*row[key], &id)) {
      ids->insert(id);
      // What the row holds as read here, where it is marked: the reply's pair for it is
      // then applied without looking the row up again.
      long long held = 0;
      if (callId < row.size() && row[callId] && ParseStrictInteger(*row[callId], &held))
        known.Keep(id, held);
    }
  }
  *xml = AdoXmlWriter::WriteAsDom(columns, rows, OtherInfoXml(doc));
  return S_OK;
}

// The form body of an upload: the document as a form value.
std::string UploadBody(CParvistoPDoc& doc, const std::string& xml) {
  // The document declares no encoding, so it is UTF-8 to its reader: letters beyond ASCII
  // go as character references, which any reader takes alike.
  return "xmlMsg=" + XmlFormValue(xml) + "&InterfaceID=" + std::to_string(doc.InterfaceType);
}

// Asks the service for the call identifiers of the school's calls (web method 9) into
// `reply`; false, logged, when no readable reply came.
bool FetchCallIds(CParvistoPDoc& doc, CXmlDocument& reply) {
  std::string text =
      doc.PostXMLData(doc.GetServerURL(9), "SchoolID=" + std::to_string(doc.SchID), "POST", 0);
  if (text.empty()) {
    doc.WriteLog("Failed to get CallIDs");
    return false;
  }
  if (!reply.LoadXML(std::move(text))) {
    doc.WriteLog("Failed to load XML doc (CheckCallIDs)");
    return false;
  }
  return true;
}

// Whether a request that ended with transport error `error` may still be taken in by the
// service: one that timed out may be in its hands yet. A reply of any kind, a connection
// that could not be made and one the service closed leave nothing in its hands.
bool MayStillBeTakenIn(int error) { return error == kNetTimeout; }

// What an upload brought back.
struct UploadReply {
  bool noReply = false;  // the first transport got no reply at all
  bool inDoubt = false;  // the request timed out: the service may take it in yet
  bool haveIds = false;  // `ids` holds identifiers to apply
  CXmlDocument ids;
};

// Posts an upload to `method` and fetches the call identifiers it was given by the
// transport's rule: the second transport from the upload's own reply, the first through
// the identifier check. Nothing of the local database is held meanwhile.
UploadReply PostUpload(CParvistoPDoc& doc, unsigned method, const std::string& body) {
  UploadReply out;
  out.ids = doc.CreateXMLDocument();
  const std::string path = doc.GetServerURL(method);
  struct NeverResent {
    explicit NeverResent(CParvistoPDoc& d) : doc(d) { doc.m_bPostNeverResent = 1; }
    ~NeverResent() { doc.m_bPostNeverResent = 0; }
    CParvistoPDoc& doc;
  } once(doc);
  if (doc.XMLMode == 1) {
    const CXmlHttpRequest request = doc.PostXMLDataMSXML(path, body, "POST", 0);
    pv::StopPoint("after-post");
    out.inDoubt = MayStillBeTakenIn(request.error);
    if (request.status == 200) out.ids.LoadXML(request.responseText);
    out.haveIds = true;  // an empty document is refused where it is applied
    return out;
  }
  const std::string text = doc.PostXMLData(path, body, "POST", 0);
  pv::StopPoint("after-post");
  if (text.empty()) {
    out.noReply = true;
    out.inDoubt = MayStillBeTakenIn(doc.Server().lastNetError);
    return out;
  }
  out.haveIds = FetchCallIds(doc, out.ids);
  return out;
}

std::string ClockTime(std::int64_t t) {
  const std::tm tm = pv::LocalTime(static_cast<std::time_t>(t));
  char text[16] = {0};
  std::strftime(text, sizeof text, "%H:%M:%S", &tm);
  return text;
}

// The rows of a request that timed out stay marked as being sent, held for the
// UnansweredHold setting's time on the shared folder's clock: a slow service may still
// take them in after the time-out, and a check before then would say it holds none of
// them. A service that takes that long over a request never gets a call twice.
void HoldUnanswered(CParvistoPDoc& doc, const std::set<long long>& rows) {
  OdbcSession* connection = doc.GetADOConnection();
  const std::int64_t sharedNow = SharedFolderNow(doc);
  const std::int64_t askAfter = sharedNow + UnansweredHoldSeconds(doc.UnansweredHold, doc.Timeout);
  if (connection == nullptr || FAILED(CSendingMarks(*connection).Hold(rows, askAfter))) {
    // Unheld marks are still settled by the check before anything goes up again.
    doc.WriteLog("The calls that got no answer could not be held for another time-out");
    if (connection != nullptr) doc.WriteLog("\t" + connection->LastErrorText());
    return;
  }
  doc.WriteLog(std::to_string(rows.size()) +
               " call(s) got no answer from Parvisto in time and may still be taken in "
               "there: they stay marked as being sent and are asked about again from " +
               ClockTime(OnOwnClock(askAfter, sharedNow)));
}

// The request of a failed upload of other call records, kept for support in the log
// folder and readable only by this user, as it holds pupils' names and parents' numbers.
void SaveUploadError(CParvistoPDoc& doc, const std::string& xml) {
  const std::string path = pv::MapPath(doc.LogFilePath + "uploaderror.xml");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    doc.WriteLog("uploaderror.xml could not be written: " + path);
    return;
  }
  ::fchmod(fd, 0600);
  size_t done = 0;
  while (done < xml.size()) {
    const ssize_t n = ::write(fd, xml.data() + done, xml.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

std::string IsoDay(std::time_t t) {
  const std::tm tm = pv::LocalTime(t);
  char day[16] = {0};
  std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
  return day;
}

// The rows matching `condition`, counted by the read of their DOSRecIDs, which `ids`
// keeps; -1 when the query fails.
int ReadRowsToSend(CParvistoPDoc& doc, const uploads::Condition& condition,
                   std::set<long long>* ids) {
  ids->clear();
  OdbcSession* connection = doc.GetADOConnection();
  if (connection == nullptr) return -1;
  OdbcQuery query;
  if (FAILED(query.Open(*connection, "SELECT [DOSRecID] FROM [CurrentDay] WHERE " + condition.sql,
                        condition.params)))
    return -1;
  int rows = 0;
  HRESULT hr = query.MoveFirst();
  for (; hr == S_OK; hr = query.MoveNext()) {
    ++rows;
    if (!query.IsNull(0)) ids->insert(query.GetInt(0));
  }
  return FAILED(hr) ? -1 : rows;
}

// Before anything goes up, the rows that an earlier run handed to the service without
// getting their call identifiers back are asked about: those the service holds get
// their identifiers, the others are sent again. Then the rows matching `condition` are
// counted into `count`; with `ids`, by the read of their DOSRecIDs, kept there. False
// when that could not be done; nothing may go up then.
bool SettleRowsBeingSent(CParvistoPDoc& doc, const uploads::Condition& condition, int* count,
                         std::set<long long>* ids = nullptr) {
  OdbcSession* connection = doc.GetADOConnection();
  if (connection == nullptr) {
    doc.WriteLog("Calls not sent: the local database is not open");
    return false;
  }
  CSendingMarks marks(*connection);
  const std::time_t now = pv::GetClock().Now();
  const std::string today = IsoDay(now);
  // Holds are judged on the shared folder's clock, as they were written.
  const std::int64_t sharedNow = SharedFolderNow(doc);
  const std::int64_t longest = UnansweredHoldSeconds(doc.UnansweredHold, doc.Timeout) + 60;
  const auto failed = [&](const std::string& what) {
    doc.WriteLog("Calls not sent: " + what);
    if (!connection->LastErrorText().empty()) doc.WriteLog("\t" + connection->LastErrorText());
    return false;
  };
  const auto counted = [&](OdbcTransaction& transaction) {
    *count = ids ? ReadRowsToSend(doc, condition, ids)
                 : CountRows(doc, condition.sql, condition.params);
    if (*count < 0) return failed("the calls to send cannot be counted");
    if (FAILED(transaction.Commit())) return failed("the calls being sent could not be saved");
    return true;
  };
  int waiting = 0;
  {
    // Transaction: the marks of the calls being sent brought up to date and counted, and,
    // when none waits, the rows to send counted; local work only, committed before the
    // call-id check's request.
    OdbcTransaction look(*connection, kSendReceiveDbPatience);
    if (FAILED(look.Result()) || FAILED(marks.EnsureTable()) ||
        FAILED(marks.ForgetSettled(doc.SchID, today)))
      return failed("the calls being sent cannot be read");
    waiting = marks.CountWaiting(doc.SchID);
    if (waiting < 0) return failed("the calls being sent cannot be read");
    if (waiting == 0) return counted(look);
    if (FAILED(look.Commit())) return failed("the calls being sent cannot be read");
    doc.WriteLog(std::to_string(waiting) +
                 " call(s) may already be with Parvisto - checking their call ids first");
  }
  if (doc.CheckCallIDs(0) != 0)
    return failed("the calls that may already be with Parvisto could not be checked");
  std::string held;
  {
    // Transaction: after the check's reply, the marks it settled forgotten, the others
    // released or kept held, and the rows to send counted; committed before anything is
    // said on screen.
    OdbcTransaction settle(*connection, kSendReceiveDbPatience);
    if (FAILED(settle.Result()) || FAILED(marks.ForgetSettled(doc.SchID, today)))
      return failed("the calls being sent cannot be read");
    const int unknown = marks.CountWaiting(doc.SchID);
    if (unknown < 0) return failed("the calls being sent cannot be read");
    doc.WriteLog(std::to_string(waiting - unknown) + " call(s) already with Parvisto");
    if (unknown == 0) return counted(settle);
    if (FAILED(marks.Release(doc.SchID, UploadLockOwner(doc.WSID), sharedNow, longest)))
      return failed("the calls being sent cannot be released");
    const int left = marks.CountWaiting(doc.SchID);
    std::int64_t until = 0;
    const int holding = marks.CountHeld(doc.SchID, sharedNow, longest, &until);
    if (left < 0 || holding < 0) return failed("the calls being sent cannot be read");
    doc.WriteLog(std::to_string(unknown - left) + " call(s) not received by Parvisto will be sent");
    if (holding > 0)
      held = std::to_string(holding) +
             " call(s) went to Parvisto but no answer came in time, or were being sent by a "
             "workstation that stopped or whose upload lock was cleared, and Parvisto may "
             "still be taking them in. So that no parent is called twice they are not sent "
             "again before " +
             ClockTime(OnOwnClock(until, sharedNow)) + ": press Send/Receive again after then.";
    if (left - holding > 0)
      doc.WriteLog(std::to_string(left - holding) +
                   " call(s) of an upload on another workstation wait until it has ended");
    if (!counted(settle)) return false;
  }
  if (!held.empty()) {
    doc.WriteLog(held);
    if (!doc.Server().heldSaid) doc.MessageBox(held, "Send / Receive", MB_OK | MB_ICONINFORMATION);
    doc.Server().heldSaid = true;
  }
  return true;
}

// Marks the rows of a request as being sent, before it goes out. False when they could
// not be marked; the request must not go then.
bool MarkBeingSent(CParvistoPDoc& doc, const std::set<long long>& ids) {
  OdbcSession* connection = doc.GetADOConnection();
  const HRESULT hr = connection == nullptr ? E_FAIL
                                           : CSendingMarks(*connection)
                                                 .Mark(ids, doc.SchID, UploadLockOwner(doc.WSID),
                                                       pv::GetClock().Now());
  if (SUCCEEDED(hr)) return true;
  if (hr == CSendingMarks::kLockTakenOver) {
    doc.WriteLog("Calls not sent: another workstation has taken over the upload lock");
    return false;
  }
  doc.WriteLog("Calls not sent: they could not be marked as being sent");
  if (connection != nullptr) doc.WriteLog("\t" + connection->LastErrorText());
  return false;
}

// Before a request of an upload goes: whether this workstation still holds the upload
// lock. With `batch` (the connection whose transaction holds the request's marks) its
// heartbeat is moved on there too; without, the lock is read once more right before the
// request. A workstation that took the upload over meanwhile (this one seemed stopped)
// may be sending the same rows: nothing goes from here then, and the rows of the batch,
// which did not go, are left to it.
bool StillHoldsUploadLock(CParvistoPDoc& doc, const std::set<long long>& rows,
                          OdbcSession* batch = nullptr) {
  const int held = doc.ConfirmDbBusy(batch);
  if (held == 1) return true;
  OdbcSession* connection = doc.GetADOConnection();
  if (held == 0) {
    doc.WriteLog("Calls not sent: another workstation has taken over the upload lock");
    if (connection != nullptr &&
        FAILED(CSendingMarks(*connection).Unmark(rows, UploadLockOwner(doc.WSID))))
      doc.WriteLog("\t" + connection->LastErrorText());
    return false;
  }
  doc.WriteLog("Calls not sent: the upload lock could not be checked");
  if (connection != nullptr) doc.WriteLog("\t" + connection->LastErrorText());
  return false;
}

// Whether any row of the batch has its call identifier: as the identifiers just applied
// left it, or else as the call list says.
bool AnyIdentified(CParvistoPDoc& doc, const std::set<long long>& batch) {
  for (long long id : batch)
    if (doc.Server().callIds.Known(id) > 0) return true;
  return CountRows(doc, "[CallID] > 0 AND [DOSRecID] IN (" + JoinIds(batch) + ")") > 0;
}

// Forgets the marks of the rows that got their call identifiers.
void ForgetSentRows(CParvistoPDoc& doc) {
  if (OdbcSession* connection = doc.GetADOConnection())
    CSendingMarks(*connection).ForgetSettled(doc.SchID, IsoDay(pv::GetClock().Now()));
}

// The local work between two requests of an upload: the call identifiers that came back
// and the forgetting of their marks, and for the batches of new calls the marks of the
// next batch and the upload lock's check too, in one transaction, so that a batch costs
// one commit (a disk flush of its own for each of them made Send/Receive wait on the disk
// more than on the service).
// The transaction opens only once a request has ended and is committed before the next
// one goes out: no write lock of the shared database is held while a request is in
// flight. What was done is committed on every way out; only the commit before the next
// request must succeed, since the marks must be kept before the rows go.
class BatchWork {
 public:
  explicit BatchWork(CParvistoPDoc& doc) : doc_(doc) {}
  ~BatchWork() { Commit(); }
  BatchWork(const BatchWork&) = delete;
  BatchWork& operator=(const BatchWork&) = delete;
  // Opens the transaction, unless open: from here to the next Commit, local work only.
  void Begin() {
    if (transaction_) return;
    if (OdbcSession* connection = doc_.GetADOConnection())
      transaction_ = std::make_unique<OdbcTransaction>(*connection, kSendReceiveDbPatience);
  }
  bool Commit() {
    if (!transaction_) return true;
    const HRESULT hr = transaction_->Commit();
    transaction_.reset();
    // What was said while the transaction held the database is shown now.
    doc_.ShowDeferredMessages();
    if (SUCCEEDED(hr)) return true;
    OdbcSession* connection = doc_.GetADOConnection();
    doc_.WriteLog("Calls not sent: the call ids and the calls being sent could not be saved");
    if (connection != nullptr) doc_.WriteLog("\t" + connection->LastErrorText());
    return false;
  }

 private:
  CParvistoPDoc& doc_;
  std::unique_ptr<OdbcTransaction> transaction_;
};

// Applies the identifiers of an upload's reply and forgets the marks of the rows that
// got theirs, in `work`; 0 when they were applied.
int ApplyUploadIds(CParvistoPDoc& doc, BatchWork& work, const UploadReply& reply) {
  work.Begin();
  const int applied = reply.haveIds ? doc.ApplyCallIDs(reply.ids, 0) : 1;
  ForgetSentRows(doc);
  return applied;
}

// The rows of a request marked as being sent and the upload lock checked, its heartbeat
// moved on, in `work`'s transaction (with whatever the last request's reply left there),
// committed before the request: one commit a request. False when the request must not go.
bool MarkAndCommit(CParvistoPDoc& doc, BatchWork& work, const std::set<long long>& rows) {
  work.Begin();
  return MarkBeingSent(doc, rows) && StillHoldsUploadLock(doc, rows, doc.GetADOConnection()) &&
         work.Commit();
}

// An upload that stopped, its lock gone or nothing more to send: when rows it counted have
// left the call list, a new day was started on another workstation meanwhile (Force New
// Day, then a start there), and the office here is told what became of its calls.
void SayCallsRemovedByNewDay(CParvistoPDoc& doc, const std::set<long long>& counted) {
  if (counted.empty()) return;
  const int left = CountRows(doc, "[DOSRecID] IN (" + JoinIds(counted) + ")");
  const int sent = CountRows(doc, "[CallID] > 0 AND [DOSRecID] IN (" + JoinIds(counted) + ")");
  if (left < 0 || sent < 0 || left >= static_cast<int>(counted.size())) return;
  const int gone = static_cast<int>(counted.size()) - left;
  const std::string text =
      "A new day was started on another workstation while these calls were being sent: " +
      std::to_string(gone) +
      " call(s) not sent yet were removed from the call list with the rest of the day's list, "
      "and are not sent from here. " +
      std::to_string(sent) +
      " call(s) of this upload reached Parvisto and are still listed; the calls sent before "
      "the new day are in the Report Wizard.";
  doc.WriteLog(text);
  doc.MessageBox(text, "Send / Receive", MB_OK | MB_ICONINFORMATION);
  doc.Server().newDaySaid = true;
}

}  // namespace

int CParvistoPDoc::CheckCallIDs(int mode) {
  try {
    CXmlDocument reply = CreateXMLDocument();
    if (!FetchCallIds(*this, reply)) return 1;
    return ApplyCallIDs(reply, mode);
  } catch (...) {
    WriteLog("Unspecified Error in check call ids");
    return 1;
  }
}

int CParvistoPDoc::AddToCallXML() {
  if (m_nRetryFlag) return 1;
  // The identifiers this upload sees in place, from the check before it to its last batch.
  const CCallIdsInPlace::Upload seen(Server().callIds);
  const uploads::Condition condition = uploads::NewCallCondition(SchID, Filtersetup, WSID);
  int count = 0;
  // The rows counted, to tell afterwards which of them went from the call list while the
  // upload ran.
  std::set<long long> counted;
  if (!SettleRowsBeingSent(*this, condition, &count, &counted)) return 1;
  WriteLog("Add calls: " + std::to_string(count) + " to Parvisto call");
  if (count <= 0) return 0;
  if (MessageBox("Send " + std::to_string(count) + " new call(s) to Parvisto call?",
                 "Start calling parents", MB_YESNO | MB_ICONWARNING) != IDYES) {
    WriteLog("'No' button pressed when prompted to Add Calls");
    return 0;
  }
  // A row goes up once: a batch leaves out the rows of the batches before it, which
  // either have their call identifiers or stay marked as being sent until the service
  // has been asked about them.
  try {
    BatchWork work(*this);
    for (int remaining = count; remaining > 0; remaining -= 20) {
      // The batch is chosen and marked, and the upload lock checked, in the transaction
      // that applied the last batch's identifiers (or a new one), committed before its
      // request goes; the lock is read once more right before the request.
      work.Begin();
      std::string xml;
      std::set<long long> batch;
      const HRESULT hr =
          UploadDocument(*this, "SELECT TOP 20 * FROM [CurrentDay] WHERE " + condition.sql,
                         condition.params, &xml, &batch);
      if (FAILED(hr)) {
        LogComError(*this, "Error adding calls/getting call_ids back from XML Server", hr,
                    "AddToCallXML");
        return 1;
      }
      UpdateWait("Adding calls - Do not close Parvisto Remaining : " + std::to_string(remaining),
                 false, false, "");
      if (batch.empty()) {  // the rows counted were sent meanwhile, or went with the day
        work.Commit();
        SayCallsRemovedByNewDay(*this, counted);
        break;
      }
      const std::string body = UploadBody(*this, xml);
      if (!MarkAndCommit(*this, work, batch)) {
        work.Commit();
        SayCallsRemovedByNewDay(*this, counted);
        return 1;
      }
      pv::StopPoint("before-post");
      if (!StillHoldsUploadLock(*this, batch)) {
        SayCallsRemovedByNewDay(*this, counted);
        return 1;
      }
      const UploadReply reply = PostUpload(*this, 8, body);
      if (reply.inDoubt) HoldUnanswered(*this, batch);
      if (reply.noReply) {
        WriteLog("Error in AddToCallXML-no return val recd");
        return 1;
      }
      const int applied = ApplyUploadIds(*this, work, reply);
      if (applied != 0 || !AnyIdentified(*this, batch)) {
        WriteLog("Problem detected whilst checking call ids");
        return 1;
      }
      WriteLog("Calls added ok");
      if (remaining > 20) pv::StopPoint("between-batches");
    }
  } catch (const std::exception& e) {
    MessageBox(e.what(), "Parvisto", MB_OK | MB_ICONERROR);
    return 1;
  } catch (...) {
    WriteLog("Unspecified Error adding calls");
    return 1;
  }
  return 0;
}

int CParvistoPDoc::AddOtherCallRecords(int repUnable, int repCancelled) {
  if (m_nRetryFlag) return 1;
  if (!repUnable && !repCancelled) return 0;
  const uploads::Condition condition =
      uploads::OtherCallCondition(repUnable, repCancelled, Filtersetup, WSID);
  int count = 0;
  if (!SettleRowsBeingSent(*this, condition, &count)) return 1;
  WriteLog("Found other call records : " + std::to_string(count));
  if (count <= 0) return 0;
  try {
    std::string xml;
    std::set<long long> sent;
    const HRESULT hr = UploadDocument(*this, "SELECT * FROM [CurrentDay] WHERE " + condition.sql,
                                      condition.params, &xml, &sent);
    if (FAILED(hr)) {
      LogComError(*this, "Error getting call_ids back from XML Server", hr, "AddOtherCallRecords");
      return 1;
    }
    UpdateWait("Adding extra info", false, false, "");
    const std::string body = UploadBody(*this, xml);
    {
      BatchWork marks(*this);
      if (!MarkAndCommit(*this, marks, sent)) return 1;
    }
    if (!StillHoldsUploadLock(*this, sent)) return 1;
    const UploadReply reply = PostUpload(*this, 15, body);
    if (reply.inDoubt) HoldUnanswered(*this, sent);
    int applied = 1;
    if (!reply.noReply) {
      BatchWork work(*this);
      applied = ApplyUploadIds(*this, work, reply);
    }
    if (XMLMode != 1) {
      if (reply.noReply) {
        SaveUploadError(*this, xml);
        WriteLog("Failed to Add other call records");
        return 1;
      }
      // The identifier check's own result does not decide this step.
      WriteLog("Other call records added ok");
      return 0;
    }
    if (applied == 0) {
      WriteLog("Calls added ok");
      return 0;
    }
    WriteLog("Problem detected whilst checking call ids");
    return 1;
  } catch (const std::exception&) {
    return 1;
  } catch (...) {
    WriteLog("Unspecified Error adding calls");
    return 1;
  }
}

int CParvistoPDoc::UpdateReports() {
  UpdateWait("Updating reports - please wait..", true, false, "");
  struct Amendment {
    long long callId = 0;
    std::string dateExpected, reason, textMessage;
    long long language = -1;
    bool nulls[4] = {false, false, false, false};
  };
  std::vector<Amendment> rows;
  try {
    OdbcSession* connection = GetADOConnection();
    if (connection == nullptr) return 0;
    OdbcQuery query;
    if (FAILED(query.Open(*connection, "SELECT * FROM [UpdateCall]"))) return 0;
    HRESULT hr = query.MoveFirst();
    for (; hr == S_OK; hr = query.MoveNext()) {
      Amendment a;
      a.callId = query.GetInt(0);
      a.dateExpected = query.ColumnCount() > 2 ? query.GetText(2) : "";
      a.reason = query.ColumnCount() > 3 ? query.GetText(3) : "";
      a.textMessage = query.ColumnCount() > 4 ? query.GetText(4) : "";
      a.language = query.ColumnCount() > 5 && !query.IsNull(5) ? query.GetInt(5) : -1;
      for (size_t i = 0; i < 4; ++i)
        a.nulls[i] = query.ColumnCount() > i + 2 && query.IsNull(i + 2);
      rows.push_back(a);
    }
    if (FAILED(hr)) {
      const std::string text = connection->LastErrorText();
      MessageBox(text, "Parvisto", MB_OK | MB_ICONERROR);
      WriteLog("Exception detected in UpdateReports(): " + text);
      return 1;
    }
    // The rows are read whole and the statement let go before the first request: an open
    // read would keep another workstation's writes from being committed meanwhile.
    query.Close();
    for (const Amendment& a : rows) {
      const std::string response = amended::ResponseValue(a.reason, a.textMessage);
      const std::string body = amended::FormBody(a.dateExpected, response, a.callId, a.language);
      WriteLog("Update Report: DateExpected=" + a.dateExpected + "Response=" + response +
               "CallID=" + std::to_string(a.callId) + "LanguageID=" + std::to_string(a.language));
      if (Timeout <= 0) {
        MessageBox("Timeout while updating reports - please try again", "Parvisto", MB_OK);
        continue;
      }
      std::string reply;
      if (XMLMode == 1) {
        const CXmlHttpRequest request = PostXMLDataMSXML(GetServerURL(16), body, "POST", 0);
        // An error page is no acceptance, whatever number it ends with.
        if (request.status == 200) reply = request.responseText;
      } else {
        reply = PostXMLData(GetServerURL(16), body, "POST", 0);
      }
      if (reply.empty()) {
        WriteLog("Problem detected in UpdateReports");
        continue;
      }
      int code = 0;
      if (!ReadReplyCode(reply, &code) || code <= 0) {
        WriteLog("Report failed to update");
        continue;
      }
      // Only the amendment as it was sent goes; one saved meanwhile waits for the next run.
      static const char* const kColumns[4] = {"DateExpected", "Response2", "TextMessage",
                                              "Language"};
      const std::string values[3] = {a.dateExpected, a.reason, a.textMessage};
      std::string sql = "DELETE FROM [UpdateCall] WHERE [CallID] = ?";
      std::vector<OdbcParam> params = {OdbcParam::Int(a.callId)};
      for (int i = 0; i < 4; ++i) {
        if (a.nulls[i]) {
          sql += std::string(" AND [") + kColumns[i] + "] IS NULL";
          continue;
        }
        sql += std::string(" AND [") + kColumns[i] + "] = ?";
        params.push_back(i < 3 ? OdbcParam::Text(values[i]) : OdbcParam::Int(a.language));
      }
      const HRESULT deleted = ExecuteADOCommand(sql, params);
      m_CurrentDayTable.m_hr = deleted;
      if (FAILED(deleted)) {
        WriteLog("Exception detected in UpdateReports(): " + connection->LastErrorText());
        return 1;
      }
      WriteLog("Report updated ok");
    }
  } catch (const std::exception& e) {
    WriteLog(std::string("Exception detected in UpdateReports(): ") + e.what());
    return 2;
  } catch (...) {
    WriteLog("Unknown exception detected in UpdateReports()");
    return 1;
  }
  return 0;
}

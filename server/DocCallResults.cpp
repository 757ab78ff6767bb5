// The results download of both transports and the application of a method-1 record to
// the call list.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
#include "platform/Clock.h"
#include "core/UploadLimits.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"
#include "platform/StopPoint.h"
#include "platform/XmlDocument.h"
#include "server/ResultsXml.h"
#include "server/ServerState.h"
#include "server/XmlHttpRequest.h"

namespace {

bool BeginsWith(const std::string& text, const char* start) {
  return text.compare(0, std::char_traits<char>::length(start), start) == 0;
}

// Today's date as dd/mm/yyyy, made again only when the clock has moved on (every result
// of a download asks for it).
const std::string& Today() {
  static std::time_t at = -1;
  static std::string text;
  const std::time_t now = pv::GetClock().Now();
  if (now != at || text.empty()) {
    const std::tm tm = pv::LocalTime(now);
    char buf[16] = {0};
    std::strftime(buf, sizeof buf, "%d/%m/%Y", &tm);
    text = buf;
    at = now;
  }
  return text;
}

// One download: the request, the reply and the records handed to the method's writer.
class ResultsDownload {
 public:
  ResultsDownload(CParvistoPDoc& doc, const results::Request& request, bool secondTransport)
      : doc_(doc), request_(request), secondTransport_(secondTransport) {}

  // The count of records stored. A download is stored whole or not at all: -1 when the
  // database could not take its rows, -2 when an error stopped it (its message shown);
  // nothing of it is kept then, and it is asked for again (the day's results at the next
  // Send/Receive, the previous day's at the next start, since PreviousDay stays empty).
  int Run() {
    doc_.m_nLastCallID = 0;
    if (request_.method == 1) doc_.UpdateWait("Checking for parent responses", true, false, "");
    std::unique_ptr<OdbcTransaction> transaction;
    size_t fetched = 0;
    int count = 0;
    try {
      const std::string body = results::BuildRequestBody(request_);
      std::string logged = body;
      for (char& c : logged)
        if (c == '&') c = ' ';
      doc_.WriteLog("GetResponsesXML: " + logged);
      CXmlDocument reply = doc_.CreateXMLDocument();
      if (!Fetch(body, reply)) return 0;
      const auto records = reply.GetElementsByTagName(results::RecordElement(request_.method));
      fetched = records.size();
      // Transaction: the whole download's rows, after the reply is in (no request in
      // flight), holding the write lock from its start to its one commit: the call rows
      // read for each batch of records and every result written into them. Nothing is
      // written outside it: rows written one by one while another connection held the
      // database would each wait and fail, and be lost.
      if (OdbcSession* session = doc_.GetLocalSession()) {
        transaction = std::make_unique<OdbcTransaction>(*session, kSendReceiveDbPatience);
        if (FAILED(transaction->Result()))
          return NotStored(transaction, fetched, session->LastErrorText());
      }
      // The call list's rows of a batch of records are read by one statement before the
      // batch is applied.
      const CCallRows::Download rows(doc_.Server().callRows);
      for (size_t at = 0; at < records.size(); ++at) {
        if (request_.method == 1 && at % kRecordsABatch == 0) ReadCallRows(records, at);
        const CXmlNode& element = records[at];
        doc_.ClearCallResult();
        CallResultRecord& record = doc_.m_CallResult;
        record.RequestValue[results::kPeriodStart] = static_cast<int>(request_.from);
        record.RequestValue[results::kPeriodEnd] = static_cast<int>(request_.to);
        record.RequestValue[results::kWebMethod] = request_.method;
        results::ReadRecord(element, record, doc_.m_LastXMLDateTime);
        if (!Write(record)) {
          OdbcSession* session = doc_.GetLocalSession();
          return NotStored(transaction, fetched,
                           session ? session->LastErrorText() : std::string());
        }
        ++count;
        pv::StopPoint("during-results");
      }
      return Commit(transaction) ? count : -1;
    } catch (const std::exception& e) {
      return StoppedPartWay(transaction, fetched, e.what(), "CException Error in GetResponsesXML");
    } catch (...) {
      return StoppedPartWay(transaction, fetched,
                            "Unspecified Error occured - please check your internet connection",
                            "Unspecified Error in GetResponsesXML");
    }
  }

 private:
  // What is asked for again, in the log's words.
  std::string AskedAgain() const {
    if (request_.method == 17) return "they will be asked for again at the next start";
    if (request_.method == 1) return "they will be asked for again at the next Send/Receive";
    return "the report can be run again";
  }

  int NotStored(std::unique_ptr<OdbcTransaction>& transaction, size_t fetched,
                const std::string& why) {
    if (transaction) transaction->Rollback();
    transaction.reset();
    doc_.WriteLog("GetResponsesXML: the " + std::to_string(fetched) +
                  " result(s) fetched could not be stored (" + why +
                  "); none of them were kept, and " + AskedAgain());
    return -1;
  }

  // Reads the rows of the calls of records `first` on (a batch of them); a call whose
  // rows cannot be read here is read when its record is applied.
  void ReadCallRows(const std::vector<CXmlNode>& records, size_t first) {
    OdbcSession* session = doc_.GetCurrentDayTable().m_pSession;
    if (session == nullptr || !session->IsOpen()) return;
    std::vector<long long> calls;
    for (size_t i = first; i < records.size() && i < first + kRecordsABatch; ++i) {
      long long id = 0;
      if (ParseStrictInteger(records[i].ChildText("call_ID"), &id) && id > 0 && id <= 2147483647LL)
        calls.push_back(id);
    }
    doc_.Server().callRows.Read(*session, calls, doc_.GetCurrentDayTable().m_strOrderBy);
  }

  static const size_t kRecordsABatch = 100;

  // An error part way: the rows written so far are undone with the rest, as a download
  // kept in part would count as done (a PreviousDay that is not empty is never asked for
  // again).
  int StoppedPartWay(std::unique_ptr<OdbcTransaction>& transaction, size_t fetched,
                     const std::string& what, const std::string& logLine) {
    if (transaction) transaction->Rollback();
    transaction.reset();
    doc_.WriteLog(logLine);
    doc_.WriteLog("GetResponsesXML: stopped by an error (" + what + "); none of the " +
                  std::to_string(fetched) + " result(s) fetched were kept, and " + AskedAgain());
    doc_.MessageBox(what + "\n\nNone of the results fetched were kept: " + AskedAgain() + ".",
                    "Parvisto", MB_OK | MB_ICONERROR);
    return -2;
  }

  bool Fetch(const std::string& body, CXmlDocument& reply) {
    const std::string path = doc_.GetServerURL(static_cast<unsigned>(request_.method));
    std::string text;
    if (secondTransport_) {
      const CXmlHttpRequest request = doc_.PostXMLDataMSXML(path, body, "POST", 0);
      if (request.status != 200) return false;
      text = request.responseText;
    } else {
      text = doc_.PostXMLData(path, body, "POST", 0);
      if (text.empty()) return false;
    }
    const std::string start = text.substr(0, 200);
    if (reply.LoadXML(std::move(text))) return true;
    // A reply that is not a results document is refused whole, never read in part.
    doc_.m_bResultsUnreadable = true;
    doc_.WriteLog("GetResponsesXML: the reply could not be read (" + reply.ParseError() +
                  "): " + start);
    return false;
  }

  // False when the database refused the record's rows (a record refused as bad input
  // is logged by its writer and passed over).
  bool Write(const CallResultRecord& record) {
    HRESULT& hr =
        request_.method == 1 ? doc_.GetCurrentDayTable().m_hr : doc_.GetReportWizardTable().m_hr;
    hr = S_OK;
    switch (request_.method) {
      case 1: doc_.UpdateCallFromResponse(record); break;
      case 2:
      case 11: doc_.AddReportWizardRow(record); break;
      case 39:
      case 41: doc_.AddReportWizardRow2(record); break;
      case 17: doc_.StorePreviousDayResult(record); break;
      default: doc_.StoreReportWizardResult(record); break;
    }
    return SUCCEEDED(hr);
  }

  // False when the rows could not be kept (they were undone), said in the log.
  bool Commit(std::unique_ptr<OdbcTransaction>& transaction) {
    bool kept = true;
    if (transaction && FAILED(transaction->Commit())) {
      OdbcSession* session = doc_.GetLocalSession();
      doc_.WriteLog("GetResponsesXML: the results could not be committed (" +
                    (session ? session->LastErrorText() : std::string()) +
                    "); none of them were kept, and " + AskedAgain());
      kept = false;
    }
    transaction.reset();
    return kept;
  }

  CParvistoPDoc& doc_;
  results::Request request_;
  bool secondTransport_;
};

// Sets a marker to the text a column of the call list takes: cut to the `capacity`
// characters the column holds; a cut is logged with the call and the column. The marker's
// text keeps its room from one result to the next.
void SetColumnText(CParvistoPDoc& doc, long long callId, size_t column, size_t capacity,
                   std::string_view value, OdbcParam& param) {
  const size_t kept = Utf8CharsLength(value, capacity);
  param.kind = OdbcParam::Kind::Text;
  param.integer = 0;
  param.real = 0;
  param.text.clear();
  param.text.append(value.data(), kept);
  if (kept < value.size())
    doc.WriteLog("UpdateCallFromResponse: call " + std::to_string(callId) + ": " +
                 CCallRows::kWritten[column] + " cut to fit the column");
}

}  // namespace

int CParvistoPDoc::GetResponsesXML(std::int64_t from, std::int64_t to, int school, int method,
                                   const std::string& group, const std::string& param, int number) {
  if (XMLMode == 1) return GetResponseXML(from, to, school, method, group, param, number);
  return ResultsDownload(*this, {from, to, school, method, group, param, number}, false).Run();
}

int CParvistoPDoc::GetResponseXML(std::int64_t from, std::int64_t to, int school, int method,
                                  const std::string& group, const std::string& param, int number) {
  return ResultsDownload(*this, {from, to, school, method, group, param, number}, true).Run();
}

void CParvistoPDoc::UpdateCallFromResponse(const CallResultRecord& record) {
  long long callId = 0;
  // A call identifier of 0 is what the rows not yet sent carry, so it names no call.
  if (!ParseStrictInteger(record.CallID, &callId) || callId <= 0 || callId > 2147483647LL) {
    WriteLog("UpdateCallFromResponse: call_ID is not a whole number above 0: \"" + record.CallID +
             "\"; record skipped");
    return;
  }
  CCurrentDayTable& table = m_CurrentDayTable;
  OdbcSession* session = table.m_pSession;
  if (session == nullptr || !session->IsOpen()) return;
  // The call's first row in the list's order, read with the other calls of its batch
  // when a download is under way.
  CCallRows& rows = Server().callRows;
  if (!rows.WasRead(callId) && FAILED(rows.Read(*session, {callId}, table.m_strOrderBy))) return;
  CCallRows::Row* row = rows.Find(callId);
  if (row == nullptr) return;
  const std::vector<size_t>& capacity = rows.WrittenCapacities(table);
  // A merged column as the list's record holds it: cut to the column.
  auto current = [&](size_t column) {
    const std::optional<std::string>& stored = row->merged[CCallRows::MergedOf(column)];
    const std::string_view value = stored ? std::string_view(*stored) : std::string_view();
    return value.substr(0, Utf8CharsLength(value, capacity[column]));
  };

  // Every column of the statement has its value, set by its place in the statement; a
  // name kept is written as the row holds it.
  std::vector<OdbcParam>& values = rows.UpdateValues();
  auto text = [&](size_t column, std::string_view value) {
    SetColumnText(*this, callId, column, capacity[column], value, values[column]);
  };

  std::string mobile = record.MobileNo;
  if (BeginsWith(mobile, "(44")) mobile = "(0" + mobile.substr(3);

  values[CCallRows::kCallID] = OdbcParam::Int(callId);
  text(CCallRows::kResponse1, GetResponseText(record.Action2, record.TxtSent));
  text(CCallRows::kMsgPath, record.MsgPath);
  text(CCallRows::kTimeResponse, record.CallTime);
  text(CCallRows::kSession, record.Session);
  text(CCallRows::kTimeAdded, record.ResponseTime);
  text(CCallRows::kResponse2, record.MainReason);
  text(CCallRows::kDateExpected, record.DateExpected);
  // The names come back as the service stored them; one that lost letters there ("?"
  // where the list has a letter the service's code page lacks) leaves the list's own.
  auto name = [&](size_t column, const std::string& value) {
    if (results::IsLossierCopy(value, current(column))) {
      WriteLog("UpdateCallFromResponse: call " + std::to_string(callId) + ": " +
               CCallRows::kWritten[column] + " kept: the reply's copy has lost letters");
      const std::optional<std::string>& stored = row->merged[CCallRows::MergedOf(column)];
      values[column] = stored ? OdbcParam::Text(*stored) : OdbcParam::Null();
    } else {
      text(column, value);
    }
  };
  name(CCallRows::kForename, record.FirstName);
  name(CCallRows::kSurname, record.LastName);
  name(CCallRows::kYrReg, record.ClassID);
  name(CCallRows::kContactTitle, record.Title1);
  name(CCallRows::kContactFirstName, record.ParentFirstName);
  name(CCallRows::kContactLastName, record.ParentLastName);
  name(CCallRows::kContactTitle2, record.Title2);
  name(CCallRows::kContactFirstName2, record.Parent2FirstName);
  name(CCallRows::kContactLastName2, record.Parent2LastName);
  values[CCallRows::kLanguage] = OdbcParam::Int(record.LanguageID);

  const bool today = m_LastXMLDateTime.One == Today();
  std::string status =
      GetCallStatusText(record.Action1, std::atoi(record.SentIt.c_str()), today, record.TxtSent);
  if (BeginsWith(status, "Call queuing") && record.CallTime.size() > 2) {
    status = "Called, no response yet" + status.substr(12);
    text(CCallRows::kTimeResponse, "-");
  }
  text(CCallRows::kStatus, status);

  text(CCallRows::kTextReplyNo, mobile);
  values[CCallRows::kSchoolID] = OdbcParam::Int(SchID);
  text(CCallRows::kLastNo, record.LastNo);
  const bool sameCall = callId == m_nLastCallID;
  if (!sameCall) m_nLastCallID = static_cast<int>(callId);
  text(CCallRows::kTextMessage,
       results::JoinResultText(std::string(current(CCallRows::kTextMessage)), record.Reply, mobile,
                               sameCall));

  // One statement for every result of the download, prepared once (two, for results
  // that move a row to another school or session).
  values[CCallRows::kWrittenCount] = OdbcParam::Int(row->key);
  table.m_hr = rows.Write(*session, *row);
  if (FAILED(table.m_hr)) return;
  // The row as the statement left it, for a later result of the same call (copied, so
  // that the markers keep their room for the next result).
  for (size_t i = 0; i < CCallRows::kMergedCount; ++i) {
    const OdbcParam& written = values[CCallRows::MergedWritten()[i]];
    if (written.kind == OdbcParam::Kind::Null)
      row->merged[i].reset();
    else
      row->merged[i] = written.text;
  }
}

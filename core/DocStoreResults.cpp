// Call results of the service's report requests stored into the local tables:
// ReportWizard keeps one row per call, PreviousDay one row per pupil.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <map>

#include "calllist/ResultTexts.h"
#include "calllist/DocRuleSettings.h"
#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
#include "platform/Clock.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcTransaction.h"

namespace {

// Where the result download puts the values of its request.
enum { kPeriodStart = 0, kPeriodEnd = 1, kWebMethod = 2 };

// Gives dd/mm/yyyy with leading zeros, ten characters and the terminator, so the 16-byte buffer is
// enough. StartMerge compares this text with ResponseDate, so a change of format would also change
// which results count as today's.
std::string FormatLocalDate(std::time_t t) {
  std::tm tm = pv::LocalTime(t);
  char buf[16] = {0};
  std::strftime(buf, sizeof buf, "%d/%m/%Y", &tm);
  return buf;
}

// A text shorter than `start` simply compares unequal; position 0 is valid even for an empty text,
// so nothing is thrown.
bool BeginsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// Widths of the text columns the routines write (the same in both tables unless named).
size_t ColumnWidth(const std::string& table, const std::string& column) {
  // Looked up by column name before the table is considered, so a width listed here holds for both
  // tables; Yr and Reg are 25 in PreviousDay but fall through to 50 in ReportWizard.
  static const std::map<std::string, size_t> widths = {
      {"Response2", 175}, {"MsgPath", 120}, {"TextMessage", 255}, {"TextReplyNo", 20}};
  auto it = widths.find(column);
  if (it != widths.end()) return it->second;
  if (table == "PreviousDay" && (column == "Yr" || column == "Reg")) return 25;
  return 50;
}

// The named values of one statement; each text is kept within its column so that the
// row is stored rather than refused, with a log line for every cut.
class RowValues {
 public:
  RowValues(CParvistoPDoc& doc, std::string table, std::string callId)
      : doc_(doc), table_(std::move(table)), callId_(std::move(callId)) {}

  // The name and its parameter are added together. That keeps the n-th question mark of the built
  // statement matched to the n-th value, so the two vectors must grow in step.
  void Text(const char* column, const std::string& value) {
    bool cut = false;
    const size_t width = ColumnWidth(table_, column);
    std::string kept = CutToCharacters(value, width, &cut);
    if (cut)
      doc_.WriteLog(table_ + " result for call " + callId_ + ": " + column + " cut to " +
                    std::to_string(width) + " characters");
    columns_.push_back(column);
    params_.push_back(OdbcParam::Text(kept));
  }
  void Int(const char* column, long long value) {
    columns_.push_back(column);
    params_.push_back(OdbcParam::Int(value));
  }
  // The five telephone numbers and the e-mail address of a call record.
  void Contacts(const CallResultRecord& r) {
    static const char* const kPhones[5] = {"DayPhone", "Phone2", "Phone3", "Phone4", "Phone5"};
    for (int i = 0; i < 5; ++i) Text(kPhones[i], r.Telephone[i]);
    Text("Email", r.Email);
  }

  // With RecID and CallID added for ReportWizard this gives INSERT INTO [ReportWizard] ([RecID],
  // [CallID]) VALUES (?, ?). Names go into the SQL text unescaped and must therefore be constants
  // of the code; values travel as parameters.
  std::string InsertSql() const {
    std::string names, marks;
    for (size_t i = 0; i < columns_.size(); ++i) {
      names += (i ? ", [" : "[") + columns_[i] + "]";
      marks += i ? ", ?" : "?";
    }
    return "INSERT INTO [" + table_ + "] (" + names + ") VALUES (" + marks + ")";
  }
  // `where` is appended as it stands. Its own question marks come after those of the SET list, so
  // the caller adds their values behind the ones from Params().
  std::string UpdateSql(const std::string& where) const {
    std::string sets;
    for (size_t i = 0; i < columns_.size(); ++i) sets += (i ? ", [" : "[") + columns_[i] + "] = ?";
    return "UPDATE [" + table_ + "] SET " + sets + " WHERE " + where;
  }
  // Returns a copy, so an update can append its key value without changing the row held here.
  std::vector<OdbcParam> Params() const { return params_; }

 private:
  CParvistoPDoc& doc_;
  std::string table_;
  std::string callId_;
  std::vector<std::string> columns_;
  std::vector<OdbcParam> params_;
};

// Runs one statement of a storing routine in a transaction of its own, or of the
// caller's when the caller stores many records at once.
bool Run(CParvistoPDoc& doc, const char* routine, const std::string& sql,
         const std::vector<OdbcParam>& params) {
  // Begins and commits nothing itself: the two merging routines open a transaction first and
  // commit it on success, while the AddReportWizardRow routines just call this.
  OdbcSession* session = doc.GetLocalSession();
  if (session == nullptr) {
    doc.WriteLog(std::string(routine) + ": the database is not open");
    return false;
  }
  const HRESULT hr = session->ExecuteSQL(sql, params);
  // The result goes into the ReportWizard table object even for statements on PreviousDay. Both
  // merging routines read it there after InsertResult, which returns nothing.
  doc.GetReportWizardTable().m_hr = hr;
  if (FAILED(hr)) doc.WriteLog(std::string(routine) + " failed: " + session->LastErrorText());
  return SUCCEEDED(hr);
}

struct Prepared {
  // Stays false until everything has been converted; the other fields mean something only once it
  // is true.
  bool ok = false;
  long long callId = 0;
  std::string callIdText;
  std::string periodStart, periodEnd;
  int webMethod = 0;
};

Prepared Prepare(CParvistoPDoc& doc, CallResultRecord& record, const char* routine) {
  Prepared p;
  // A missing id is stored as call 0 rather than refused. This changes the record passed in, which
  // for the callers here is their own by-value copy.
  if (record.CallID.empty()) record.CallID = "0";
  // The id must fit a signed 32-bit integer: 2147483647 is accepted, 2147483648 is logged and the
  // record dropped.
  if (!ParseStrictInteger(record.CallID, &p.callId) || p.callId < INT32_MIN ||
      p.callId > INT32_MAX) {
    doc.WriteLog(std::string(routine) + ": call id is not a number: " + record.CallID +
                 "; record not stored");
    return p;
  }
  p.callIdText = std::to_string(p.callId);
  // The period bounds arrive as seconds since 1970 and are stored as local dates, so the same
  // value can give a different day in another time zone.
  p.periodStart = FormatLocalDate(static_cast<std::time_t>(record.RequestValue[kPeriodStart]));
  p.periodEnd = FormatLocalDate(static_cast<std::time_t>(record.RequestValue[kPeriodEnd]));
  p.webMethod = record.RequestValue[kWebMethod];
  p.ok = true;
  return p;
}

// The merge of a result into the rows already stored for its call (steps shared by
// both tables).
struct Merge {
  // The new part of the status. An update stores it directly in front of existingStatus, so
  // MergeRow puts the separating slash at the end of this one or leaves it at the start of the
  // other.
  std::string status;
  std::string response;
  std::string replyNo;
  std::string outTime;
  std::string existingStatus;  // ES after its cut
  std::string existingText;    // ET without its bracketed part
  // Decides between the two ways of storing: above zero the routine updates, at zero it inserts.
  int rows = 0;
};

void MergeRow(Merge& m, std::string es, std::string et, const std::string& er,
              const std::string& etr, bool timeRule) {
  if (!es.empty()) {
    // The search starts at 1 so that a leading slash is not taken for the separator. The first
    // part of the old status gives way to the new status: "Aware/Called" is cut to "/Called", and
    // with "Call queuing" the row gets "Call queuing/Called".
    const size_t slash = es.find('/', 1);
    if (slash != std::string::npos) {
      es = es.substr(slash);
    } else if (m.status.find('/') == std::string::npos) {
      // An unchanged "Aware" is not doubled: the new part is emptied and the old one alone
      // remains. With "Called" as the new status the result is "Called/Aware".
      if (m.status == es && es == "Aware")
        m.status.clear();
      else
        m.status += "/";
    } else if (BeginsWith(m.status, "Call queuing") && es == "Aware") {
      // 12 is the length of "Call queuing". From "Call queuing/Text sent" this leaves "/Text
      // sent", then "Text sent", then "Text sent/", so that "Text sent/Aware" is stored.
      m.status = m.status.substr(12);
      if (!m.status.empty() && m.status[0] == '/') m.status.erase(0, 1);
      m.status += "/";
    } else {
      m.status += "/";
    }
  }
  // An earlier response fills in only where the new result has "none"; a real new response is
  // kept.
  if (!er.empty() && m.response == "none") m.response = er;
  // "-" stands for no time. The earlier time replaces it for ReportWizard alone, since the
  // PreviousDay routine passes false for the rule.
  if (timeRule && m.outTime == "-" && !etr.empty()) m.outTime = etr;
  // Takes out the first bracketed part with its brackets: in "Hello [Yes] bye" positions 6 to 10
  // go, leaving both spaces around it. The check that the closing bracket comes later keeps the
  // length from wrapping around.
  const size_t open = et.find('[');
  const size_t close = et.find(']');
  if (open != std::string::npos && close != std::string::npos && close > open)
    et.erase(open, close - open + 1);
  m.existingStatus = es;
  m.existingText = et;
  ++m.rows;
}

void ReadRowsOfCall(CParvistoPDoc& doc, const char* table, long long callId, Merge& m,
                    bool timeRule) {
  OdbcSession* session = doc.GetLocalSession();
  if (session == nullptr) return;
  OdbcQuery query;
  // The column order here fixes the indexes used below: 0 is the message text and 1 the status,
  // which MergeRow takes the other way round.
  const std::string sql =
      std::string("SELECT TextMessage, Status, Response1, TimeResponse FROM [") + table +
      "] WHERE CallID = ?";
  if (FAILED(query.Open(*session, sql, {OdbcParam::Int(callId)}))) return;  // reads as none found
  // Only S_OK continues, so any other result, even another success code, ends the loop; rows
  // merged until then still count.
  for (HRESULT hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext())
    MergeRow(m, query.GetText(1), query.GetText(0), query.GetText(2), query.GetText(3), timeRule);
  query.Close();
}

void InsertResult(CParvistoPDoc& doc, const char* routine, const char* table,
                  const CallResultRecord& r, const Prepared& p, const std::string& pupil,
                  const Merge& m) {
  RowValues v(doc, table, p.callIdText);
  v.Text("RecID", pupil);
  v.Text("Surname", r.LastName);
  v.Text("Forename", r.FirstName);
  v.Text("Yr_Reg", r.ClassID);
  v.Text("Session", r.Session);
  v.Int("SchoolID", doc.SchID);
  v.Text("ContactTitle", r.Title1);
  v.Text("ContactFirstName", r.ParentFirstName);
  v.Text("ContactLastName", r.ParentLastName);
  v.Text("ContactTitle2", r.Title2);
  v.Text("ContactFirstName2", r.Parent2FirstName);
  v.Text("ContactLastName2", r.Parent2LastName);
  v.Contacts(r);
  v.Text("Status", m.status);
  v.Text("Response1", m.response);
  v.Text("MsgPath", r.MsgPath);
  v.Text("LastNo", r.LastNo);
  v.Text("TimeAdded", r.ResponseTime);
  v.Text("TimeResponse", m.outTime);
  v.Text("Date", r.ResponseDate);
  v.Int("CallID", p.callId);
  // The web method goes into CountTruants here, whereas the AddReportWizardRow routines put it
  // into CountResponses.
  v.Int("CountTruants", p.webMethod);
  // The 255-character limit applies to the reply and number joined; the number is also stored by
  // itself in TextReplyNo.
  v.Text("TextMessage", r.Reply + m.replyNo);
  v.Text("DateFrom", p.periodStart);
  v.Text("DateTo", p.periodEnd);
  v.Text("Response2", r.MainReason);
  v.Text("DateExpected", r.DateExpected);
  v.Text("House", r.House);
  v.Int("Language", r.LanguageID);
  v.Text("TextReplyNo", m.replyNo);
  v.Text("Yr", r.YearID);
  v.Text("Reg", r.RegID);
  v.Text("Marks", r.Marks);
  Run(doc, routine, v.InsertSql(), v.Params());
}

// Steps 2 to 4 of both merges: the new status, response and reply number.
Merge StartMerge(CParvistoPDoc& doc, const CallResultRecord& r, bool calledReplacement) {
  Merge m;
  // A comparison of texts, so a ResponseDate without leading zeros, such as 5/3/2024, would not
  // count as today.
  const bool today = r.ResponseDate == FormatLocalDate(pv::GetClock().Now());
  // atoi turns an empty or non-numeric SentIt into 0.
  m.status = calllist::GetCallStatusText(calllist::RuleSettingsFromDocument(doc), r, r.Action1,
                                         std::atoi(r.SentIt.c_str()), today, r.TxtSent);
  // More than two characters in CallTime is taken as a real time, which the placeholder "-" is
  // not. What follows the first 12 characters is kept: "Call queuing/Text sent" becomes "Called,
  // no response yet/Text sent".
  if (calledReplacement && BeginsWith(m.status, "Call queuing") && r.CallTime.size() > 2)
    m.status = "Called, no response yet" + m.status.substr(12);
  m.response = calllist::GetResponseText(r.Action2, r.TxtSent);
  if (!r.Reply.empty() && r.Reply.back() == '>') m.replyNo = "(" + r.MobileNo + ")";
  m.outTime = r.CallTime;
  return m;
}

void FinishReplyNo(Merge& m) {
  // Replaces the country prefix by a leading zero: "(44123)" becomes "(0123)". An empty number
  // stays empty. Runs before the row values are built, since both TextMessage and TextReplyNo use
  // the result.
  if (BeginsWith(m.replyNo, "(44")) m.replyNo = "(0" + m.replyNo.substr(3);
}

}  // namespace

void CParvistoPDoc::AddReportWizardRow(CallResultRecord record) {
  // A plain insert with no look-up of earlier rows: storing the same call again adds another row.
  // The merging routines are the ones that update.
  const Prepared p = Prepare(*this, record, "AddReportWizardRow");
  if (!p.ok) return;
  long long count = 0;
  // RunTime carries the count stored in CountTruants here; unless it parses as an integer, the
  // whole record is logged and skipped.
  if (!ParseStrictInteger(record.RunTime, &count)) {
    WriteLog("AddReportWizardRow: count is not a number: " + record.RunTime + "; record of call " +
             p.callIdText + " not stored");
    return;
  }
  RowValues v(*this, "ReportWizard", p.callIdText);
  v.Text("RecID", record.StudentID);
  v.Text("Surname", record.LastName);
  v.Text("Forename", record.FirstName);
  v.Text("Yr_Reg", record.ClassID);
  v.Text("House", record.House);
  v.Int("SchoolID", SchID);
  v.Int("CallID", p.callId);
  v.Int("CountTruants", count);
  v.Text("DateFrom", p.periodStart);
  v.Text("DateTo", p.periodEnd);
  v.Int("CountResponses", p.webMethod);
  // This kind of result fills year, registration group and Yr_Reg from the class alone;
  // AddReportWizardRow2 has separate values for the first two.
  v.Text("Yr", record.ClassID);
  v.Text("Reg", record.ClassID);
  v.Text("LastNo", record.MobileNo);
  v.Text("TextMessage", record.Reply);
  Run(*this, "AddReportWizardRow", v.InsertSql(), v.Params());
}

void CParvistoPDoc::AddReportWizardRow2(CallResultRecord record) {
  const Prepared p = Prepare(*this, record, "AddReportWizardRow2");
  if (!p.ok) return;
  RowValues v(*this, "ReportWizard", p.callIdText);
  v.Text("RecID", record.StudentID);
  v.Text("Surname", record.LastName);
  v.Text("Forename", record.FirstName);
  v.Text("Yr_Reg", record.ClassID);
  v.Int("SchoolID", SchID);
  v.Int("CallID", p.callId);
  v.Text("DateFrom", p.periodStart);
  v.Text("DateTo", p.periodEnd);
  v.Int("CountResponses", p.webMethod);
  // Each record counts as one, so unlike AddReportWizardRow no count is parsed from RunTime.
  v.Int("CountTruants", 1);
  v.Text("Yr", record.YearID);
  v.Text("Reg", record.RegID);
  Run(*this, "AddReportWizardRow2", v.InsertSql(), v.Params());
}

void CParvistoPDoc::StoreReportWizardResult(CallResultRecord record) {
  const Prepared p = Prepare(*this, record, "StoreReportWizardResult");
  // The session is checked before the transaction below dereferences it.
  if (!p.ok || GetLocalSession() == nullptr) return;
  const std::string pupil =
      !record.StrStudentID.empty() && InterfaceType == 2 ? record.StrStudentID : record.StudentID;
  // Opened before the earlier rows are read, so that reading, merging and writing belong to one
  // transaction; it is committed only if the write succeeded.
  OdbcTransaction transaction(*GetLocalSession());
  Merge m = StartMerge(*this, record, true);
  ReadRowsOfCall(*this, "ReportWizard", p.callId, m, true);
  FinishReplyNo(m);
  bool ok;
  if (m.rows > 0) {
    RowValues v(*this, "ReportWizard", p.callIdText);
    v.Text("Status", m.status + m.existingStatus);
    v.Text("MsgPath", record.MsgPath);
    v.Text("Response1", m.response);
    v.Text("LastNo", record.LastNo);
    v.Text("TimeResponse", m.outTime);
    v.Text("TextMessage", m.existingText + " " + record.Reply + m.replyNo);
    v.Text("Response2", record.MainReason);
    v.Text("DateExpected", record.DateExpected);
    std::vector<OdbcParam> params = v.Params();
    // The key goes last because the question mark of the WHERE clause follows those of the SET
    // list.
    params.push_back(OdbcParam::Int(p.callId));
    ok = Run(*this, "StoreReportWizardResult", v.UpdateSql("CallID = ?"), params);
  } else {
    InsertResult(*this, "StoreReportWizardResult", "ReportWizard", record, p, pupil, m);
    ok = SUCCEEDED(GetReportWizardTable().m_hr);
  }
  if (ok) transaction.Commit();
}

void CParvistoPDoc::StorePreviousDayResult(CallResultRecord record) {
  const Prepared p = Prepare(*this, record, "StorePreviousDayResult");
  OdbcSession* session = GetLocalSession();
  if (!p.ok || session == nullptr) return;
  // The pupil is the key of this table: the same choice of id serves the count, the update and the
  // insert, so they must not differ. Interface type 8 uses the text id here, but not in
  // StoreReportWizardResult.
  const std::string pupil =
      !record.StrStudentID.empty() && (InterfaceType == 2 || InterfaceType == 8)
          ? record.StrStudentID
          : record.StudentID;
  OdbcTransaction transaction(*session);
  Merge m = StartMerge(*this, record, false);
  {
    // A pupil whose row came from an earlier call must be updated, though ReadRowsOfCall finds
    // nothing under the new call id. The old status and text are then empty, so the new ones
    // replace them. The block ends the query before the next statements run.
    OdbcQuery present;
    if (SUCCEEDED(present.Open(*session, "SELECT COUNT(*) FROM PreviousDay WHERE RecID = ?",
                               {OdbcParam::Text(pupil)})) &&
        present.MoveFirst() == S_OK)
      m.rows += present.GetInt(0);
  }
  ReadRowsOfCall(*this, "PreviousDay", p.callId, m, false);
  FinishReplyNo(m);
  bool ok;
  if (m.rows > 0) {
    RowValues v(*this, "PreviousDay", p.callIdText);
    // The row moves on to the latest call, so that a later result of the same call finds it
    // through ReadRowsOfCall and merges with it.
    v.Int("CallID", p.callId);
    v.Text("Status", m.status + m.existingStatus);
    v.Text("MsgPath", record.MsgPath);
    v.Text("Response1", m.response);
    v.Text("LastNo", record.LastNo);
    v.Text("TimeResponse", m.outTime);
    v.Text("TextMessage", m.existingText + " " + record.Reply + m.replyNo);
    v.Text("Response2", record.MainReason);
    v.Text("DateExpected", record.DateExpected);
    v.Int("Language", record.LanguageID);
    v.Text("Session", record.Session);
    v.Contacts(record);
    v.Text("Marks", record.Marks);
    std::vector<OdbcParam> params = v.Params();
    params.push_back(OdbcParam::Text(pupil));
    ok = Run(*this, "StorePreviousDayResult", v.UpdateSql("RecID = ?"), params);
  } else {
    InsertResult(*this, "StorePreviousDayResult", "PreviousDay", record, p, pupil, m);
    ok = SUCCEEDED(GetReportWizardTable().m_hr);
  }
  if (ok) transaction.Commit();
}

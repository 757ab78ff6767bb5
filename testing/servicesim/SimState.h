#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <ctime>

#include "testing/servicesim/AutoResults.h"
#include "testing/servicesim/FormBody.h"
#include "testing/servicesim/MessageRequests.h"
#include "testing/servicesim/RowsetReader.h"
#include "testing/servicesim/PupilDialogRequests.h"
#include "testing/servicesim/SchoolRequests.h"
#include "testing/servicesim/UserAccountRequests.h"

namespace pv::sim {

// One school's state at the service and the replies of the web methods built from it.
// Thread-safe: the server answers requests on several threads.
class SimState {
 public:
  struct Reply {
    int status = 200;
    std::string body;
  };

  SimState();

  // The reply to one web method, named as in the request path.
  Reply Handle(const std::string& method, const FormBody& form);

  // Settings of the school and of the replies: school_id, admin_password, buildref,
  // service_mins, service_status, writeback_rows, writeback_code, next_call_id, today
  // (YYYY-MM-DD), contact_mobile, contact_email, contact_amended, contact_code (a code, or
  // "none" for a reply without one), log_fail_piece, login_reply_form (the form of the
  // log-in checks' replies: r, string, int or bare, see ReplyWriter::LoginCode). False
  // for an unknown key or form.
  // reply_shape: the other form the web methods answer in (ReplyShape.h), "" our own.
  bool SetValue(const std::string& key, const std::string& value);
  std::string ReplyShape() const;
  // A user of the log-in check; a non-empty code is answered instead of the check.
  void AddUser(const std::string& name, const std::string& password, const std::string& code);
  // A record that a report or results method returns; for method 1 a record whose
  // call_ID (or ClientRecID) names a received call is merged over that call's record.
  void AddResult(int method, const Fields& fields);
  // The recording "/<call_ID>.wav" of a scripted report-detail record (methods 13 and
  // 14) that names a message path; false when there is none.
  bool ReportDetailRecording(const std::string& path, std::string* data) const;
  // The voice message of a call whose automatic result is one ("/msgs/<call_ID>.wav").
  bool AutoRecording(const std::string& path, std::string* data) const;
  void AddAbsent(const std::string& recId, const std::string& lastAbsent,
                 const std::string& dateExpected);
  void AddLanguage(const Fields& fields);
  // A block (SchoolID, StudentID) or a Trace record of a call (call_ID and its elements).
  void AddBlock(const std::string& school, const std::string& student);
  void AddTrace(const Fields& fields);
  // A user account of the school (SchoolID, then the record's elements in order).
  void AddAccount(const Fields& fields);
  // A template, incoming text, history event or dedicated number (MessageRequests.h).
  bool AddMessageRecord(const Fields& fields);
  void AddApplication(const Fields& fields);
  // Elements of the school's record (school_name, s_telephone, timezone, ...): a
  // name already there takes the new value, a new name is added at the end.
  void SetSchoolDetails(const Fields& fields);
  // A reply that replaces the method's own; with process set the method's work is
  // still done (calls are taken in) before the given reply goes out.
  void SetOverride(const std::string& method, int status, const std::string& body, bool process);
  void ClearOverride(const std::string& method);
  void Reset();

  // The pieces of one log file that LogUpload received, joined ("" when none came).
  std::string LogUpload(const std::string& fileName) const;

  // One line per received call: call_ID, ClientRecID, method, school, date, stopped, RecID,
  // receipts.
  std::string CallsListing() const;
  // INI text: [school] id=, admin_password=, buildref=, ...; [users] name=password.
  bool LoadIni(const std::string& path);
  // Keeps the calls in the file from now on, starting with those it holds already.
  void UseCallsFile(const std::string& path);

 private:
  struct Call {
    int callId = 0;
    std::string clientRecId;
    int method = 0;
    std::string schoolId;
    std::string date;
    std::string time;
    std::time_t received = 0;
    Fields row;
    bool stopped = false;
    int receipts = 1;  // how often the row came in; a row sent again keeps its call
    std::string stopReason;
    std::string stopDateExpected;
  };
  struct User {
    std::string password;
    std::string code;
    int failures = 0;
  };
  struct Override {
    int status = 200;
    std::string body;
    bool process = false;
  };

  Reply HandleLocked(const std::string& method, const FormBody& form);
  Reply TakeCalls(int method, const FormBody& form);
  Reply CheckCallIds(const FormBody& form) const;
  Reply Results(int method, const FormBody& form) const;
  Reply UserLogin(const FormBody& form);
  Reply AdminLogin(const FormBody& form);
  std::string LoginReply(const std::string& value) const;
  Fields BaseRecord(const Call& call) const;
  static std::string SentIt(const Call& call);
  // The call's record with its automatic result, when it has one.
  Fields ResultRecord(const Call& call) const;
  // The automatic results' settings (keys result_delay, result_share).
  AutoResultSettings AutoSettings() const;
  Call* FindCall(int callId);
  std::string Today() const;
  // A school day 7 to 34 days before `today` (year-month-day), the same for a pupil
  // each time, as "dd/mm/yyyy".
  static std::string EarlierSchoolDay(const std::string& today, const std::string& recId);
  std::string NewHash();
  void SetDefaults();

  // Writes the calls to the calls file, when there is one (caller holds mutex_).
  void SaveCalls() const;

  mutable std::mutex mutex_;
  std::string callsFile_;
  std::map<std::string, std::string> values_;
  std::vector<Call> calls_;
  int nextCallId_ = 5001;
  std::map<std::string, User> users_;
  int adminFailures_ = 0;
  std::vector<std::pair<int, Fields>> results_;
  std::map<std::string, std::pair<std::string, std::string>> absent_;
  std::vector<Fields> applications_;
  Fields schoolDetails_;
  SchoolRequestState school_;
  PupilDialogState pupilDialogs_;
  UserAccountState accounts_;
  MessageState messages_;
  std::map<std::string, Override> overrides_;
  unsigned hashCount_ = 0;
};

}  // namespace pv::sim

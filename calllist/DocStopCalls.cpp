#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "calllist/CurrentDayStatements.h"
#include "core/DateHelpers.h"
#include "core/ParvistoPDoc.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "server/ReplyReader.h"

namespace {

constexpr int kStopAllCallsMethod = 10;
constexpr int kStopSingleCallMethod = 12;
const char* const kStopTimeout =
    "Time out while attempting to stop call\nPlease check your internet connection is ok and try "
    "again";

// The reply's number; 0 when it carries none.
int ReplyNumber(const std::string& reply) {
  int code = 0;
  if (!ReadReplyCode(reply, &code)) return 0;
  return code;
}

std::string TimeOfDay() {
  const std::tm tm = pv::LocalTime(pv::GetClock().Now());
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%H:%M:%S", &tm);
  return buffer;
}

// The call results from a day before to a day after now, so that the list shows what the
// service stopped.
void DownloadResultsAfterStop(CParvistoPDoc& doc) {
  const std::int64_t now = static_cast<std::int64_t>(pv::GetClock().Now());
  doc.GetResponsesXML(now - 86400, now + 86400, doc.SchID, 1, "All pupils", "", 0);
}

}  // namespace

int CParvistoPDoc::StopCall(const std::string& recId, int callId, const std::string& reason,
                            std::int64_t expected, const std::string& furtherInfo, int minsLate) {
  int result = 1;
  const std::string dateText = DateToText(expected);
  try {
    ShowWait("Stopping Call", true);
    SetWaitRange(Timeout, 0);
    WriteLog("Stopping call : RecID:" + recId + " CallID:" + std::to_string(callId) +
             " Reason:" + reason + " Date:" + dateText + " MinsLate:" + std::to_string(minsLate));
    if (Timeout <= 0) {
      WriteLog("Time out whiles stopping call - try again ");
      MessageBox(kStopTimeout, "Parvisto", MB_OK);
    } else {
      const std::string body = "CallID=" + std::to_string(callId) +
                               "&Reason=" + CleanString(reason, 1) +
                               "&DateExpected=" + CleanString(dateText, 1);
      const std::string reply = PostXMLData(GetServerURL(kStopSingleCallMethod), body, "POST", 0);
      SetWaitPos(Timeout);
      if (reply.empty()) {
        WriteLog("STOP CALL - No response recd from server - advised user to try again");
        MessageBox(kStopTimeout, "Parvisto", MB_OK);
      } else if (ReplyNumber(reply) <= 0) {
        MessageBox(
            "This call is already stopped\nor the parent has responded to the message-\npress "
            "'Send/Receive' to view Status of call",
            "Parvisto", MB_OK | MB_ICONERROR);
        WriteLog("Call stopped failed: " + reply);
      } else {
        const std::vector<OdbcParam> params = {OdbcParam::Text(CleanString(reason, 0)),
                                               OdbcParam::Text(CleanString(dateText, 0)),
                                               OdbcParam::Text(TimeOfDay()),
                                               OdbcParam::Text(CleanString(furtherInfo, 0)),
                                               OdbcParam::Int(minsLate),
                                               OdbcParam::Text(recId),
                                               OdbcParam::Int(callId),
                                               OdbcParam::Int(SchID)};
        const std::string sql =
            "UPDATE CurrentDay SET [Response1]='N/A',[Response2]=?,[Status]='Call Stopped', "
            "[DateExpected]=?, [TimeResponse]=?,[TextMessage]=?, [MinsLate]=? WHERE RecID=? AND "
            "CallID = ? AND SchoolID = ?";
        if (calllist::RunCurrentDayStatement(GetCurrentDayTable(), sql, params) != S_OK) {
          WriteLog("CAUTION: Record not updated: " + calllist::StatementForLog(sql, params));
          MessageBox("CAUTION: Record not updated\nPress 'Send/Receive to check if call stopped'",
                     "Parvisto", MB_OK);
        }
        RefreshViews();
        MessageBox("Call stopped OK", "Parvisto", MB_OK | MB_ICONINFORMATION);
        CloseWait();
        DeleteInternetSession();
        WriteLog("Call stopped ok");
        return 0;
      }
    }
  } catch (const std::exception& e) {
    WriteLog("Call stopped exception ");
    MessageBox(e.what(), "Parvisto", MB_OK | MB_ICONERROR);
  } catch (...) {
    WriteLog("Call stopped failed: Unspecified error");
  }
  CloseWait();
  DeleteInternetSession();
  return result;
}

void CParvistoPDoc::StopAllCalls() {
  if (IsBusy()) {
    WriteLog("Stop all calls refused - a long operation is running");
    return;
  }
  try {
    WriteLog("In StopAllCalls function");
    if (MessageBox("Stop all phone calls - Are you sure?\n\nThis stops all calls for your school "
                   "\xE2\x80\x93 including any calls added any other users of Parvisto",
                   "Stop all calls", MB_YESNO | MB_ICONWARNING) != IDYES) {
      WriteLog("'No' button pressed");
      return;
    }
    const int ready = CountReadyCalls();
    if (ready > 0) {
      const std::string question = "You also have " + std::to_string(ready) +
                                   " call(s) 'Ready to Call' \nDo you want to cancel those too?";
      if (MessageBox(question, "Stop call calls", MB_YESNO | MB_ICONWARNING) == IDYES) {
        CancelReadyCalls();
        WriteLog("Cancelled Ready Calls");
      }
    }
    ShowWait("Stopping all calls", true);
    SetWaitRange(Timeout, 0);
    if (Timeout <= 0) {
      MessageBox(
          "Time out while stopping calls\n\nPress Send/Receive to refresh status of calls, then "
          "please try again",
          "Parvisto", MB_OK);
      WriteLog("Time out stopping all calls");
    } else {
      SetWaitPos(10);
      const std::string reply = PostXMLData(GetServerURL(kStopAllCallsMethod),
                                            "SchoolID=" + std::to_string(SchID), "POST", 0);
      if (reply.empty()) {
        MessageBox("No calls were stopped - please try again", "Stop all calls",
                   MB_OK | MB_ICONINFORMATION);
        WriteLog("No calls stopped - try again");
      } else if (ReplyNumber(reply) > 0) {
        DownloadResultsAfterStop(*this);
        MessageBox("Calls stopped ok", "Stop all calls", MB_OK | MB_ICONINFORMATION);
        WriteLog("Calls stopped ok");
      } else {
        MessageBox("No calls were stopped", "Stop all calls", MB_OK | MB_ICONINFORMATION);
        WriteLog("No calls stopped");
      }
    }
    RefreshViews();
  } catch (const std::exception& e) {
    MessageBox(e.what(), "Parvisto", MB_OK | MB_ICONERROR);
  } catch (...) {
  }
  CloseWait();
  DeleteInternetSession();
}

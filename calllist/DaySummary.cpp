#include "calllist/DaySummary.h"

#include "calllist/CurrentDayStatements.h"
#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"

namespace calllist {

DaySummary ReadDaySummary(CParvistoPDoc& doc) {
  // Only shown: read without waiting for a file that another program holds.
  OdbcSession* session = doc.GetNoWaitSession();
  bool complete = session != nullptr;
  auto count = [&](const std::string& where) -> long long {
    if (!complete) return 0;
    OdbcQuery query;
    if (FAILED(query.Open(*session,
                          "SELECT COUNT(*) FROM CurrentDay WHERE [SchoolID]=? AND " + where,
                          {OdbcParam::Int(doc.SchID)})) ||
        query.MoveFirst() != S_OK) {
      complete = false;
      return 0;
    }
    return query.GetInt(0);
  };
  DaySummary day;
  day.toCall = count("LEFT([Status],6)='Ready '");
  day.unable = count("LEFT([Status],6)='UNABLE'");
  day.sent = count("[CallID]>0 AND LEFT([Status],6)<>'UNABLE'");
  day.resultsBack = count(
      "[CallID]>0 AND LEFT([Status],6)<>'UNABLE' AND [Response1] IS NOT NULL AND "
      "[Response1]<>'' AND [Response1]<>'none'");
  day.complete = complete;
  return day;
}

// Short enough for the status bar's first pane at the main window's size on a screen
// 1280 wide: the office reads what to do next there.
std::string DaySummaryText(const DaySummary& day, bool afterSendReceive) {
  const std::string counts = "Today: " + std::to_string(day.toCall) + " to call, " +
                             std::to_string(day.sent) + " sent, " +
                             std::to_string(day.resultsBack) + " results back, " +
                             std::to_string(day.unable) + " unable. ";
  std::string next;
  if (day.toCall > 0)
    next = "Next: press Send/Receive to send the calls.";
  else if (day.sent > day.resultsBack)
    next = "Next: Send/Receive again in a few minutes for the results.";
  else if (day.sent > 0)
    next = "All results are back: see the Report Wizard or File, Print.";
  else if (afterSendReceive)
    next = "Nothing to send: press Get Absent Students first.";
  else
    next = "Nothing to call.";
  return counts + next;
}

}  // namespace calllist

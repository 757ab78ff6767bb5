#include "calllist/DaySummary.h"

#include "calllist/CurrentDayStatements.h"
#include "calllist/StudentContacts.h"
#include "calllist/UnableReason.h"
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
  // Rows that cannot be called go up as records of calls not made and read "Press
  // send/rec again to update" until the service answers: they stay counted as unable.
  if (complete && day.sent > 0) {
    const long long waiting = CountUnableAwaitingAnswer(doc, *session);
    day.sent -= waiting;
    day.unable += waiting;
  }
  if (complete && day.toCall == 0 && day.sent == 0)
    day.calledEarlier = CountCalledEarlierToday(doc, session);
  day.complete = complete;
  return day;
}

// Short enough for the status bar's first pane at the main window's size on a screen
// 1024 wide: the office reads what to do next there.
std::string DaySummaryText(const DaySummary& day, bool afterSendReceive,
                           const std::string& added) {
  // A day emptied by a Force New Day: nothing to count, and where the day's calls went.
  if (day.toCall == 0 && day.sent == 0 && day.unable == 0 && day.calledEarlier > 0)
    return added + "Today: 0 to call. Next: see the Report Wizard for the " +
           std::to_string(day.calledEarlier) +
           (day.calledEarlier == 1 ? " pupil" : " pupils") + " sent earlier today.";
  const std::string counts = "Today: " + std::to_string(day.toCall) + " to call, " +
                             std::to_string(day.sent) + " sent, " +
                             std::to_string(day.resultsBack) + " results back, " +
                             std::to_string(day.unable) + " unable. ";
  std::string next;
  if (day.toCall > 0)
    next = added.empty() ? "Next: press Send/Receive to send the calls."
                         : added + "Next: press Send/Receive.";
  else if (day.sent > day.resultsBack)
    next = added + "Next: Send/Receive again soon for the results.";
  else if (day.sent > 0)
    next = added + "All results are back: see the Report Wizard or print.";
  else if (day.calledEarlier > 0)
    next = added + "Next: see the Report Wizard for today's earlier calls.";
  else if (afterSendReceive)
    next = "Nothing to send: press Get Absent Students first.";
  else
    next = added + "Nothing to call.";
  return counts + next;
}

}  // namespace calllist

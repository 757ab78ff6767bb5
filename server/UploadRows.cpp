/*
 * Builds the WHERE conditions that pick the call-list rows for the two uploads. Both conditions
 * join the workstation's filters with CSendingMarks::NotMarked, so a row being sent is not picked
 * again. Values for "?" travel in the Condition, in the order of the marks in its text.
 */
#include "server/UploadRows.h"

#include "server/SendingMarks.h"

namespace uploads {

namespace {

std::string NotIn(const char* column, int wsid, int id) {
  // NULL filter values are left out because NOT IN against a list holding a NULL is never true,
  // and one such row would hide every call with a value.
  std::string sub = "SELECT [FilterData] FROM [Filter] WHERE [WSID] = " + std::to_string(wsid) +
                    " AND [FilterData] IS NOT NULL";
  // A negative id takes the workstation's filter rows of every ID.
  if (id >= 0) sub += " AND [ID] = " + std::to_string(id);
  return std::string("([") + column + "] IS NULL OR [" + column + "] NOT IN (" + sub + "))";
}

}  // namespace

std::string WorkstationFilter(int filterSetup, int wsid) {
  if (filterSetup == 0)
    return NotIn("Yr_Reg", wsid, -1) + " AND " + NotIn("House", wsid, 2) + " AND " +
           NotIn("RecID", wsid, 3);
  return NotIn("Yr", wsid, 1) + " AND " + NotIn("Reg", wsid, 0) + " AND " +
         NotIn("House", wsid, 2) + " AND " + NotIn("RecID", wsid, 3);
}

Condition NewCallCondition(int schoolId, int filterSetup, int wsid) {
  return {"[CallID] = 0 AND [SchoolID] = ? AND Left([Status],5) = 'Ready' AND " +
              WorkstationFilter(filterSetup, wsid) + " AND " + CSendingMarks::NotMarked(),
          {OdbcParam::Int(schoolId)}};
}

Condition OtherCallCondition(int repUnable, int repCancelled, int filterSetup, int wsid) {
  std::string kinds;
  if (repUnable && repCancelled)
    kinds = "(Left([Status],5) = 'Unabl' OR Left([Status],5) = 'Cance')";
  else if (repUnable)
    kinds = "Left([Status],5) = 'Unabl'";
  else if (repCancelled)
    kinds = "Left([Status],5) = 'Cance'";
  else
    return {};
  return {"[CallID] = 0 AND " + kinds + " AND " + WorkstationFilter(filterSetup, wsid) + " AND " +
              CSendingMarks::NotMarked(),
          {}};
}

}  // namespace uploads

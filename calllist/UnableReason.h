// Why a call-list row says "UNABLE", in words for the office: the service's result text
// ("UNABLE to call/txt") replaces the status the list first gave, so the reason is worked
// out again from the row's contact and numbers whenever it is asked for.
#pragma once

#include <string>
#include <vector>

#include "calllist/CallListRow.h"
#include "calllist/CallRuleSettings.h"

class CParvistoPDoc;
class OdbcSession;

namespace calllist {

// "" when the row's status does not begin "UNABLE"; otherwise why, and what to do about it.
std::string UnableReason(const CallListRow& row, const CallRuleSettings& settings);
// The same reason in a few words, as the call list's Reason column shows it.
std::string UnableCause(const CallListRow& row, const CallRuleSettings& settings);
// The same for this school's row of the current day (`rowKey` its DOSRecID when above 0,
// else the pupil's first row); "" when there is no such row.
std::string UnableReasonOfRow(CParvistoPDoc& doc, const std::string& recId, long long rowKey);

// This school's rows that went up to the service as records of calls not made and wait for
// its answer ("Press send/rec again to update"), whose status rule still says UNABLE: they
// are not calls sent. Read on `session`; 0 when unread.
long long CountUnableAwaitingAnswer(CParvistoPDoc& doc, OdbcSession& session);

// This school's rows of the current day that cannot be called, one line for each status
// and reason: "<count> <status>: <reason>", the most frequent first.
std::vector<std::string> UnableReasonsOfDay(CParvistoPDoc& doc);

}  // namespace calllist

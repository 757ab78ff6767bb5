// The call status of a call-list row from its numbers, block flags, session, contact
// names and the school's calling mode.
#pragma once

#include <string>

#include "calllist/CallListRow.h"
#include "calllist/CallRuleSettings.h"
#include "calllist/ContactLookup.h"

namespace calllist {

// Statuses this rule writes.
extern const char* const kReadyToCall;       // "Ready to Call"
extern const char* const kReadyToText;       // "Ready to Text"
extern const char* const kReadyToCallText;   // "Ready to Call/Text"
extern const char* const kUnableToCall;      // "UNABLE to Call"
extern const char* const kUnableToText;      // "UNABLE to Text"
extern const char* const kUnableToCallText;  // "UNABLE to Call/Text"
extern const char* const kUnableToFindRecord;
extern const char* const kObtainingParentDetails;

// 5 characters in Ireland, 9 elsewhere.
int MinimumNumberLength(int country);

// True when the status is one this rule recomputes: empty, or beginning "Ready ",
// "UNABLE" or "Obtain". Results, cancelled, stopped and not-expected rows keep theirs.
bool IsRecomputedStatus(const std::string& status);

// Gives the row its call status and, where needed, "NONE" in DayPhone or the "The parents
// of" contact. Reads the upload lock through the lookup only when the contact has no last
// name. Returns why the row cannot be called (empty when it can, or when the status was
// kept) for the log.
std::string CheckParentContacts(CallListRow& row, const CallRuleSettings& settings,
                                ContactLookup& lookup);

}  // namespace calllist

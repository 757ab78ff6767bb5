// The school's own decisions about a pupil's contacts: a second parent who must not be
// contacted, numbers the school added and numbers that are blocked.
#pragma once

#include <string>
#include <vector>

#include "calllist/CallListRow.h"
#include "calllist/ContactLookup.h"
#include "calllist/RuleLog.h"

namespace calllist {

// Decision parts, over values already read from the database.
void RemoveSecondParent(CallListRow& row, RuleLog& log);
void AddNumbers(CallListRow& row, const std::vector<std::string>& numbers, RuleLog& log);
void BlockNumbers(CallListRow& row, const std::vector<std::string>& numbers);

// The rules with their lookups; a lookup that fails leaves the row as it was.
void ApplyParent2Block(CallListRow& row, ContactLookup& lookup, RuleLog& log);
void AddUnrestrictedNumbers(CallListRow& row, ContactLookup& lookup, RuleLog& log);
void ApplyRestrictedNumbers(CallListRow& row, ContactLookup& lookup);

}  // namespace calllist

// The per-row work of the validation pass: numbers, the school's number decisions,
// clean-up, call status and names of one call-list row, in the order that makes each step
// see the results of the ones before.
#pragma once

#include "calllist/CallListRow.h"
#include "calllist/CallRuleSettings.h"
#include "calllist/ContactLookup.h"
#include "calllist/RuleLog.h"

namespace calllist {

// Everything the pass does to one row except marking the pupil selected and saving.
void ValidateRow(CallListRow& row, const CallRuleSettings& settings, ContactLookup& lookup,
                 RuleLog& log);

}  // namespace calllist

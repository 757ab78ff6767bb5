#include "calllist/RowValidation.h"

#include "calllist/CallStatusRules.h"
#include "calllist/ContactCleanup.h"
#include "calllist/ContactRowRules.h"
#include "calllist/PhoneNumberRules.h"

namespace calllist {

void ValidateRow(CallListRow& row, const CallRuleSettings& settings, ContactLookup& lookup,
                 RuleLog& log) {
  ValidateContactDetails(row, settings, log);
  RemoveDisallowedNumbers(row, settings, log);
  ApplyParent2Block(row, lookup, log);
  CleanContactFields(row);
  RemoveDuplicateNumbers(row);
  // Added numbers fill the slots the compaction freed, and are blocked when the school
  // also blocked them.
  AddUnrestrictedNumbers(row, lookup, log);
  ApplyRestrictedNumbers(row, lookup);
  RemoveDuplicateNumbers(row);
  const std::string reason = CheckParentContacts(row, settings, lookup);
  if (!reason.empty()) log.push_back(row.Status + ": " + reason);
  CleanContactFields(row);
  ProperCaseNames(row);
}

}  // namespace calllist

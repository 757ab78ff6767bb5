// Dialable form of the parents' numbers by the school's country, the late-text filter,
// the e-mail plausibility test, the mobile and landline tests of a call result and the
// labels of a contact's numbers.
#pragma once

#include <string>

#include "calllist/CallListRow.h"
#include "calllist/CallRuleSettings.h"
#include "calllist/RuleLog.h"
#include "core/SharedRecords.h"

namespace calllist {

// True when one of the five numbers of the call result passes the test.
bool HasMobileUK(const CallResultRecord& record);
bool HasLandlineUK(const CallResultRecord& record);
bool HasMobileIreland(const CallResultRecord& record);
bool HasLandlineIreland(const CallResultRecord& record);
bool HasMobileNewZealand(const CallResultRecord& record);
bool HasLandlineNewZealand(const CallResultRecord& record);
bool HasMobileAustralia(const CallResultRecord& record);
bool HasLandlineAustralia(const CallResultRecord& record);

// One number brought to its dialable form; a number too short to use becomes " ".
std::string NormalisePhoneNumber(const std::string& number, const CallRuleSettings& settings,
                                 RuleLog& log);

// Plausible when it holds a "." and an "@" and neither comes first.
bool IsValidEmail(const std::string& address);

// Checks the e-mail address and normalises the five numbers of the row; a number that
// cannot be used becomes " " with its description. Says in the log why a number was
// dropped or lost characters that may have mattered.
void ValidateContactDetails(CallListRow& row, const CallRuleSettings& settings, RuleLog& log);

// For a late row under SendLateSMS, removes the numbers that cannot take a text.
void RemoveDisallowedNumbers(CallListRow& row, const CallRuleSettings& settings, RuleLog& log);

// Labels of a contact's numbers (home, mobile, work) for the MIS contact readers: a
// description is written only when its count is above 0. Returns 0.
int MakePhoneDescription(const CallRuleSettings& settings, const std::string& name1,
                         const std::string& name2, int count1, int count2, int count3, int count4,
                         int count5, int count6, int count7, int count8, int count9,
                         std::string& desc1, std::string& desc2, std::string& desc3,
                         std::string& desc4, std::string& desc5, std::string& desc6);

}  // namespace calllist

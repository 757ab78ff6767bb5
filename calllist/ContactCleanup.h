// Tidying of a call-list row's contacts and numbers, and the message language of a
// pupil's home-language code.
#pragma once

#include <string>

#include "calllist/CallListRow.h"
#include "calllist/CallRuleSettings.h"

namespace calllist {

// Moves a second contact into an empty first contact and closes the gaps between the
// numbers, carrying block flags with the numbers they belong to.
void CleanContactFields(CallListRow& row);

// Blanks the later copy of a repeated number; replaces "&" and apostrophes in the
// pupil's names and house.
void RemoveDuplicateNumbers(CallListRow& row);

// Lower case with a capital first letter in the titles and names of both contacts and
// the pupil.
void ProperCaseNames(CallListRow& row);

int GetLanguageIndex(const std::string& homeLanguageCode, const CallRuleSettings& settings);

}  // namespace calllist

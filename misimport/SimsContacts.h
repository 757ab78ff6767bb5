// A pupil's parent contacts from SIMS, asked apart from writing them: a command asks in its
// fetch step (core/FetchStep.h), before it takes the write lock, and writes them after.
#pragma once

#include <string>

#include "core/FetchStep.h"
#include "core/SharedRecords.h"

class CParvistoPDoc;

namespace misimport {

// From the SIMS .net objects: the two contacts the school's rule picks, with their
// numbers, logging in again (at most three times) when SIMS does not answer. False when
// SIMS could not be reached again, or did not give a chosen contact's numbers (`why`
// then says so in words).
bool AskSimsNetContacts(CParvistoPDoc& doc, const std::string& recId, PupilContactRecord* out,
                        std::string* why = nullptr);
// From the SIMS 7 bridge: the two contacts the rule picks and the first's mother tongue.
// False when the bridge call failed.
bool AskSims7Contacts(CParvistoPDoc& doc, const std::string& recId, PupilContactRecord* out,
                      std::string* motherTongue);
// By the school's route. In a command's write step, what its fetch step read; otherwise
// asked now (and kept, in a fetch step).
bool ReadSimsContacts(CParvistoPDoc& doc, const std::string& recId, CFetchStep::Contacts* contacts);

}  // namespace misimport

// Writing one pupil's call-list row from its chosen contacts: a new row (with the pupil's
// own values) or the contact columns of the pupil's existing rows.
#pragma once

#include <string>

#include "core/SharedRecords.h"

class CParvistoPDoc;

namespace misimport {

// The pupil's own values, as the contact readers receive them.
struct PupilRowArgs {
  std::string recId, surname, forename, yrReg, yr, reg, session, mark, parRecId, house;
  std::string language;  // text; written as a whole number
};

// A strict whole number: digits with an optional sign and nothing else; 0 otherwise.
long StrictInteger(const std::string& text);

// Inserts (update 0) or updates (other values) the pupil's CurrentDay rows from the
// contact record, logs "Student/Parent data: " with the row's values first, and marks the
// pupil taken in Temp2 when the statement worked. Without descriptions the phone and
// e-mail descriptions and the mother tongue are left to the table's defaults (new row) or
// as they were (update). Every text passes CleanString mode 0
// and is bound as data. An update reaches only the school's rows of the pupil.
// Returns the statement's HRESULT.
long WriteContactRow(CParvistoPDoc& doc, const PupilRowArgs& pupil,
                     const PupilContactRecord& contacts, long language,
                     const std::string& motherTongue, int update, bool descriptions = true);

}  // namespace misimport

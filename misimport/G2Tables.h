// The Integris G2 link's two whole tables that the pupil list and the re-checks read (mode
// "FULL"), and the fetch step in which a re-check asks for them before it takes the
// write lock.
#pragma once

#include <optional>

#include "mis/MisResults.h"

struct CDocSettings;

namespace misimport {

enum class G2Table { kPupils, kParentContacts };

// The link's answer. In a command's fetch step it is kept; in its write step the answer
// kept then is given and the link is not asked again. A link that cannot be made fails
// with REGDB_E_CLASSNOTREG.
MisFailure AskG2Table(const CDocSettings& settings, G2Table which, std::optional<TextTable>* table);

// The fetch step of a re-check on a G2 school: asks for the parent-contact table, and the
// pupil table too when `pupils`. A link that fails or gives no table stops the command
// before anything is changed, said in words.
void FetchG2Tables(const CDocSettings& settings, bool pupils);

}  // namespace misimport

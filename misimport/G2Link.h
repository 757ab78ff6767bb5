// The Integris G2 link's argument block from the settings, and how the G2 imports report
// a failed call.
#pragma once

#include <string>

#include "mis/MisComponents.h"

struct CDocSettings;
class CParvistoPDoc;

namespace misimport {

// Address, scope, user, password, contact rule, the manual proxy (host:port, the secure
// pair while HTTPS is on), proxy user, proxy password and time-out.
G2Arguments MakeG2Arguments(const CDocSettings& settings);

// Whether the text begins with the prefix, compared without regard to case: the link's
// rows that report an error or no data instead of a record.
bool BeginsNoCase(const std::string& text, const std::string& prefix);

// The row's column, "" past its end.
std::string Column(const TextList& row, size_t index);

}  // namespace misimport

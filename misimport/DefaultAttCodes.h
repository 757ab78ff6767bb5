// The attendance-code lists built into the program, written into a new Attcodes.ini.
#pragma once

#include <string>

// The file's bytes for interface type 8 (SEEMIS, " = " lines), 10 or 11; "" for any other.
std::string DefaultAttCodesText(int interfaceType);
// The list the Scholarpack reader writes for the MIS kinds that use it.
std::string ScholarpackAttCodesText();

// The attendance-code lists built into the program, written into a new Attcodes.ini.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Code and description pairs in file order.
using AttCodeList = std::vector<std::pair<const char*, const char*>>;

// The lines "code" + separator + "description", each ended by CR LF; with `lastEnds` false
// the last line has none.
std::string AttCodeLines(const AttCodeList& codes, const char* separator, bool lastEnds);

// The file's bytes for interface type 8 (SEEMIS, " = " lines), 10 or 11; "" for any other.
std::string DefaultAttCodesText(int interfaceType);

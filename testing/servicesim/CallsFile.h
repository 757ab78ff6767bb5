// The calls the simulator took in, kept in a file between its runs, so that the demo's
// service remembers a day's calls when it starts again: one line a call, its values
// separated by tabs and %-escaped.
#pragma once

#include <string>
#include <vector>

namespace pv::sim {

// One line's values: the call's fields in order, then the uploaded row as name=value.
using CallLine = std::vector<std::string>;

bool WriteCallsFile(const std::string& path, const std::vector<CallLine>& lines);
// Lines that cannot be read are skipped; a missing file gives none.
std::vector<CallLine> ReadCallsFile(const std::string& path);

}  // namespace pv::sim

// Lines that the call-list rules want in the day log, in the order they arose;
// the document writes them out with its own log service.
#pragma once

#include <string>
#include <vector>

namespace calllist {

using RuleLog = std::vector<std::string>;

}  // namespace calllist

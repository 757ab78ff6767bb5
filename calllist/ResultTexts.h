// The call status and parent's response shown for a call result of the service.
#pragma once

#include <string>

#include "calllist/CallRuleSettings.h"
#include "core/SharedRecords.h"

namespace calllist {

// The tries, the call session and the five numbers come from the record; the codes and
// the today flag from the caller.
std::string GetCallStatusText(const CallRuleSettings& settings, const CallResultRecord& record,
                              const std::string& action1, int sentIt, bool today,
                              const std::string& txtSent);

std::string GetResponseText(const std::string& action2, const std::string& txtSent);

}  // namespace calllist

// The settings the call-list rules read, taken from the document's settings.
#pragma once

#include "calllist/CallRuleSettings.h"
#include "core/DocSettings.h"

namespace calllist {
CallRuleSettings RuleSettingsFromDocument(const CDocSettings& doc);
}  // namespace calllist

#pragma once

#include <string>

#include "testing/servicesim/FormBody.h"

namespace pv::sim {

// The form keys that a web method's request must carry, names compared exactly (where
// the program sends one key in two spellings, either counts). Returns the first missing
// key, or "" when none is missing or the method asks for no check.
std::string MissingKey(const std::string& method, const FormBody& form);

}  // namespace pv::sim

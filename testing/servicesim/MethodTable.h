#pragma once

#include <string>

namespace pv::sim {

// The service's web methods by number, kept apart from the program's own table so
// that the simulator checks the program rather than repeating it.
class MethodTable {
 public:
  // Empty for a number that has no method.
  static std::string NameOf(unsigned number);
  // -1 for a name that no method has (names compared exactly).
  static int NumberOf(const std::string& name);
  // Methods 0 and 1 share their name; this gives 1 for it.
  static bool IsKnown(const std::string& name) { return NumberOf(name) >= 0; }
};

}  // namespace pv::sim

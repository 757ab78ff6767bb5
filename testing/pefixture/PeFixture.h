// Writes small Windows program files that carry a version resource, as the files whose
// installed version the update programs read.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pv::testing {

struct PeVersionSpec {
  // The string values of the one string table, e.g. {"FileVersion", "1.0"}.
  std::vector<std::pair<std::string, std::string>> strings;
  uint16_t language = 0x0409;
  uint16_t codePage = 0x04b0;
  bool translation = true;  // whether VarFileInfo\Translation names the table
  bool pe32plus = false;
  uint32_t fixedSignature = 0xFEEF04BD;
};

// The bytes of a PE file with that version resource.
std::string MakePeWithVersion(const PeVersionSpec& spec);
// One with only a FileVersion value.
std::string MakePeWithFileVersion(const std::string& fileVersion);
// A PE file without any resource.
std::string MakePeWithoutResources();

}  // namespace pv::testing

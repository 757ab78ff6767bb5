// Settings files come from other workstations and the update programs: any bytes must
// read without a fault, and the three read calls must agree with each other.
#include "platform/IniFile.h"
#include "tests/fuzz/FuzzInput.h"

#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // section \0 key \0 file text
  const std::vector<std::string> parts = fuzz::SplitParts(data, size, 3);
  const std::string& section = parts[0];
  const std::string& key = parts[1];
  const std::string file = fuzz::ScratchFolder() + "/read.ini";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << parts[2];

  const std::string def = "default \t ";
  const std::string whole = pv::GetPrivateProfileString(section, key, def, file, 1 << 20);
  for (size_t bufferSize : {size_t(0), size_t(1), size_t(2), size_t(8), size_t(255)}) {
    const std::string cut = pv::GetPrivateProfileString(section, key, def, file, bufferSize);
    const std::string expected = fuzz::CutToBuffer(whole, bufferSize);
    FUZZ_CHECK(cut == expected, "buffer " + std::to_string(bufferSize));
  }

  // The value of the first matching key of the section, or the default without its
  // trailing blanks.
  std::string listed = "default";
  bool found = false;
  for (const auto& entry : pv::ReadProfileSection(section, file)) {
    if (fuzz::AsciiSameName(entry.first, key)) {
      listed = entry.second;
      found = true;
      break;
    }
  }
  FUZZ_CHECK(whole == listed, "section list and single read differ");

  const int number = pv::GetPrivateProfileInt(section, key, -7, file);
  if (!found || listed.empty())
    FUZZ_CHECK(number == -7, "a missing or empty value gives the default");
  return 0;
}

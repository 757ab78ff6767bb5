// LessonMapping.INI lies in the shared data folder and is edited by hand.
#include "core/LessonMappingFile.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // first byte: table size; the rest: the file
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const int capacity = static_cast<int>(fuzz::TakeByte(bytes) % 60);
  std::vector<TwoStringRecord> table(static_cast<size_t>(capacity));
  const int stored =
      CLessonMappingFile::Parse(bytes, table.data(), capacity, [](const std::string&) {});
  FUZZ_CHECK(stored >= 0 && stored <= capacity, std::to_string(stored));
  for (int i = 0; i < stored; ++i) {
    const TwoStringRecord& r = table[static_cast<size_t>(i)];
    FUZZ_CHECK(!r.One.empty() && !r.Two.empty(), "an empty name was stored");
    FUZZ_CHECK(fuzz::IsValidUtf8(r.One) && fuzz::IsValidUtf8(r.Two), "not UTF-8");
  }
  return 0;
}

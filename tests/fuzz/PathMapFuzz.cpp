// Paths stored in shared settings are mapped once to their POSIX place.
#include "platform/PathMap.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool rooted = setenv("PV_DRIVE_ROOT", "/drives", 1) == 0;
  FUZZ_CHECK(rooted, "PV_DRIVE_ROOT");
  const std::vector<std::string> parts = fuzz::SplitParts(data, size, 2);
  const std::string& path = parts[0];

  const std::string mapped = pv::MapPath(path);
  if (!path.empty() && path[0] != '/') {
    FUZZ_CHECK(mapped.find('\\') == std::string::npos, mapped);
    FUZZ_CHECK(mapped.find("//") == std::string::npos, mapped);
    const bool windowsRooted =
        path[0] == '\\' || (path.size() >= 2 &&
                            ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':');
    if (windowsRooted) FUZZ_CHECK(mapped.compare(0, 8, "/drives/") == 0, mapped);
  }
  FUZZ_CHECK(pv::MapPath(mapped) == mapped, "mapping twice changes " + mapped);

  const std::string joined = pv::JoinPath(path, parts[1]);
  if (!path.empty() && !parts[1].empty())
    FUZZ_CHECK(joined.size() <= path.size() + parts[1].size() + 1, joined);
  return 0;
}

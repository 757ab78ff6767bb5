#include "platform/FileLookup.h"

#include "platform/PathMap.h"

#include <strings.h>
#include <system_error>
#include <filesystem>

namespace fs = std::filesystem;

namespace pv {

std::string FindFileNoCase(const std::string& folder, const std::string& name) {
  if (name.empty()) return std::string();
  const std::string dir = MapPath(folder.empty() ? std::string(".") : folder);
  std::error_code ec;
  const fs::path exact = fs::path(dir) / name;
  if (fs::is_regular_file(exact, ec)) return exact.string();

  fs::directory_iterator it(dir, ec);
  if (ec) return std::string();
  for (const fs::directory_entry& entry : it) {
    const std::string entryName = entry.path().filename().string();
    if (strcasecmp(entryName.c_str(), name.c_str()) != 0) continue;
    std::error_code typeEc;
    if (entry.is_regular_file(typeEc)) return entry.path().string();
  }
  return std::string();
}

std::string ResolvePathNoCase(const std::string& path) {
  std::error_code ec;
  if (path.empty() || fs::exists(path, ec)) return path;

  // Walk down from the root; each part that is missing in its exact spelling is looked
  // for in another case. Once a part cannot be found at all, the rest stays as given.
  const fs::path p(path);
  fs::path resolved = p.root_path();
  bool lost = false;
  for (const fs::path& part : p.relative_path()) {
    fs::path next = resolved / part;
    if (!lost && !fs::exists(next, ec)) {
      lost = true;
      fs::directory_iterator it(resolved.empty() ? fs::path(".") : resolved, ec);
      if (!ec) {
        for (const fs::directory_entry& entry : it) {
          const std::string name = entry.path().filename().string();
          if (strcasecmp(name.c_str(), part.string().c_str()) == 0) {
            next = resolved / name;
            lost = false;
            break;
          }
        }
      }
    }
    resolved = next;
  }
  return resolved.string();
}

}  // namespace pv

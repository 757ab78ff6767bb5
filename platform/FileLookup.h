#pragma once
#include <string>

namespace pv {

// Full path of the regular file `name` in `folder`, matched without regard to case as
// Windows file systems do; an exact match wins. Empty when there is none.
// `folder` may be in Windows form; it is mapped with MapPath.
std::string FindFileNoCase(const std::string& folder, const std::string& name);

// `path` itself when it exists; otherwise the entry of its folder whose name differs
// only in case, if any; otherwise `path` unchanged.
std::string ResolvePathNoCase(const std::string& path);

} // namespace pv

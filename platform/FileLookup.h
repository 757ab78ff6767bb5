#pragma once
#include <string>

namespace pv {

// Full path of the regular file `name` in `folder`, matched without regard to case as
// Windows file systems do; an exact match wins. Empty when there is none.
// `folder` may be in Windows form; it is mapped with MapPath.
std::string FindFileNoCase(const std::string& folder, const std::string& name);

// `path` itself when it exists; otherwise the path whose folders and file name differ
// from it only in case, as far as they exist (a new file in an existing folder keeps its
// own name, in the folder's spelling).
std::string ResolvePathNoCase(const std::string& path);

}  // namespace pv

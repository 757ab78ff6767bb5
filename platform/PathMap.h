#pragma once
#include <string>

namespace pv {

// Paths stored in settings keep their Windows text; this maps them once to the POSIX
// location that stands for them:
//   "X:\a\b"            -> <drive root>/x/a/b
//   "\a\b" (current drive, taken as C:) -> <drive root>/c/a/b
//   "\\server\share\a"  -> <drive root>/unc/server/share/a
//   "a\b"               -> "a/b" (relative stays relative)
//   "/already/posix"    -> unchanged
// The drive root is $PV_DRIVE_ROOT, else $HOME/.parvisto/drives. Doubled separators
// are collapsed; a trailing separator is kept.
std::string MapPath(const std::string& windowsPath);

// The folder that stands for all drive letters and UNC shares.
std::string GetDriveRoot();

// `folder` and `name` joined with exactly one '/'; either part may be empty.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace pv

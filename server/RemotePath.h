// Names that come from replies or callers, checked before they are joined to a host or
// a folder of the program's own.
#pragma once

#include <string>

// The object path of a remote file: a leading ".." is dropped and backslashes become
// slashes ("..\msgs\1234.wav" gives "/msgs/1234.wav"); a blank becomes "%20". False for
// an empty path, a ".." or "." segment, an absolute or other-host form ("//", a scheme or
// drive ":"), "%", "?", "#" or a control character.
bool NormaliseRemotePath(const std::string& remote, std::string* object);

// A plain file name part (no separator, not "." or "..", no ":" or control character).
bool IsSafeFileName(const std::string& name);

// A local path whose segments include no "..".
bool HasNoParentSegment(const std::string& path);

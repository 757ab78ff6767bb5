/*
 * Checks and rewrites path text by its characters alone, without looking at the disk or the
 * network. One function builds a remote object path; the others only judge a local name or path as
 * it is given.
 */
#include "server/RemotePath.h"

namespace {

bool Unsafe(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == ':' || c == '%' || c == '?' || c == '#';
}

}  // namespace

bool NormaliseRemotePath(const std::string& remote, std::string* object) {
  object->clear();
  std::string path = remote;
  if (path.rfind("..", 0) == 0) path.erase(0, 2);
  for (char& c : path)
    if (c == '\\') c = '/';
  // Tested after the backslashes are turned, so "\\host" is refused just as "//host" is.
  if (path.empty() || path.rfind("//", 0) == 0) return false;
  if (path[0] != '/') path.insert(path.begin(), '/');
  std::string out;
  size_t start = 1;
  // The "<=" lets the empty segment after a trailing slash be visited: "/a/" keeps its last slash,
  // while "/" alone comes out as "/" and is refused below.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(start, end - start);
    if (segment == ".." || segment == ".") return false;
    if (segment.empty() && end != path.size()) return false;  // "a//b"
    for (unsigned char c : segment)
      if (Unsafe(c)) return false;
    out += "/";
    for (char c : segment) out += c == ' ' ? std::string("%20") : std::string(1, c);
    start = end + 1;
  }
  if (out.empty() || out == "/") return false;
  *object = out;
  return true;
}

bool IsSafeFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7F) return false;
  return true;
}

bool HasNoParentSegment(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

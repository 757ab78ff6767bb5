#include "core/VersionNumber.h"

#include <cctype>
#include <vector>

namespace {

// The digit runs of the text as numbers; leading zeros do not count, and a very long run
// is compared by its significant digits rather than overflowing.
std::vector<std::string> NumericParts(const std::string& text) {
  std::vector<std::string> parts;
  std::string current;
  bool inDigits = false;
  for (char ch : text) {
    if (std::isdigit(static_cast<unsigned char>(ch))) {
      if (!inDigits) current.clear();
      inDigits = true;
      if (current == "0") current.clear();
      current += ch;
    } else if (inDigits) {
      parts.push_back(current);
      inDigits = false;
    }
  }
  if (inDigits) parts.push_back(current);
  return parts;
}

int ComparePart(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int CompareVersions(const std::string& a, const std::string& b) {
  const std::vector<std::string> pa = NumericParts(a);
  const std::vector<std::string> pb = NumericParts(b);
  const size_t n = pa.size() > pb.size() ? pa.size() : pb.size();
  for (size_t i = 0; i < n; ++i) {
    const std::string x = i < pa.size() ? pa[i] : "0";
    const std::string y = i < pb.size() ? pb[i] : "0";
    const int c = ComparePart(x, y);
    if (c != 0) return c;
  }
  return 0;
}

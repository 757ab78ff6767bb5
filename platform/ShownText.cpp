#include "platform/ShownText.h"

namespace pv {

namespace {

bool IsBreak(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string KeepPathsWhole(const std::string& text) {
  static const char kWordJoiner[] = "\xE2\x81\xA0";
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && !IsBreak(text[end])) ++end;
    const bool path = text.find('/', start) < end;
    for (size_t i = start; i < end; ++i) {
      out += text[i];
      if (path && (text[i] == '/' || text[i] == '-') && i + 1 < end) out += kWordJoiner;
    }
    while (end < text.size() && IsBreak(text[end])) out += text[end++];
    start = end;
  }
  return out;
}

}  // namespace pv

/*
 * Counts and cuts UTF-8 text by its lead bytes, so a multi-byte character is never split, and does
 * plain byte-wise prefix, number and replace work.
 */
#include "calllist/RuleText.h"

#include <climits>

namespace calllist {

namespace {
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::size_t CharCount(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    if (!IsContinuation(c)) ++n;
  }
  return n;
}

std::string LeftChars(const std::string& text, std::size_t n) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsContinuation(static_cast<unsigned char>(text[i]))) {
      // The cut falls before the next character's first byte: "é1" with n = 1 returns both bytes
      // of "é".
      if (chars == n) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

bool BeginsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

int LeadingNumber(const std::string& text) {
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Stops before a long digit run can overflow.
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // An empty pattern would match at each position without end.
  if (from.empty()) return;
  for (std::size_t pos = text.find(from); pos != std::string::npos;
       pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
}

}  // namespace calllist

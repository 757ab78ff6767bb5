#include "core/TextLines.h"

bool IsBlankChar(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string TrimLeft(const std::string& text) {
  size_t start = 0;
  while (start < text.size() && IsBlankChar(text[start])) ++start;
  return text.substr(start);
}

std::string TrimRight(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && IsBlankChar(text[end - 1])) --end;
  return text.substr(0, end);
}

std::vector<TextLine> SplitTextLines(const std::string& bytes) {
  std::vector<TextLine> lines;
  size_t start = 0;
  int number = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    const size_t next = end == std::string::npos ? bytes.size() : end + 1;
    if (end == std::string::npos)
      end = bytes.size();
    else if (end > start && bytes[end - 1] == '\r')
      --end;
    ++number;
    std::string raw = bytes.substr(start, end - start);
    start = next;
    std::string text = TrimLeft(raw);
    if (text.empty()) continue;
    TextLine line;
    line.Number = number;
    line.TooLong = raw.size() > kMaxTextLineLength;
    line.Text = std::move(text);
    lines.push_back(std::move(line));
  }
  return lines;
}

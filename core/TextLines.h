#pragma once

#include <string>
#include <vector>

// One line of a small settings-like text file, as its readers take it.
struct TextLine {
  int Number = 0;        // 1 for the first line of the file
  std::string Text;      // leading white space removed, line end removed
  bool TooLong = false;  // more than kMaxTextLineLength characters before the line end
};

constexpr size_t kMaxTextLineLength = 1021;

// The lines of `bytes` that hold more than white space. Lines end in CR LF (a bare LF is
// taken as a line end too); a last line without line end runs to the end of the text.
std::vector<TextLine> SplitTextLines(const std::string& bytes);

bool IsBlankChar(char c);
std::string TrimLeft(const std::string& text);
std::string TrimRight(const std::string& text);

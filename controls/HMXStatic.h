// Colour static text: a label whose font and colour the program sets.
#pragma once

#include <string>

class CHMXStatic {
 public:
  virtual ~CHMXStatic() = default;
  // Font of the given face, height from points at the screen's resolution, bold and
  // italic when non-zero.
  virtual void SetFontStyle(int points, int bold, int italic, const std::string& face) = 0;
  // Colour of the text as 0x00BBGGRR.
  virtual void SetTextColor(unsigned long colour) = 0;
};

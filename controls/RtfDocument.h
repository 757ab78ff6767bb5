// The letters' and templates' rich text as the formatting box holds it, and the RTF
// subset it reads and writes: character runs (face, size, bold, italic, underline,
// colour) with paragraph, line, tab and page breaks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rtf {

struct CharFormat {
  std::string face;  // empty: the document's default face
  int halfPoints = 24;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool autoColour = true;  // the text's colour follows the system's
  uint32_t colour = 0;     // 0xRRGGBB when not automatic

  bool operator==(const CharFormat& o) const {
    return face == o.face && halfPoints == o.halfPoints && bold == o.bold && italic == o.italic &&
           underline == o.underline && autoColour == o.autoColour &&
           (autoColour || colour == o.colour);
  }
  bool operator!=(const CharFormat& o) const { return !(*this == o); }
};

// Breaks travel inside the text as single characters.
constexpr char kParagraph = '\n';
constexpr char kLine = '\v';
constexpr char kTab = '\t';
constexpr char kPage = '\f';

// The paragraph a run's text stands in: alignment and, in twips, the indents and spacing.
struct ParaFormat {
  enum Align { kLeft, kCentre, kRight, kJustify };
  int align = kLeft;
  int leftIndent = 0;
  int rightIndent = 0;
  int firstIndent = 0;  // of the first line, from the left indent
  int spaceBefore = 0;
  int spaceAfter = 0;

  bool operator==(const ParaFormat& o) const {
    return align == o.align && leftIndent == o.leftIndent && rightIndent == o.rightIndent &&
           firstIndent == o.firstIndent && spaceBefore == o.spaceBefore &&
           spaceAfter == o.spaceAfter;
  }
  bool operator!=(const ParaFormat& o) const { return !(*this == o); }
};

struct Run {
  std::string text;  // UTF-8
  CharFormat format;
  ParaFormat para;
  bool operator==(const Run& o) const {
    return text == o.text && format == o.format && para == o.para;
  }
};

struct Document {
  std::vector<Run> runs;
  // Appends text, joining it to the last run when both formats are the same.
  void Append(const std::string& text, const CharFormat& format, const ParaFormat& para = {});
  // Appends another document's runs.
  void Append(const Document& other);
  std::string PlainText() const;
  bool operator==(const Document& o) const { return runs == o.runs; }
};

using LogFunction = std::function<void(const std::string&)>;

// Reads RTF. What it cannot make sense of (unbalanced braces, a bad \'hh) is logged and
// passed over; the text around it is kept. Destinations that are no part of the text
// (style sheet, pictures, objects, headers, footers, \* groups) are left out, named in one
// log line. \'hh bytes are read in the code page of \ansicpg (Windows-1252 when the code
// page cannot be read byte by byte).
Document Read(const std::string& rtf, const LogFunction& log = nullptr);
// Writes the document in the same subset, Windows-1252 with \u for the rest.
std::string Write(const Document& document);
// Text as it stands in RTF: backslash and braces escaped, line ends as \par, characters
// beyond ASCII as \'hh (Windows-1252) or \uN.
std::string EscapeText(const std::string& text);

}  // namespace rtf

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

struct Run {
  std::string text;  // UTF-8
  CharFormat format;
  bool operator==(const Run& o) const { return text == o.text && format == o.format; }
};

struct Document {
  std::vector<Run> runs;
  // Appends text, joining it to the last run when the format is the same.
  void Append(const std::string& text, const CharFormat& format);
  std::string PlainText() const;
  bool operator==(const Document& o) const { return runs == o.runs; }
};

using LogFunction = std::function<void(const std::string&)>;

// Reads RTF. What it cannot make sense of (unbalanced braces, a bad \'hh, an unknown
// destination) is logged and passed over; the text around it is kept.
Document Read(const std::string& rtf, const LogFunction& log = nullptr);
// Writes the document in the same subset, Windows-1252 with \u for the rest.
std::string Write(const Document& document);

}  // namespace rtf

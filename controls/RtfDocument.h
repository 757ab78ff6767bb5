// The letters' and templates' rich text as the formatting box holds it, and the RTF
// subset it reads and writes: character runs (face, size, bold, italic, underline,
// colour) with paragraph, line, tab and page breaks, and the page set-up (paper, margins,
// orientation, sections). Everything else a school's document holds (pictures, objects,
// headers, footers, tables, fields, lists, other destinations) is kept as it stood and
// written back unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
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
  bool pageBreakBefore = false;  // the paragraph starts a page

  bool operator==(const ParaFormat& o) const {
    return align == o.align && leftIndent == o.leftIndent && rightIndent == o.rightIndent &&
           firstIndent == o.firstIndent && spaceBefore == o.spaceBefore &&
           spaceAfter == o.spaceAfter && pageBreakBefore == o.pageBreakBefore;
  }
  bool operator!=(const ParaFormat& o) const { return !(*this == o); }
};

struct Run {
  std::string text;  // UTF-8
  CharFormat format;
  ParaFormat para;
  // A part this reader does not model (a picture, object, header, footer, table row,
  // field, list text or other destination), byte for byte as it stood; text is empty then.
  // A section break is kept as its words: \sect and the new section's set-up after it.
  std::string kept;
  bool operator==(const Run& o) const {
    return text == o.text && kept == o.kept && format == o.format && para == o.para;
  }
};

struct Font {
  std::string name;
  std::string words;  // family, character set and pitch as they stood (\fswiss\fcharset0)
  std::string extra;  // the entry's groups ({\*\falt Arial}, another face to use), as they stood
};

// Colour table entry that names no colour (the automatic one).
constexpr uint32_t kAutoColour = 0xFFFFFFFFu;

struct Document {
  std::vector<Run> runs;
  // The document's tables as read: kept groups refer to fonts and colours by number, so
  // the writer keeps every number and only adds to them.
  std::map<int, Font> fonts;
  std::vector<uint32_t> colours;
  int defaultFont = 0;
  int codePage = 1252;
  // Groups before the text that belong to the document as a whole (style sheet,
  // information, list tables ...), as they stood.
  std::vector<std::string> prolog;
  // The page set-up of the document as a whole (\paperw, \paperh, margins, \landscape
  // ...) and that of its first section (\sectd, \pgwsxn, \marglsxn ...), the words as
  // they stood but for the first section's break (\sbknone ...), which says nothing;
  // written after the prolog, before the text.
  std::string pageSetup;
  std::string sectionSetup;
  // What was read but could not be kept (a group never closed, an ignorable group that
  // does not start its group), one name each.
  std::vector<std::string> dropped;
  // Appends text, joining it to the last run when both formats are the same.
  void Append(const std::string& text, const CharFormat& format, const ParaFormat& para = {});
  // Appends another document's runs.
  void Append(const Document& other);
  // Appends a kept part.
  void Keep(const std::string& rtf);
  std::string PlainText() const;
  bool operator==(const Document& o) const {
    return runs == o.runs && prolog == o.prolog && pageSetup == o.pageSetup &&
           sectionSetup == o.sectionSetup;
  }
};

using LogFunction = std::function<void(const std::string&)>;

// The page set-up of a letter the program writes itself: A4 with margins of 2.54 cm.
constexpr const char* kA4PageSetup =
    "\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440\\margb1440";

// Reads RTF. What it cannot make sense of (unbalanced braces, a bad \'hh) is logged and
// passed over; the text around it is kept. Destinations that are no part of the text
// (style sheet, pictures, objects, headers, footers, fields, \* groups) and table rows
// are kept as they stood; one never closed is left out, named in one log line. \'hh bytes
// are read in the code page of \ansicpg (Windows-1252 when the code page cannot be read
// byte by byte).
Document Read(const std::string& rtf, const LogFunction& log = nullptr);
// Writes the document in the same subset and its kept parts as they stood: text in
// Windows-1252 with \u for the rest (all \u when the document had another code page).
std::string Write(const Document& document);
// Text as it stands in RTF, to be put into a document of any code page (a placeholder's
// value in a school's template): backslash and braces escaped, line ends as \par,
// characters beyond ASCII as \uN.
std::string EscapeText(const std::string& text);

// A kept part's picture when it holds one as PNG or JPEG ("png", "jpeg"): its bytes and
// the size it is shown at, in twips (0 when not given). False for other parts and for
// pictures in forms the box cannot show (WMF, EMF ...), which stay as they are.
struct Picture {
  std::string type;
  std::string bytes;
  int widthTwips = 0;
  int heightTwips = 0;
};
bool FindPicture(const std::string& kept, Picture* picture);
// What a kept part is, in a word a school office knows ("Picture", "Header", "Table" ...).
std::string KeptLabel(const std::string& kept);
// Whether a kept part is a section break (\sect and the new section's words).
bool IsSectionBreak(const std::string& kept);
// Whether a section break starts its section on a new page: it says \sbkpage, \sbkodd or
// \sbkeven, or no break at all (a new page is what a section without one does).
bool StartsNewPage(const std::string& sectionBreak);
// The pages the document's own breaks make: page breaks, paragraphs that start a page and
// sections that start on a new page, each after something printed; text that runs over
// a page is not counted.
int PageCount(const Document& document);
// The instruction's type of each field a kept part holds ("PAGE", "NUMPAGES" ...), in
// capitals, in the order they stand.
std::vector<std::string> FieldTypes(const std::string& kept);
// The kept part with each field of type `type` (NUMPAGES ...) turned into a page
// reference to the bookmark `bookmark`, whose result reads `result` until the word
// processor works the reference out.
std::string FieldsToPageRef(const std::string& kept, const std::string& type,
                            const std::string& bookmark, const std::string& result);
// Puts the bookmark `name` before the document's last paragraph mark (at its end when it
// has none): it stands on the last page of the text.
void BookmarkAtEnd(Document& document, const std::string& name);

}  // namespace rtf

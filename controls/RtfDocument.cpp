#include "controls/RtfDocument.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>

#include <iconv.h>

#include "platform/TextCodec.h"
#include "platform/TextDecoder.h"

namespace rtf {

namespace {

constexpr size_t kMaxDepth = 1000;
constexpr int kDefaultHalfPoints = 24;

// The next code point of UTF-8 text; a broken sequence reads as U+FFFD, one byte on.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (extra < 0 || i + static_cast<size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
    ++i;
    return extra == 0 ? c : 0xFFFD;
  }
  uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((d & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return cp;
}

// Windows-1252 bytes as UTF-8, and back for the characters it has.
const std::array<std::string, 256>& ByteTable() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b)
      t[static_cast<size_t>(b)] = pv::Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
    return t;
  }();
  return table;
}

const std::unordered_map<uint32_t, unsigned char>& CodePointTable() {
  static const std::unordered_map<uint32_t, unsigned char> table = [] {
    std::unordered_map<uint32_t, unsigned char> t;
    for (int b = 0x80; b < 256; ++b) {
      const std::string& utf8 = ByteTable()[static_cast<size_t>(b)];
      size_t i = 0;
      const uint32_t cp = utf8.empty() ? 0 : NextCodePoint(utf8, i);
      if (cp != '?' && cp != 0xFFFD && cp != 0) t.emplace(cp, static_cast<unsigned char>(b));
    }
    return t;
  }();
  return table;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

enum class Destination { Text, FontTable, ColourTable, Skip, Keep };

struct State {
  CharFormat format;
  ParaFormat para;
  int font = -1;
  int colour = 0;
  int uc = 1;
  Destination destination = Destination::Text;
};

// The 256 bytes of a single-byte code page as UTF-8; false when the system cannot
// convert from it or it is not a single-byte one.
bool CodePageTable(int codePage, std::array<std::string, 256>* table) {
  const std::string name = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  bool ok = true;
  for (int b = 0; b < 256 && ok; ++b) {
    char in = static_cast<char>(b);
    char out[8];
    char* inPtr = &in;
    char* outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
      // A lead byte of a double-byte code page, or a hole: the page cannot be read here.
      if (errno == EINVAL) ok = false;
      (*table)[static_cast<size_t>(b)] = "?";
    } else {
      (*table)[static_cast<size_t>(b)] = std::string(out, sizeof out - outLeft);
    }
  }
  iconv_close(cd);
  return ok;
}

// Destinations whose text is not part of the letter: they are kept as they stood.
const std::set<std::string>& KeptDestinations() {
  static const std::set<std::string> words = {"stylesheet",
                                              "info",
                                              "pict",
                                              "object",
                                              "header",
                                              "footer",
                                              "headerl",
                                              "headerr",
                                              "headerf",
                                              "footerl",
                                              "footerr",
                                              "footerf",
                                              "listtable",
                                              "listoverridetable",
                                              "rsidtbl",
                                              "generator",
                                              "xmlnstbl",
                                              "themedata",
                                              "colorschememapping",
                                              "latentstyles",
                                              "datastore",
                                              "fldinst",
                                              "filetbl",
                                              "revtbl",
                                              "pgdsctbl",
                                              "listtext",
                                              "pntext",
                                              "field",
                                              "fldrslt",
                                              "shp",
                                              "shpgrp",
                                              "shppict",
                                              "nonshppict",
                                              "footnote",
                                              "annotation",
                                              "bkmkstart",
                                              "bkmkend",
                                              "pn",
                                              "xe",
                                              "tc",
                                              "txe",
                                              "template",
                                              "docvar",
                                              "userprops",
                                              "ftnsep",
                                              "ftnsepc",
                                              "ftncn",
                                              "aftnsep",
                                              "aftnsepc",
                                              "aftncn",
                                              "background",
                                              "result"};
  return words;
}

// Kept groups that belong in the text where they stand, even before its first letter;
// the others found there belong to the document as a whole.
const std::set<std::string>& BodyDestinations() {
  static const std::set<std::string> words = {
      "pict",    "object",  "header",     "footer",   "headerl",    "headerr",   "headerf",
      "footerl", "footerr", "footerf",    "listtext", "pntext",     "field",     "shp",
      "shpgrp",  "shppict", "nonshppict", "footnote", "annotation", "bkmkstart", "bkmkend",
      "pn",      "xe",      "tc",         "txe",      "fldrslt",    "fldinst"};
  return words;
}

// Words of the page set-up of the document as a whole: paper, margins, orientation.
const std::set<std::string>& PageWords() {
  static const std::set<std::string> words = {
      "paperw", "paperh",    "psz",       "margl",      "margr",   "margt",     "margb",
      "gutter", "gutterprl", "rtlgutter", "margmirror", "facingp", "landscape", "pgnstart"};
  return words;
}

// Words of a section's set-up: its paper, margins and orientation, how it starts (a new
// page, a column, nothing), its columns, header and footer places and page numbers.
const std::set<std::string>& SectionWords() {
  static const std::set<std::string> words = {
      "sectd",     "sbknone",  "sbkcol",   "sbkpage",    "sbkeven",   "sbkodd",     "pgwsxn",
      "pghsxn",    "marglsxn", "margrsxn", "margtsxn",   "margbsxn",  "guttersxn",  "margmirsxn",
      "lndscpsxn", "titlepg",  "headery",  "footery",    "pgnstarts", "pgnrestart", "pgncont",
      "pgndec",    "pgnucrm",  "pgnlcrm",  "pgnucltr",   "pgnlcltr",  "cols",       "colsx",
      "colno",     "colsr",    "colw",     "linebetcol", "vertalt",   "vertalc",    "vertalj",
      "vertalb",   "endnhere", "binfsxn",  "binsxn"};
  return words;
}

// The words of a font table entry the writer gives back: family, character set, pitch.
const std::set<std::string>& FontWords() {
  static const std::set<std::string> words = {"fnil",   "froman", "fswiss", "fmodern",  "fscript",
                                              "fdecor", "ftech",  "fbidi",  "fcharset", "fprq"};
  return words;
}

class Reader {
 public:
  Reader(const std::string& in, const LogFunction& log)
      : m_in(in), m_log(log), m_bytes(ByteTable()) {}

  Document Run() {
    while (m_pos < m_in.size()) {
      const char c = m_in[m_pos];
      if (c == '{') {
        ++m_pos;
        OpenGroup();
      } else if (c == '}') {
        ++m_pos;
        CloseGroup();
      } else if (c == '\\') {
        ++m_pos;
        Control();
      } else {
        ++m_pos;
        if (c != '\r' && c != '\n') Char(c);
      }
      m_groupStart = m_groupStart && (c == '{');
    }
    if (m_keeping) {
      // Written back as it is, a part cut short would swallow what follows it.
      NoteDropped(KeptName() + " (not closed at the end)");
      m_keeping = false;
    }
    if (!m_stack.empty() || m_excess > 0)
      Log("RTF: " + std::to_string(m_stack.size() + m_excess) + " group(s) not closed at the end");
    if (!m_dropped.empty()) {
      std::string line = "RTF: left out";
      for (size_t i = 0; i < m_dropped.size(); ++i) line += (i ? ", \\" : ": \\") + m_dropped[i];
      Log(line);
    }
    Flush();
    m_doc.fonts = m_fonts;
    m_doc.colours = m_colours;
    m_doc.defaultFont = m_deff;
    m_doc.codePage = m_writePage;
    m_doc.dropped = m_dropped;
    return m_doc;
  }

 private:
  void Log(const std::string& line) {
    if (m_log && m_logged < 20) m_log(line);
    ++m_logged;
  }

  void OpenGroup() {
    m_formatDirty = true;
    m_skip = 0;
    m_pardPos = std::string::npos;
    m_groupPos = m_pos - 1;
    if (m_stack.size() >= kMaxDepth) {
      if (m_excess++ == 0)
        Log("RTF: groups nested too deep - the inner ones are read as their parent");
      return;
    }
    m_stack.push_back(m_state);
    m_groupStart = true;
  }

  void CloseGroup() {
    m_formatDirty = true;
    m_skip = 0;
    m_pardPos = std::string::npos;
    if (m_excess > 0) {
      --m_excess;
      return;
    }
    if (m_stack.empty()) {
      Log("RTF: a closing brace without its group was passed over");
      return;
    }
    if (m_state.destination == Destination::FontTable && m_fontIndex >= 0 && !m_fontName.empty())
      EndFont();
    // A table row whose group closes before its \row: the row is ended here so that, written
    // back, it does not run on into the text after it.
    const bool rowCut = m_keeping && m_keepingRow && m_stack.size() == m_keepDepth;
    if (rowCut) EndKeep(m_pos - 1, "\\row ");
    m_state = m_stack.back();
    m_stack.pop_back();
    if (m_keeping && m_stack.size() + 1 == m_keepDepth && !m_keepingRow) {
      EndKeep(m_pos, "");
    } else if (m_keeping && m_keepingRow && m_rowSeen && m_stack.size() == m_keepDepth) {
      EndKeep(m_pos, "");
      m_state.destination = Destination::Text;
    }
  }

  // Starts keeping a group (at its opening brace) or a table row (at `start`).
  void BeginKeep(size_t start, bool row) {
    m_keeping = true;
    m_keepingRow = row;
    m_rowSeen = false;
    m_keepStart = start;
    m_keepDepth = m_stack.size();
    m_keepWord.clear();
    m_state.destination = Destination::Keep;
  }

  void EndKeep(size_t end, const std::string& suffix) {
    m_keeping = false;
    m_sectionOpen = false;
    m_pardPos = std::string::npos;
    m_formatDirty = true;
    std::string part = m_in.substr(m_keepStart, end - m_keepStart) + suffix;
    if (m_keepingFontPart) {
      m_keepingFontPart = false;
      m_fontExtra += part;
      return;
    }
    Flush();
    if (!m_keepingRow && m_doc.runs.empty() && !BodyDestinations().count(m_keepWord))
      m_doc.prolog.push_back(std::move(part));
    else
      m_doc.Keep(part);
  }

  std::string KeptName() const {
    return m_keepingRow ? std::string("trowd") : m_keepWord.empty() ? std::string("*") : m_keepWord;
  }

  // A face name holds no breaks, tabs or control characters, and no semicolon, which
  // ends a name in the table; a code page or \u can give any of them.
  void AddToFontName(const std::string& s) {
    if (s.size() == 1 && (static_cast<unsigned char>(s[0]) < 0x20 || s[0] == ';')) return;
    m_fontName += s;
  }

  void EndFont() {
    std::string name = m_fontName;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    if (m_fontIndex >= 0) m_fonts[m_fontIndex] = {name, m_fontWords, m_fontExtra};
    m_fontName.clear();
    m_fontExtra.clear();
  }

  void Control() {
    if (m_pos >= m_in.size()) {
      Log("RTF: the text ends in a backslash");
      return;
    }
    const char c = m_in[m_pos];
    if (!IsLetter(c)) {
      ++m_pos;
      Symbol(c);
      return;
    }
    const size_t start = m_pos;
    m_wordPos = start - 1;
    while (m_pos < m_in.size() && IsLetter(m_in[m_pos]) && m_pos - start < 32) ++m_pos;
    const std::string word = m_in.substr(start, m_pos - start);
    while (m_pos < m_in.size() && IsLetter(m_in[m_pos])) ++m_pos;
    bool hasValue = false;
    long value = 0;
    bool negative = false;
    if (m_pos < m_in.size() && m_in[m_pos] == '-' && m_pos + 1 < m_in.size() &&
        m_in[m_pos + 1] >= '0' && m_in[m_pos + 1] <= '9') {
      negative = true;
      ++m_pos;
    }
    int digits = 0;
    while (m_pos < m_in.size() && m_in[m_pos] >= '0' && m_in[m_pos] <= '9') {
      if (digits++ < 9) value = value * 10 + (m_in[m_pos] - '0');
      hasValue = true;
      ++m_pos;
    }
    if (negative) value = -value;
    if (m_pos < m_in.size() && m_in[m_pos] == ' ') ++m_pos;
    Word(word, hasValue, static_cast<int>(value));
  }

  void Symbol(char c) {
    m_pardPos = std::string::npos;
    switch (c) {
      case '\\':
      case '{':
      case '}': Char(c); break;
      case '\'': Hex(); break;
      case '*':
        // An ignorable destination: kept when it opens its group in the text, else left out.
        if (m_state.destination == Destination::Text && m_groupStart) {
          BeginKeep(m_groupPos, false);
        } else if (m_state.destination == Destination::FontTable && m_groupStart &&
                   m_fontIndex >= 0) {
          // A group of a font's entry (another face to use): kept with the entry.
          BeginKeep(m_groupPos, false);
          m_keepingFontPart = true;
        } else if (m_state.destination != Destination::Skip &&
                   m_state.destination != Destination::Keep) {
          m_state.destination = Destination::Skip;
          m_starred = true;
        }
        break;
      case '~': Text("\xC2\xA0"); break;
      case '_': Text("-"); break;
      case '\r':
      case '\n': Word("par", false, 0); break;
      default: break;
    }
  }

  void Hex() {
    if (m_pos + 1 >= m_in.size() || HexValue(m_in[m_pos]) < 0 || HexValue(m_in[m_pos + 1]) < 0) {
      Log("RTF: a \\' escape without two hex digits was passed over");
      return;
    }
    const int byte = HexValue(m_in[m_pos]) * 16 + HexValue(m_in[m_pos + 1]);
    m_pos += 2;
    Char(static_cast<char>(byte));
  }

  void NoteDropped(const std::string& word) {
    if (std::find(m_dropped.begin(), m_dropped.end(), word) == m_dropped.end() &&
        m_dropped.size() < 20)
      m_dropped.push_back(word);
  }

  void Word(const std::string& word, bool hasValue, int value) {
    m_formatDirty = true;
    const bool first = m_groupStart;
    m_groupStart = false;
    if (word == "bin" && hasValue && value > 0) {
      m_pos = std::min(m_in.size(), m_pos + static_cast<size_t>(value));
      return;
    }
    Destination& dest = m_state.destination;
    if (m_starred) {
      m_starred = false;
      if (dest == Destination::Skip) NoteDropped(word);
    }
    if (dest == Destination::Keep) {
      if (m_keepWord.empty()) m_keepWord = word;
      if (m_keepingRow && word == "row") {
        m_rowSeen = true;
        if (m_stack.size() == m_keepDepth) {
          EndKeep(m_pos, "");
          dest = Destination::Text;
        }
      }
      return;
    }
    if (dest == Destination::Skip) return;
    if (first && word == "fonttbl") {
      dest = Destination::FontTable;
      return;
    }
    if (first && word == "colortbl") {
      dest = Destination::ColourTable;
      m_red = m_green = m_blue = -1;
      return;
    }
    if (dest == Destination::Text && first && KeptDestinations().count(word)) {
      BeginKeep(m_groupPos, false);
      m_keepWord = word;
      return;
    }
    if (dest == Destination::Text && (word == "trowd" || word == "intbl")) {
      // A table row is kept from its paragraph's \pard when nothing but words came between.
      BeginKeep(
          m_pardPos != std::string::npos && m_pardDepth == m_stack.size() ? m_pardPos : m_wordPos,
          true);
      return;
    }
    if (dest == Destination::Text && word == "pard") {
      m_pardPos = m_wordPos;
      m_pardDepth = m_stack.size();
    } else if (word == "u") {
      m_pardPos = std::string::npos;
    }
    if (dest == Destination::FontTable) {
      if (word == "f" && hasValue) {
        if (!m_fontName.empty()) EndFont();
        m_fontIndex = value;
        m_fontWords.clear();
        m_fontExtra.clear();
      } else if (FontWords().count(word)) {
        m_fontWords += "\\" + word + (hasValue ? std::to_string(value) : std::string());
      } else if (word == "uc" && hasValue) {
        m_state.uc = std::clamp(value, 0, 10);
      } else if (word == "u" && hasValue) {
        Unicode(value);
      }
      return;
    }
    if (dest == Destination::ColourTable) {
      if (word == "red") m_red = std::clamp(value, 0, 255);
      if (word == "green") m_green = std::clamp(value, 0, 255);
      if (word == "blue") m_blue = std::clamp(value, 0, 255);
      return;
    }
    if (dest == Destination::Text && PageSetupWord(word, hasValue, value)) return;
    CharFormat& f = m_state.format;
    ParaFormat& p = m_state.para;
    const bool on = !hasValue || value != 0;
    const int twips = std::clamp(value, -31680, 31680);
    if (word == "par") {
      Text(std::string(1, kParagraph));
    } else if (word == "line") {
      Text(std::string(1, kLine));
    } else if (word == "tab") {
      Text(std::string(1, kTab));
    } else if (word == "page") {
      Text(std::string(1, kPage));
    } else if (word == "b") {
      f.bold = on;
    } else if (word == "i") {
      f.italic = on;
    } else if (word == "ul") {
      f.underline = on;
    } else if (word == "ulnone") {
      f.underline = false;
    } else if (word == "f" && hasValue) {
      m_state.font = value;
    } else if (word == "fs" && hasValue) {
      if (value > 0 && value <= 3276) f.halfPoints = value;
    } else if (word == "cf" && hasValue) {
      m_state.colour = value;
    } else if (word == "deff" && hasValue) {
      m_deff = value;
    } else if (word == "ansicpg" && hasValue) {
      CodePage(value);
    } else if (word == "pard") {
      p = ParaFormat();
    } else if (word == "ql") {
      p.align = ParaFormat::kLeft;
    } else if (word == "qc") {
      p.align = ParaFormat::kCentre;
    } else if (word == "qr") {
      p.align = ParaFormat::kRight;
    } else if (word == "qj") {
      p.align = ParaFormat::kJustify;
    } else if (word == "li" && hasValue) {
      p.leftIndent = twips;
    } else if (word == "ri" && hasValue) {
      p.rightIndent = twips;
    } else if (word == "fi" && hasValue) {
      p.firstIndent = twips;
    } else if (word == "sb" && hasValue) {
      p.spaceBefore = std::max(0, twips);
    } else if (word == "sa" && hasValue) {
      p.spaceAfter = std::max(0, twips);
    } else if (word == "pagebb") {
      p.pageBreakBefore = on;
    } else if (word == "plain") {
      f = CharFormat();
      m_state.font = -1;
      m_state.colour = 0;
    } else if (word == "uc" && hasValue) {
      m_state.uc = std::clamp(value, 0, 10);
    } else if (word == "u" && hasValue) {
      Unicode(value);
    } else if (word == "lquote") {
      Text("\xE2\x80\x98");
    } else if (word == "rquote") {
      Text("\xE2\x80\x99");
    } else if (word == "ldblquote") {
      Text("\xE2\x80\x9C");
    } else if (word == "rdblquote") {
      Text("\xE2\x80\x9D");
    } else if (word == "bullet") {
      Text("\xE2\x80\xA2");
    } else if (word == "endash") {
      Text("\xE2\x80\x93");
    } else if (word == "emdash") {
      Text("\xE2\x80\x94");
    }
    // Other words (\rtf1, \ansi and the rest) change nothing kept here.
  }

  // The page set-up's words: the document's go to its page set-up wherever they stand;
  // a section's before the text to the first section's set-up, after it (or after a
  // \sect) into the section break they follow, kept where it stands in the text.
  bool PageSetupWord(const std::string& word, bool hasValue, int value) {
    const std::string text = "\\" + word + (hasValue ? std::to_string(value) : std::string());
    if (PageWords().count(word)) {
      m_doc.pageSetup += text;
      return true;
    }
    if (word != "sect" && !SectionWords().count(word)) return false;
    if (word != "sect" && !m_textSeen && !m_sectionSeen) {
      // How the first section starts says nothing (the document starts there), and a word
      // processor that takes it for how the section ends runs the next one onto its page.
      if (word.compare(0, 3, "sbk") != 0) m_doc.sectionSetup += text;
      return true;
    }
    if (word != "sect" && m_sectionOpen && m_buffer.empty() && !m_doc.runs.empty()) {
      m_doc.runs.back().kept += text;
      return true;
    }
    Flush();
    m_doc.Keep(text);
    m_sectionSeen = m_sectionSeen || word == "sect";
    m_sectionOpen = true;
    return true;
  }

  void CodePage(int codePage) {
    if (codePage == m_codePage) return;
    m_codePage = codePage;
    m_writePage = codePage > 0 ? codePage : 1252;
    std::array<std::string, 256> table;
    if (codePage == 1252) {
      m_bytes = ByteTable();
    } else if (codePage > 0 && CodePageTable(codePage, &table)) {
      m_bytes = table;
      // The writer gives letters and digits as they are: a page that reads them otherwise
      // (EBCDIC) is not declared again.
      for (int b = 0x20; b < 0x7F; ++b)
        if (table[static_cast<size_t>(b)] != std::string(1, static_cast<char>(b)))
          m_writePage = 1252;
    } else {
      Log("RTF: code page " + std::to_string(codePage) + " cannot be read - Windows-1252 used");
      m_bytes = ByteTable();
    }
  }

  void Unicode(int value) {
    uint32_t cp = static_cast<uint32_t>(value < 0 ? value + 65536 : value) & 0xFFFF;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      m_highSurrogate = cp;
    } else {
      if (cp >= 0xDC00 && cp <= 0xDFFF && m_highSurrogate) {
        cp = 0x10000 + ((m_highSurrogate - 0xD800) << 10) + (cp - 0xDC00);
      }
      m_highSurrogate = 0;
      std::string s;
      pv::AppendUtf8(s, cp);
      const bool control = cp < 0x20 && cp != static_cast<uint32_t>(kTab);
      // A face name may hold characters outside the code page too: the writer gives them
      // as \uN there as well.
      if (m_state.destination == Destination::Text && !control) Emit(s);
      if (m_state.destination == Destination::FontTable) AddToFontName(s);
    }
    m_skip = m_state.uc;
  }

  // A character of the text: a byte of Windows-1252.
  void Char(char c) {
    m_pardPos = std::string::npos;
    // Control bytes are no text; breaks come as words.
    if (static_cast<unsigned char>(c) < 0x20 && c != kTab) return;
    if (m_skip > 0) {
      --m_skip;
      return;
    }
    // Some code pages give control characters for some bytes: no text either.
    const std::string& mapped = m_bytes[static_cast<unsigned char>(c)];
    const bool control =
        mapped.size() == 1 && static_cast<unsigned char>(mapped[0]) < 0x20 && mapped[0] != kTab;
    switch (m_state.destination) {
      case Destination::Skip:
      case Destination::Keep: return;
      case Destination::FontTable:
        if (c == ';')
          EndFont();
        else
          AddToFontName(mapped);
        return;
      case Destination::ColourTable:
        if (c == ';') {
          const bool any = m_red >= 0 || m_green >= 0 || m_blue >= 0;
          m_colours.push_back(any ? (static_cast<uint32_t>(std::max(m_red, 0)) << 16) |
                                        (static_cast<uint32_t>(std::max(m_green, 0)) << 8) |
                                        static_cast<uint32_t>(std::max(m_blue, 0))
                                  : kAuto);
          m_red = m_green = m_blue = -1;
        }
        return;
      case Destination::Text:
        if (!control) Emit(mapped);
        return;
    }
  }

  // A break or a character named by a word: not subject to the fallback skip.
  void Text(const std::string& s) {
    m_skip = 0;
    if (m_state.destination == Destination::Text) Emit(s);
  }

  CharFormat Effective() const {
    CharFormat f = m_state.format;
    auto font = m_fonts.find(m_state.font >= 0 ? m_state.font : m_deff);
    if (font == m_fonts.end()) font = m_fonts.find(m_deff);
    f.face = font != m_fonts.end() ? font->second.name : std::string();
    const int index = m_state.colour;
    if (index > 0 && static_cast<size_t>(index) < m_colours.size() &&
        m_colours[static_cast<size_t>(index)] != kAuto) {
      f.autoColour = false;
      f.colour = m_colours[static_cast<size_t>(index)];
    } else {
      f.autoColour = true;
      f.colour = 0;
    }
    return f;
  }

  void Emit(const std::string& s) {
    m_pardPos = std::string::npos;
    m_textSeen = true;
    m_sectionOpen = false;
    // Text in a row under the same state needs no new format.
    if (!m_formatDirty && !m_buffer.empty()) {
      m_buffer += s;
      return;
    }
    m_formatDirty = false;
    const CharFormat f = Effective();
    if (!m_buffer.empty() && (f != m_bufferFormat || m_state.para != m_bufferPara)) Flush();
    m_buffer += s;
    m_bufferFormat = f;
    m_bufferPara = m_state.para;
  }

  void Flush() {
    if (!m_buffer.empty()) m_doc.Append(m_buffer, m_bufferFormat, m_bufferPara);
    m_buffer.clear();
  }

  static constexpr uint32_t kAuto = kAutoColour;

  const std::string& m_in;
  LogFunction m_log;
  size_t m_pos = 0;
  Document m_doc;
  State m_state;
  std::vector<State> m_stack;
  size_t m_excess = 0;
  bool m_groupStart = false;
  int m_skip = 0;
  uint32_t m_highSurrogate = 0;
  int m_logged = 0;
  std::map<int, Font> m_fonts;
  std::string m_fontWords;
  int m_deff = 0;
  int m_fontIndex = -1;
  std::string m_fontName;
  std::string m_fontExtra;
  bool m_keepingFontPart = false;
  // Colour table entries by index; the first, empty one stands for the automatic colour.
  std::vector<uint32_t> m_colours;
  int m_red = -1, m_green = -1, m_blue = -1;
  std::string m_buffer;
  CharFormat m_bufferFormat;
  ParaFormat m_bufferPara;
  std::array<std::string, 256> m_bytes;
  int m_codePage = 1252;
  int m_writePage = 1252;  // the page the writer declares again
  bool m_starred = false;
  bool m_formatDirty = true;
  // Text was read; a section break was read; the last run is a section break that the
  // section words read since belong to.
  bool m_textSeen = false;
  bool m_sectionSeen = false;
  bool m_sectionOpen = false;
  std::vector<std::string> m_dropped;
  // Where the current group's brace and the current word stand.
  size_t m_groupPos = 0;
  size_t m_wordPos = 0;
  // The last \pard at a depth with only words after it.
  size_t m_pardPos = std::string::npos;
  size_t m_pardDepth = 0;
  // The part being kept: where it started, at which depth, and for a table row whether
  // its \row came.
  bool m_keeping = false;
  bool m_keepingRow = false;
  bool m_rowSeen = false;
  size_t m_keepStart = 0;
  size_t m_keepDepth = 0;
  std::string m_keepWord;
};

std::string ParaWords(const ParaFormat& p) {
  static const char* const kAlign[] = {"", "\\qc", "\\qr", "\\qj"};
  std::string words = "\\pard";
  if (p.align > 0 && p.align < 4) words += kAlign[p.align];
  if (p.leftIndent) words += "\\li" + std::to_string(p.leftIndent);
  if (p.rightIndent) words += "\\ri" + std::to_string(p.rightIndent);
  if (p.firstIndent) words += "\\fi" + std::to_string(p.firstIndent);
  if (p.spaceBefore) words += "\\sb" + std::to_string(p.spaceBefore);
  if (p.spaceAfter) words += "\\sa" + std::to_string(p.spaceAfter);
  if (p.pageBreakBefore) words += "\\pagebb";
  return words;
}

// `bytes`: characters of Windows-1252 as \'hh; without it every character beyond ASCII
// goes as \uN, which reads the same whatever code page the document declares.
void WriteText(std::string& out, const std::string& text, bool bytes = true) {
  static const std::unordered_map<uint32_t, unsigned char> kNone;
  const auto& table = bytes ? CodePointTable() : kNone;
  for (size_t i = 0; i < text.size();) {
    const uint32_t cp = NextCodePoint(text, i);
    switch (cp) {
      case kParagraph: out += "\\par\r\n"; continue;
      case kLine: out += "\\line "; continue;
      case kTab: out += "\\tab "; continue;
      case kPage: out += "\\page "; continue;
      case '\\': out += "\\\\"; continue;
      case '{': out += "\\{"; continue;
      case '}': out += "\\}"; continue;
      default: break;
    }
    if (cp < 0x20) continue;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    char hex[16];
    auto it = table.find(cp);
    if (it != table.end()) {
      std::snprintf(hex, sizeof hex, "\\'%02x", it->second);
      out += hex;
      continue;
    }
    auto unicode = [&](uint32_t unit) {
      const int value = unit > 32767 ? static_cast<int>(unit) - 65536 : static_cast<int>(unit);
      // The fallback as an escaped byte: some readers take a bare "?" after the number for
      // its delimiter and then drop the next character in its place.
      std::snprintf(hex, sizeof hex, "\\u%d\\'3f", value);
      out += hex;
    };
    if (cp >= 0x10000) {
      unicode(0xD800 + ((cp - 0x10000) >> 10));
      unicode(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unicode(cp);
    }
  }
}

}  // namespace

void Document::Append(const std::string& text, const CharFormat& format, const ParaFormat& para) {
  if (text.empty()) return;
  if (!runs.empty() && runs.back().kept.empty() && runs.back().format == format &&
      runs.back().para == para)
    runs.back().text += text;
  else
    runs.push_back({text, format, para, {}});
}

void Document::Append(const Document& other) {
  for (const Run& r : other.runs) {
    if (r.kept.empty())
      Append(r.text, r.format, r.para);
    else
      Keep(r.kept);
  }
}

void Document::Keep(const std::string& rtf) {
  if (rtf.empty()) return;
  // Built member by member: GCC 12 at -O3 takes the braced form's empty text for an
  // uninitialised one.
  Run run;
  run.kept = rtf;
  runs.push_back(std::move(run));
}

std::string EscapeText(const std::string& text) {
  std::string out;
  WriteText(out, text, false);
  return out;
}

std::string Document::PlainText() const {
  std::string out;
  for (const Run& r : runs) out += r.text;
  return out;
}

Document Read(const std::string& rtf, const LogFunction& log) { return Reader(rtf, log).Run(); }

std::string Write(const Document& document) {
  const bool bytes = document.codePage == 1252;
  std::map<int, Font> fonts = document.fonts;
  std::vector<uint32_t> colours = document.colours;
  // Entry 0 of the colour table stands for the automatic colour.
  if (colours.empty()) colours.push_back(kAutoColour);
  auto faceIndex = [&](const std::string& face) {
    for (const auto& [index, font] : fonts)
      if (font.name == face) return index;
    const int index = fonts.empty() ? 0 : fonts.rbegin()->first + 1;
    fonts[index].name = face;
    return index;
  };
  auto colourIndex = [&](const CharFormat& f) {
    if (f.autoColour) return 0;
    for (size_t i = 1; i < colours.size(); ++i)
      if (colours[i] == f.colour) return static_cast<int>(i);
    colours.push_back(f.colour);
    return static_cast<int>(colours.size() - 1);
  };
  for (const Run& r : document.runs) {
    if (!r.kept.empty()) continue;
    faceIndex(r.format.face);
    colourIndex(r.format);
  }
  if (fonts.empty()) fonts[0].name = "Arial";

  std::string out = "{\\rtf1\\ansi\\ansicpg" + std::to_string(document.codePage) + "\\deff" +
                    std::to_string(document.defaultFont) + "{\\fonttbl";
  for (const auto& [index, font] : fonts) {
    out += "{\\f" + std::to_string(index) + font.words + " ";
    std::string face;
    for (char c : font.name)
      if (c != ';') face += c;
    WriteText(out, face, bytes);
    out += font.extra + ";}";
  }
  out += "}{\\colortbl ";
  char buffer[64];
  for (uint32_t c : colours) {
    if (c != kAutoColour)
      std::snprintf(buffer, sizeof buffer, "\\red%u\\green%u\\blue%u", (c >> 16) & 0xFF,
                    (c >> 8) & 0xFF, c & 0xFF);
    out += (c != kAutoColour ? std::string(buffer) : std::string()) + ";";
  }
  out += "}\r\n";
  for (const std::string& group : document.prolog) out += group;
  out += document.pageSetup + document.sectionSetup;

  int font = 0, size = kDefaultHalfPoints, colour = 0;
  bool bold = false, italic = false, underline = false;
  ParaFormat para;
  // The formatting is set afresh before the first text and after a kept table row, whose
  // words stand outside any group.
  bool fresh = true;
  for (const Run& r : document.runs) {
    if (!r.kept.empty()) {
      out += r.kept;
      if (r.kept[0] != '{') fresh = true;
      continue;
    }
    const CharFormat& f = r.format;
    std::string words;
    if (fresh) {
      words = "\\pard\\plain";
      font = -1;
      size = kDefaultHalfPoints;
      colour = 0;
      bold = italic = underline = false;
      para = ParaFormat();
      fresh = false;
    }
    if (r.para != para) words += ParaWords(para = r.para);
    if (faceIndex(f.face) != font) words += "\\f" + std::to_string(font = faceIndex(f.face));
    if (f.halfPoints != size) words += "\\fs" + std::to_string(size = f.halfPoints);
    if (f.bold != bold) words += (bold = f.bold) ? "\\b" : "\\b0";
    if (f.italic != italic) words += (italic = f.italic) ? "\\i" : "\\i0";
    if (f.underline != underline) words += (underline = f.underline) ? "\\ul" : "\\ulnone";
    if (colourIndex(f) != colour) words += "\\cf" + std::to_string(colour = colourIndex(f));
    // Text straight after a kept group needs no words; a blank there would be text.
    if (!words.empty()) out += words + " ";
    WriteText(out, r.text, bytes);
  }
  out += "}";
  return out;
}

bool FindPicture(const std::string& kept, Picture* picture) {
  const size_t pict = kept.find("{\\pict");
  if (pict == std::string::npos) return false;
  Picture found;
  std::string hex;
  int depth = 0;
  for (size_t i = pict; i < kept.size(); ++i) {
    const char c = kept[i];
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (--depth == 0) break;
    } else if (c == '\\' && depth == 1) {
      size_t end = i + 1;
      while (end < kept.size() && IsLetter(kept[end])) ++end;
      const std::string word = kept.substr(i + 1, end - i - 1);
      size_t digits = end;
      if (digits < kept.size() && kept[digits] == '-') ++digits;
      while (digits < kept.size() && kept[digits] >= '0' && kept[digits] <= '9') ++digits;
      const long value = digits > end ? std::strtol(kept.c_str() + end, nullptr, 10) : 0;
      if (word == "pngblip") found.type = "png";
      if (word == "jpegblip") found.type = "jpeg";
      if (word == "picwgoal") found.widthTwips = static_cast<int>(value);
      if (word == "pichgoal") found.heightTwips = static_cast<int>(value);
      i = digits < kept.size() && kept[digits] == ' ' ? digits : digits - 1;
      if (word == "bin" && value > 0) {
        const size_t n = std::min(static_cast<size_t>(value), kept.size() - (i + 1));
        found.bytes.append(kept, i + 1, n);
        i += n;
      }
    } else if (depth == 1 && HexValue(c) >= 0) {
      hex += c;
    }
  }
  if (found.type.empty()) return false;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    found.bytes += static_cast<char>(HexValue(hex[i]) * 16 + HexValue(hex[i + 1]));
  if (found.bytes.empty()) return false;
  *picture = std::move(found);
  return true;
}

std::string KeptLabel(const std::string& kept) {
  size_t i = 0;
  if (i < kept.size() && kept[i] == '{') ++i;
  if (kept.compare(i, 2, "\\*") == 0) i += 2;
  if (i < kept.size() && kept[i] == '\\') ++i;
  size_t end = i;
  while (end < kept.size() && IsLetter(kept[end])) ++end;
  const std::string word = kept.substr(i, end - i);
  if (word == "pict" || word == "shppict" || word == "nonshppict") return "Picture";
  if (word == "object" || word == "shp" || word == "shpgrp") return "Object";
  if (word.compare(0, 6, "header") == 0) return "Header";
  if (word.compare(0, 6, "footer") == 0) return "Footer";
  if (word == "trowd" || word == "intbl" || word == "pard") return "Table row";
  if (word == "field") return "Field";
  if (word == "sect") return "Section break";
  if (word == "listtext" || word == "pntext") return "List";
  return "Kept: " + word;
}

bool IsSectionBreak(const std::string& kept) {
  return kept.compare(0, 5, "\\sect") == 0 && (kept.size() == 5 || !IsLetter(kept[5]));
}

namespace {

// Where the word `word` (not a longer one it begins) stands in RTF text.
size_t FindWord(const std::string& rtf, const std::string& word) {
  for (size_t at = rtf.find(word); at != std::string::npos; at = rtf.find(word, at + 1))
    if (at + word.size() == rtf.size() || !IsLetter(rtf[at + word.size()])) return at;
  return std::string::npos;
}

// Splits text run `i` before its character `at`: the rest goes on in a run of its own.
void SplitRun(std::vector<Run>& runs, size_t i, size_t at) {
  Run rest = runs[i];
  rest.text.erase(0, at);
  runs[i].text.erase(at);
  runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(rest));
}

}  // namespace

bool StartsNewPage(const std::string& sectionBreak) {
  if (!IsSectionBreak(sectionBreak)) return false;
  return FindWord(sectionBreak, "\\sbknone") == std::string::npos &&
         FindWord(sectionBreak, "\\sbkcol") == std::string::npos;
}

int PageCount(const Document& document) {
  int pages = 1;
  bool printed = false;  // something stands on the current page
  bool paragraphStart = true;
  for (const Run& run : document.runs) {
    if (!run.kept.empty()) {
      const std::string label = KeptLabel(run.kept);
      if (IsSectionBreak(run.kept)) {
        if (StartsNewPage(run.kept) && printed) ++pages, printed = false;
      } else if (label == "Picture" || label == "Object" || label == "Table row") {
        printed = true;  // headers, footers, bookmarks ... take no room of the page
      }
      continue;
    }
    for (char c : run.text) {
      if (paragraphStart && run.para.pageBreakBefore && printed) ++pages, printed = false;
      paragraphStart = c == kParagraph;
      if (c == kPage)
        ++pages, printed = false;
      else
        printed = true;
    }
  }
  return pages;
}

namespace {

// From `from`, inside a group, to the brace that closes it (the text's size when none);
// `text` gets where the group's own characters stand, control words left out.
size_t GroupEnd(const std::string& rtf, size_t from, std::vector<size_t>* text) {
  int depth = 1;
  for (size_t i = from; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '\\' && i + 1 < rtf.size()) {
      if (IsLetter(rtf[i + 1])) {
        size_t end = i + 1;
        while (end < rtf.size() && IsLetter(rtf[end])) ++end;
        if (end < rtf.size() && rtf[end] == '-') ++end;
        while (end < rtf.size() && rtf[end] >= '0' && rtf[end] <= '9') ++end;
        i = end < rtf.size() && rtf[end] == ' ' ? end : end - 1;
      } else {
        ++i;  // a symbol or an escaped character: no digit of a result
      }
      continue;
    }
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (--depth == 0) return i;
    } else if (c != '\r' && c != '\n' && text) {
      text->push_back(i);
    }
  }
  return rtf.size();
}

struct FieldPlace {
  std::string type;                // in capitals
  size_t typeAt = 0, typeEnd = 0;  // where the type's word stands in the instruction
  size_t instructionEnd = 0;       // the brace that closes the instruction's group
};

std::vector<FieldPlace> FieldPlaces(const std::string& rtf) {
  std::vector<FieldPlace> places;
  for (size_t at = rtf.find("\\fldinst"); at != std::string::npos;
       at = rtf.find("\\fldinst", at + 1)) {
    if (at + 8 < rtf.size() && IsLetter(rtf[at + 8])) continue;
    std::vector<size_t> text;
    FieldPlace place;
    place.instructionEnd = GroupEnd(rtf, at + 8, &text);
    size_t k = 0;
    while (k < text.size() && rtf[text[k]] == ' ') ++k;
    // The type's letters, one after the other in the file.
    size_t end = k;
    while (end < text.size() && IsLetter(rtf[text[end]]) &&
           (end == k || text[end] == text[end - 1] + 1))
      ++end;
    if (end == k) continue;
    place.typeAt = text[k];
    place.typeEnd = text[end - 1] + 1;
    for (size_t i = place.typeAt; i < place.typeEnd; ++i)
      place.type += static_cast<char>(std::toupper(static_cast<unsigned char>(rtf[i])));
    places.push_back(place);
  }
  return places;
}

}  // namespace

std::vector<std::string> FieldTypes(const std::string& kept) {
  std::vector<std::string> types;
  for (const FieldPlace& place : FieldPlaces(kept)) types.push_back(place.type);
  return types;
}

std::string FieldsToPageRef(const std::string& kept, const std::string& type,
                            const std::string& bookmark, const std::string& result) {
  std::string out = kept;
  const std::vector<FieldPlace> places = FieldPlaces(kept);
  // From the last field back, so that the places before stay where they are.
  for (size_t n = places.size(); n-- > 0;) {
    const FieldPlace& place = places[n];
    if (place.type != type) continue;
    // The result as the word processor last worked it out: its digits become `result`.
    const size_t next = n + 1 < places.size() ? places[n + 1].typeAt : out.size();
    size_t resultAt = out.find("\\fldrslt", place.instructionEnd);
    if (resultAt != std::string::npos && resultAt < next) {
      std::vector<size_t> text;
      GroupEnd(out, resultAt + 8, &text);
      std::vector<size_t> digits;
      for (size_t i : text)
        if (out[i] >= '0' && out[i] <= '9') digits.push_back(i);
      for (size_t d = digits.size(); d-- > 1;) out.erase(digits[d], 1);
      if (!digits.empty())
        out.replace(digits[0], 1, result);
      else
        out.insert(resultAt + 8, " " + result);
    } else {
      out.insert(place.instructionEnd + 1, "{\\fldrslt " + result + "}");
    }
    out.replace(place.typeAt, place.typeEnd - place.typeAt, "PAGEREF " + bookmark);
  }
  return out;
}

void BookmarkAtEnd(Document& document, const std::string& name) {
  Run mark;
  mark.kept = "{\\*\\bkmkstart " + name + "}{\\*\\bkmkend " + name + "}";
  std::vector<Run>& runs = document.runs;
  size_t last = runs.size();
  while (last > 0 && runs[last - 1].text.empty() && runs[last - 1].kept.empty()) --last;
  if (last > 0 && runs[last - 1].kept.empty() && runs[last - 1].text.back() == kParagraph) {
    const size_t i = last - 1;
    const bool before = runs[i].text.size() > 1;  // text before the mark, in run i
    if (before) SplitRun(runs, i, runs[i].text.size() - 1);
    const size_t at = before ? i + 1 : i;
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(at), std::move(mark));
    return;
  }
  runs.push_back(std::move(mark));
}

}  // namespace rtf

#include "controls/RtfDocument.h"

#include <algorithm>
#include <array>
#include <cstdio>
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

enum class Destination { Text, FontTable, ColourTable, Skip };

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

// Destinations whose text is not part of the letter.
const std::set<std::string>& SkippedDestinations() {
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
                                              "pntext"};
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
    if (!m_stack.empty() || m_excess > 0)
      Log("RTF: " + std::to_string(m_stack.size() + m_excess) + " group(s) not closed at the end");
    if (!m_dropped.empty()) {
      std::string line = "RTF: left out";
      for (size_t i = 0; i < m_dropped.size(); ++i) line += (i ? ", \\" : ": \\") + m_dropped[i];
      Log(line);
    }
    Flush();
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
    m_state = m_stack.back();
    m_stack.pop_back();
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
    if (m_fontIndex >= 0) m_fonts[m_fontIndex] = name;
    m_fontName.clear();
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
    switch (c) {
      case '\\':
      case '{':
      case '}': Char(c); break;
      case '\'': Hex(); break;
      case '*':
        if (m_state.destination != Destination::Skip) {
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
    if (first && SkippedDestinations().count(word)) {
      dest = Destination::Skip;
      NoteDropped(word);
      return;
    }
    if (dest == Destination::FontTable) {
      if (word == "f" && hasValue) {
        if (!m_fontName.empty()) EndFont();
        m_fontIndex = value;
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

  void CodePage(int codePage) {
    if (codePage == 1252 || codePage == m_codePage) return;
    m_codePage = codePage;
    std::array<std::string, 256> table;
    if (codePage > 0 && CodePageTable(codePage, &table)) {
      m_bytes = table;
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
      case Destination::Skip: return;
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
    f.face = font != m_fonts.end() ? font->second : std::string();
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

  static constexpr uint32_t kAuto = 0xFFFFFFFFu;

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
  std::map<int, std::string> m_fonts;
  int m_deff = 0;
  int m_fontIndex = -1;
  std::string m_fontName;
  // Colour table entries by index; the first, empty one stands for the automatic colour.
  std::vector<uint32_t> m_colours;
  int m_red = -1, m_green = -1, m_blue = -1;
  std::string m_buffer;
  CharFormat m_bufferFormat;
  ParaFormat m_bufferPara;
  std::array<std::string, 256> m_bytes;
  int m_codePage = 1252;
  bool m_starred = false;
  bool m_formatDirty = true;
  std::vector<std::string> m_dropped;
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
  return words;
}

void WriteText(std::string& out, const std::string& text) {
  const auto& table = CodePointTable();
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
      std::snprintf(hex, sizeof hex, "\\u%d?", value);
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
  if (!runs.empty() && runs.back().format == format && runs.back().para == para)
    runs.back().text += text;
  else
    runs.push_back({text, format, para});
}

void Document::Append(const Document& other) {
  for (const Run& r : other.runs) Append(r.text, r.format, r.para);
}

std::string EscapeText(const std::string& text) {
  std::string out;
  WriteText(out, text);
  return out;
}

std::string Document::PlainText() const {
  std::string out;
  for (const Run& r : runs) out += r.text;
  return out;
}

Document Read(const std::string& rtf, const LogFunction& log) { return Reader(rtf, log).Run(); }

std::string Write(const Document& document) {
  std::vector<std::string> faces;
  std::vector<uint32_t> colours;
  auto faceIndex = [&](const std::string& face) {
    for (size_t i = 0; i < faces.size(); ++i)
      if (faces[i] == face) return static_cast<int>(i);
    faces.push_back(face);
    return static_cast<int>(faces.size() - 1);
  };
  auto colourIndex = [&](const CharFormat& f) {
    if (f.autoColour) return 0;
    for (size_t i = 0; i < colours.size(); ++i)
      if (colours[i] == f.colour) return static_cast<int>(i + 1);
    colours.push_back(f.colour);
    return static_cast<int>(colours.size());
  };
  for (const Run& r : document.runs) {
    faceIndex(r.format.face);
    colourIndex(r.format);
  }
  if (faces.empty()) faces.push_back("Arial");

  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
  for (size_t i = 0; i < faces.size(); ++i) {
    out += "{\\f" + std::to_string(i) + " ";
    std::string face;
    for (char c : faces[i])
      if (c != ';') face += c;
    WriteText(out, face);
    out += ";}";
  }
  out += "}{\\colortbl ;";
  char buffer[64];
  for (uint32_t c : colours) {
    std::snprintf(buffer, sizeof buffer, "\\red%u\\green%u\\blue%u;", (c >> 16) & 0xFF,
                  (c >> 8) & 0xFF, c & 0xFF);
    out += buffer;
  }
  out += "}\r\n\\pard\\plain";

  int font = 0, size = kDefaultHalfPoints, colour = 0;
  bool bold = false, italic = false, underline = false;
  ParaFormat para;
  for (const Run& r : document.runs) {
    const CharFormat& f = r.format;
    std::string words;
    if (r.para != para) words += ParaWords(para = r.para);
    if (faceIndex(f.face) != font) words += "\\f" + std::to_string(font = faceIndex(f.face));
    if (f.halfPoints != size) words += "\\fs" + std::to_string(size = f.halfPoints);
    if (f.bold != bold) words += (bold = f.bold) ? "\\b" : "\\b0";
    if (f.italic != italic) words += (italic = f.italic) ? "\\i" : "\\i0";
    if (f.underline != underline) words += (underline = f.underline) ? "\\ul" : "\\ulnone";
    if (colourIndex(f) != colour) words += "\\cf" + std::to_string(colour = colourIndex(f));
    out += words + " ";
    WriteText(out, r.text);
  }
  out += "}";
  return out;
}

}  // namespace rtf

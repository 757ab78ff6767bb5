/*
 * Rewrites a finished reply as the comma-separated words of a shape ask. IsReplyShape checks the
 * words and ShapeReply applies them in a fixed order, whatever order they are named in. Text
 * changes come first and UTF-16 last, because the patterns match single-byte text.
 */
#include "testing/servicesim/ReplyShape.h"

#include <regex>
#include <sstream>

namespace pv::sim {
namespace {

bool Has(const std::string& shape, const std::string& word) {
  std::istringstream words(shape);
  std::string w;
  while (std::getline(words, w, ','))
    if (w == word) return true;
  return false;
}

// The simulator writes its own UTF-16, apart from the program's decoder, so that a fault
// of that decoder is not mirrored here and hidden.
std::string Utf16Le(const std::string& utf8) {
  // The byte-order mark comes first, then put writes each unit low byte first.
  std::string out = "\xFF\xFE";
  auto put = [&out](unsigned u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    unsigned long cp = c;
    size_t n = 1;
    if (c >= 0xF0) {
      cp = c & 0x07;
      n = 4;
    } else if (c >= 0xE0) {
      cp = c & 0x0F;
      n = 3;
    } else if (c >= 0xC0) {
      cp = c & 0x1F;
      n = 2;
    }
    // Each continuation byte adds six bits: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9. The size
    // test keeps a sequence cut off at the end from being read past the string.
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    i += n;
    // Code points above 0xFFFF need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives
    // D83D and DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(static_cast<unsigned>(0xD800 + (cp >> 10)));
      put(static_cast<unsigned>(0xDC00 + (cp & 0x3FF)));
    } else {
      put(static_cast<unsigned>(cp));
    }
  }
  return out;
}

}  // namespace

bool IsReplyShape(const std::string& shape) {
  std::istringstream words(shape);
  std::string w;
  while (std::getline(words, w, ','))
    if (w != "dashes" && w != "pretty" && w != "utf16") return false;
  // An empty shape has no words and so is accepted; an unknown word, or an empty one between two
  // commas, is not.
  return true;
}

ShapedReply ShapeReply(const std::string& body, const std::string& contentType,
                       const std::string& shape) {
  ShapedReply out{body, contentType};
  if (shape.empty()) return out;
  if (Has(shape, "dashes"))
    out.body =
        std::regex_replace(out.body, std::regex(R"((\b\d{1,2})/(\d{1,2})/(\d{4})\b)"), "$1-$2-$3");
  // Only record replies: a code reply's number is read from its last characters.
  if (Has(shape, "pretty") && out.body.find("<xml>") != std::string::npos) {
    out.body =
        std::regex_replace(out.body, std::regex(R"(>([^<>\r\n]+)</)"), ">\r\n      $1\r\n    </");
    // Breaks the line between adjacent tags. An element with no value is caught too, so it ends up
    // holding white space.
    out.body = std::regex_replace(out.body, std::regex(R"(><)"), ">\r\n  <");
  }
  // The declaration is changed before the conversion, since the pattern could not match once each
  // character takes two bytes.
  if (Has(shape, "utf16")) {
    out.body = Utf16Le(
        std::regex_replace(out.body, std::regex(R"(encoding="utf-8")"), "encoding=\"utf-16\""));
    out.contentType = "text/xml; charset=utf-16";
  }
  return out;
}

}  // namespace pv::sim

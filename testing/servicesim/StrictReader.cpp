/*
 * Checks a posted form body, and the XML document carried in one of its fields, by strict rules,
 * and answers with a text naming the first problem found, or an empty string when there is none.
 * BodyError splits the raw body into fields, has FormDecode undo the percent encoding, and hands
 * the XML field's bytes to XmlError. XmlError settles the encoding, converts the bytes to UTF-8,
 * parses them with pugixml and last scans the same text for what pugixml tolerates. The order
 * matters: the parser is told its input is UTF-8, and the final scan counts on markup that has
 * already parsed. Nothing is kept between calls.
 */
#include "testing/servicesim/StrictReader.h"

#include "testing/servicesim/FormBody.h"

#include <pugixml.hpp>

#include <cctype>
#include <string>

namespace pv::sim {
namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes from 0x80 up give where char is signed.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Lower-cased so that the result can be compared with the names in ToUtf8: text/xml;
// charset="UTF-8" gives utf-8. Empty when the header names no charset, which makes XmlError skip
// that check.
std::string CharsetOf(const std::string& contentType) {
  const std::string type = Lower(contentType);
  const size_t at = type.find("charset=");
  if (at == std::string::npos) return {};
  std::string value = type.substr(at + 8);
  const size_t stop = value.find_first_of("; \t");
  if (stop != std::string::npos) value.erase(stop);
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\''))
    value = value.substr(1, value.size() - 2);
  return value;
}

// The encoding named by the XML declaration, lower case; "" without one. *bad when the
// text has a declaration that cannot be read.
std::string DeclaredEncoding(const std::string& xml, bool* bad) {
  *bad = false;
  if (xml.compare(0, 6, "<?xml ") != 0) return {};
  const size_t end = xml.find("?>");
  if (end == std::string::npos) {
    *bad = true;
    return {};
  }
  // The search stays within the declaration, so the word "encoding" later in the document is not
  // taken for it.
  const std::string decl = xml.substr(0, end);
  const size_t at = decl.find("encoding");
  if (at == std::string::npos) return {};
  size_t i = decl.find_first_not_of(" \t\r\n", at + 8);
  if (i == std::string::npos || decl[i] != '=') {
    *bad = true;
    return {};
  }
  i = decl.find_first_not_of(" \t\r\n", i + 1);
  if (i == std::string::npos || (decl[i] != '"' && decl[i] != '\'')) {
    *bad = true;
    return {};
  }
  // The value ends at the same kind of quote that opened it.
  const size_t close = decl.find(decl[i], i + 1);
  if (close == std::string::npos) {
    *bad = true;
    return {};
  }
  return Lower(decl.substr(i + 1, close - i - 1));
}

// Does not reject surrogates or values above 0x10FFFF; the caller must pass a valid code point.
// 0xE9 becomes the two bytes C3 A9.
void AppendUtf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Offset of the first byte that is not well-formed UTF-8, npos when all are.
size_t InvalidUtf8At(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = p[i];
    size_t length = 1;
    // min is the smallest code point that needs this length; a smaller value means an overlong
    // form. E2 82 AC starts as 2, then grows to 0x82 and 0x20AC, which is above 0x800 and so
    // accepted.
    unsigned long value = c, min = 0;
    if (c < 0x80) {
      ++i;
      // The lead byte ranges leave out C0 and C1, which could only start overlong forms, and F5
      // and up, which would pass 0x10FFFF.
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2, value = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3, value = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4, value = c & 0x07, min = 0x10000;
    } else {
      return i;
    }
    // A sequence cut off by the end of the text is refused here, before the loop below could read
    // past it.
    if (i + length > text.size()) return i;
    for (size_t k = 1; k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return i;
      value = (value << 6) | (p[i + k] & 0x3F);
    }
    // Catches what the lead byte alone cannot show: E0 80 80 is overlong, and ED A0 80 is the
    // surrogate 0xD800.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return i;
    i += length;
  }
  return std::string::npos;
}

// The bytes as UTF-8 in `encoding`; false (with *error) when they are not valid in it.
bool ToUtf8(const std::string& bytes, const std::string& encoding, std::string* out,
            std::string* error) {
  // Indexed by byte minus 0x80; nullptr marks a byte that windows-1252 leaves undefined. The
  // entries come out as UTF-8 only if the compiler's execution character set is UTF-8.
  static const char* const kCp1252High[32] = {
      "\u20AC", nullptr,  "\u201A", "\u0192", "\u201E", "\u2026", "\u2020", "\u2021",
      "\u02C6", "\u2030", "\u0160", "\u2039", "\u0152", nullptr,  "\u017D", nullptr,
      nullptr,  "\u2018", "\u2019", "\u201C", "\u201D", "\u2022", "\u2013", "\u2014",
      "\u02DC", "\u2122", "\u0161", "\u203A", "\u0153", nullptr,  "\u017E", "\u0178"};
  if (encoding == "utf-8" || encoding == "utf8") {
    const size_t at = InvalidUtf8At(bytes);
    if (at != std::string::npos) {
      *error = "byte " + std::to_string(at) + " is not valid UTF-8";
      return false;
    }
    *out = bytes;
    return true;
  }
  const bool ascii = encoding == "us-ascii" || encoding == "ascii";
  const bool latin1 = encoding == "iso-8859-1" || encoding == "latin1";
  const bool cp1252 = encoding == "windows-1252" || encoding == "cp1252";
  if (!ascii && !latin1 && !cp1252) {
    *error = "the encoding " + encoding + " is not supported";
    return false;
  }
  // On a later failure *out holds the part converted so far, so callers must not use it after
  // false.
  out->clear();
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      *out += static_cast<char>(c);
      continue;
    }
    // Byte 0x80 becomes the euro sign in windows-1252, U+0080 in iso-8859-1, and an error in
    // ASCII. From 0xA0 up, windows-1252 and iso-8859-1 agree and the byte value is the code point.
    const char* mapped = cp1252 && c < 0xA0 ? kCp1252High[c - 0x80] : nullptr;
    if (ascii || (cp1252 && c < 0xA0 && !mapped)) {
      *error = "byte " + std::to_string(i) + " is not valid " + encoding;
      return false;
    }
    if (mapped)
      *out += mapped;
    else
      AppendUtf8(*out, c);
  }
  return true;
}

// Why the reference at `at` ("&...;") is not one a strict parser takes ("" when it is).
std::string BadReference(const std::string& xml, size_t at) {
  // The distance limit keeps a bare "&" from being paired with a semicolon far off in the text.
  // The longest plain reference, &#x10FFFF; has its semicolon 9 bytes on.
  const size_t semi = xml.find(';', at);
  if (semi == std::string::npos || semi - at > 12)
    return "an \"&\" that starts no reference at byte " + std::to_string(at);
  const std::string name = xml.substr(at + 1, semi - at - 1);
  if (name == "lt" || name == "gt" || name == "amp" || name == "quot" || name == "apos") return {};
  if (name.size() < 2 || name[0] != '#')
    return "unknown entity &" + name + "; at byte " + std::to_string(at);
  // Only a lower-case x marks hexadecimal, as XML requires; in &#X41; the X is read as a decimal
  // digit and fails.
  const bool hex = name[1] == 'x';
  const std::string digits = name.substr(hex ? 2 : 1);
  unsigned long cp = 0;
  bool ok = !digits.empty();
  for (char d : digits) {
    const int v = hex ? HexValue(d) : (d >= '0' && d <= '9' ? d - '0' : -1);
    // A further digit after cp has passed 0x10FFFF clears ok for good, so a value that wraps
    // around cannot pass the range test. For &#x41; cp goes 4, then 65.
    if (v < 0 || cp > 0x10FFFF) ok = false;
    cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(v < 0 ? 0 : v);
  }
  ok = ok && (cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
              (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF));
  return ok ? std::string() : "a character reference &" + name + "; that names no character";
}

// What pugixml lets through and a strict parser refuses: an "&" that starts no known
// reference, a character reference to no XML character, a "<" inside an attribute value.
std::string LenientlyAccepted(const std::string& xml) {
  // kValue is separate from kTag because a ">" inside quotes does not end the tag.
  enum { kContent, kTag, kValue } state = kContent;
  char quote = 0;
  for (size_t i = 0; i < xml.size(); ++i) {
    const char c = xml[i];
    if (state == kContent) {
      // "<!" is a prefix of the comment and CDATA openers, so it must be tested after them. An "&"
      // or "<" inside these sections is not markup and is skipped.
      const char* skipTo = xml.compare(i, 4, "<!--") == 0        ? "-->"
                           : xml.compare(i, 9, "<![CDATA[") == 0 ? "]]>"
                           : xml.compare(i, 2, "<?") == 0        ? "?>"
                           : xml.compare(i, 2, "<!") == 0        ? ">"
                                                                 : nullptr;
      if (skipTo) {
        const size_t end = xml.find(skipTo, i + 2);
        if (end == std::string::npos) return "an unclosed section at byte " + std::to_string(i);
        // Continues at the terminator's first character; its remaining characters pass as plain
        // content.
        i = end;
      } else if (c == '<') {
        state = kTag;
      } else if (c == '&') {
        const std::string error = BadReference(xml, i);
        if (!error.empty()) return error;
      }
    } else if (state == kTag) {
      if (c == '"' || c == '\'') {
        quote = c;
        state = kValue;
      } else if (c == '>') {
        state = kContent;
      }
    } else if (c == quote) {
      state = kTag;
    } else if (c == '<') {
      return "a \"<\" inside an attribute value at byte " + std::to_string(i);
    } else if (c == '&') {
      const std::string error = BadReference(xml, i);
      if (!error.empty()) return error;
    }
  }
  return {};
}

}  // namespace

bool StrictReader::FormDecode(const std::string& text, std::string* value, std::string* error) {
  value->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      *value += ' ';
    } else if (c == '%') {
      // The length test comes first, so a "%" among the last two bytes is reported without reading
      // past the end.
      if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0) {
        *error = "a \"%\" without two hexadecimal digits at byte " + std::to_string(i);
        return false;
      }
      *value += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      *value += c;
    }
  }
  return true;
}

std::string StrictReader::BodyError(const std::string& body, const std::string& contentType,
                                    const std::string& xmlKey) {
  const std::string charset = CharsetOf(contentType);
  size_t start = 0;
  while (start < body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string part = body.substr(start, end - start);
    const size_t eq = part.find('=');
    std::string key, value, error;
    // Every field reached is decoded, not just the XML one, so a bad escape anywhere before the
    // first error fails the body. Without "=", eq is npos, the whole part is the key and the value
    // stays empty.
    if (!FormDecode(part.substr(0, eq), &key, &error) ||
        (eq != std::string::npos && !FormDecode(part.substr(eq + 1), &value, &error)))
      return "form: " + error;
    // The key is compared after decoding, so an escaped spelling matches too. A repeated key has
    // each of its values checked, and a body without the key passes.
    if (key == xmlKey) {
      const std::string xmlError = XmlError(value, charset);
      if (!xmlError.empty()) return xmlKey + ": " + xmlError;
    }
    start = end + 1;
  }
  return {};
}

std::string StrictReader::XmlError(const std::string& bytes, const std::string& charset) {
  bool badDeclaration = false;
  const std::string declared = DeclaredEncoding(bytes, &badDeclaration);
  if (badDeclaration) return "the XML declaration cannot be read";
  std::string text, error;
  // Byte positions in this error and the charset error count in the original bytes; those reported
  // after parsing count in the converted text, where one iso-8859-1 byte may have become two.
  if (!ToUtf8(bytes, declared.empty() ? "utf-8" : declared, &text, &error))
    return (declared.empty() ? std::string("no declaration (so UTF-8): ")
                             : "declared " + declared + ": ") +
           error;
  std::string unused;
  // The charset need not equal the declared encoding; the bytes only have to be valid in both. The
  // converted text is dropped, since the declaration decides what is parsed.
  if (!charset.empty() && !ToUtf8(bytes, charset, &unused, &error))
    return "Content-Type charset " + charset + ": " + error;
  pugi::xml_document doc;
  // The encoding is forced because text is UTF-8 by now while its declaration may still name
  // another one.
  const pugi::xml_parse_result parsed = doc.load_buffer(
      text.data(), text.size(), pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype,
      pugi::encoding_utf8);
  if (!parsed)
    return std::string("not well-formed: ") + parsed.description() + " at byte " +
           std::to_string(parsed.offset);
  if (!doc.document_element()) return "no root element";
  return LenientlyAccepted(text);
}

}  // namespace pv::sim

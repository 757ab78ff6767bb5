#pragma once
#include <cstddef>
#include <string>

namespace pv {

// Files and replies that peers share are Windows-1252; the program holds UTF-8.
// Characters that the target cannot represent become '?'.
std::string Cp1252ToUtf8(const std::string& text);
std::string Utf8ToCp1252(const std::string& text);

}  // namespace pv

namespace pv {

// XML text (UTF-8) with every character outside ASCII written as a numeric character
// reference ("&#321;"): the document's bytes are then the same in UTF-8, Windows-1252 and
// every other ASCII-based encoding, so it reads alike whatever its reader takes it to be,
// and no letter is lost in an 8-bit code page. Names and the insides of comments, CDATA
// and processing instructions must be ASCII already (the program's documents are). Bytes
// that are not valid UTF-8 are taken as Windows-1252.
std::string XmlCharRefs(const std::string& xml);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool IsValidUtf8(const std::string& text);

// The character beyond ASCII that starts at `p` (lead byte 0x80 or above), `left` bytes
// before the text ends, read by IsValidUtf8's rule: its length in bytes, with its code
// point in `cp`, or 0 when it is not a well-formed character.
inline size_t DecodeUtf8(const unsigned char* p, size_t left, unsigned long* cp) {
  const unsigned char c = p[0];
  size_t length = 0;
  unsigned long smallest = 0, value = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    smallest = 0x80;
    value = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    smallest = 0x800;
    value = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    smallest = 0x10000;
    value = c & 0x07;
  } else {
    return 0;
  }
  if (length > left) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (p[k] & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *cp = value;
  return length;
}

}  // namespace pv

#include "platform/TextCodec.h"

#include <cstdint>
#include <cstring>

namespace pv {
namespace {

// Length of the UTF-8 sequence that starts with byte c, 1 for a stray byte.
size_t Utf8SequenceLength(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page leaves a byte undefined. Every
// other byte stands for the code point of its own value.
const uint16_t kHighControls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(uint32_t code, std::string& out) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// The Windows-1252 byte of a code point; -1 when the code page has none.
int Cp1252Byte(uint32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] != 0 && kHighControls[i] == code) return 0x80 + i;
  return -1;
}

// The code point of the well-formed UTF-8 character at text[i] and its length in
// *length; false for a byte that starts no character, a sequence cut short or broken, an
// overlong form, a surrogate or a value past U+10FFFF.
bool DecodeUtf8(const std::string& text, size_t i, uint32_t* code, size_t* length) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char c = p[i];
  size_t n;
  uint32_t value;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    value = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    value = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    value = c & 0x07;
  } else {
    return false;
  }
  if (i + n > text.size()) return false;
  for (size_t k = 1; k < n; ++k) {
    if ((p[i + k] & 0xC0) != 0x80) return false;
    value = (value << 6) | (p[i + k] & 0x3F);
  }
  static const uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[n] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return false;
  *code = value;
  *length = n;
  return true;
}

}  // namespace

// Both directions by table: the texts of every upload pass through here, and a converter
// opened for each of them cost far more than the conversion.
std::string Cp1252ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
      continue;
    }
    const uint32_t code = c >= 0xA0 ? c : kHighControls[c - 0x80];
    if (code == 0)
      out.push_back('?');
    else
      AppendUtf8(code, out);
  }
  return out;
}

std::string Utf8ToCp1252(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      size_t end = i + 1;
      while (end < n && p[end] < 0x80) ++end;
      out.append(text, i, end - i);
      i = end;
      continue;
    }
    uint32_t code = 0;
    size_t length = 0;
    if (DecodeUtf8(text, i, &code, &length)) {
      i += length;
      // Tag characters mark up the text around them and are no text themselves: they go
      // without a '?', as the C library's converter drops them too.
      if (code >= 0xE0000 && code <= 0xE007F) continue;
      const int byte = Cp1252Byte(code);
      out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
      continue;
    }
    // A broken sequence becomes one '?' with its continuation bytes: a lead byte followed
    // by plain text must not swallow that text.
    out.push_back('?');
    const size_t expected = Utf8SequenceLength(p[i]);
    size_t skip = 1;
    while (skip < expected && i + skip < n && (p[i + skip] & 0xC0) == 0x80) ++skip;
    i += skip;
  }
  return out;
}

}  // namespace pv

namespace pv {

bool IsValidUtf8(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      // Replies and documents are nearly all ASCII: eight bytes are looked at at once.
      while (i + 8 <= n) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) break;
        i += 8;
      }
      continue;
    }
    unsigned long cp = 0;
    const size_t length = DecodeUtf8(p + i, n - i, &cp);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace pv

namespace pv {

std::string XmlCharRefs(const std::string& xml) {
  const std::string text = IsValidUtf8(xml) ? xml : Cp1252ToUtf8(xml);
  std::string out;
  out.reserve(text.size() + 16);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      size_t end = i + 1;
      while (end < n && p[end] < 0x80) ++end;
      out.append(text, i, end - i);
      i = end;
      continue;
    }
    const size_t length = Utf8SequenceLength(c);
    unsigned long cp = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
    out += "&#" + std::to_string(cp) + ";";
    i += length;
  }
  return out;
}

}  // namespace pv

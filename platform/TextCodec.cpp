#include "platform/TextCodec.h"

#include <cerrno>
#include <iconv.h>

namespace pv {
namespace {

// Length of the UTF-8 sequence that starts with byte c, 1 for a stray byte.
size_t Utf8SequenceLength(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

std::string Convert(const std::string& text, const char* to, const char* from, bool fromUtf8) {
  if (text.empty()) return text;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;

  std::string out;
  out.reserve(text.size() * 2);
  char buffer[1024];
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (rc != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: a character the other side cannot take, or a cut sequence.
    out.push_back('?');
    // Only the continuation bytes of a broken sequence go with it: a lead byte followed
    // by plain text must not swallow that text.
    size_t skip = 1;
    if (fromUtf8) {
      const size_t length = Utf8SequenceLength(static_cast<unsigned char>(*in));
      while (skip < length && skip < inLeft &&
             (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80)
        ++skip;
    }
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string Cp1252ToUtf8(const std::string& text) {
  return Convert(text, "UTF-8", "WINDOWS-1252", false);
}

std::string Utf8ToCp1252(const std::string& text) {
  return Convert(text, "WINDOWS-1252", "UTF-8", true);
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
      continue;
    }
    size_t length = 0;
    unsigned min = 0;
    unsigned value = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      min = 0x80;
      value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      min = 0x800;
      value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      min = 0x10000;
      value = c & 0x07;
    } else {
      return false;
    }
    if (i + length > n) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      value = (value << 6) | (p[i + k] & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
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
      out += static_cast<char>(c);
      ++i;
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

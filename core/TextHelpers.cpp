#include "core/TextHelpers.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/TextCodec.h"

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

}  // namespace

std::string CleanString(std::string text, int mode) {
  if (mode == 0) {
    // One pass: * ? < > and " go, & reads "and", an apostrophe becomes a blank. Most
    // texts hold none of them and are given back as they came.
    if (!NeedsSqlCleaning(text)) return text;
    std::string out;
    out.reserve(text.size() + 8);
    for (char ch : text) {
      switch (ch) {
        case '*':
        case '?':
        case '<':
        case '>':
        case '"': break;
        case '&': out += "and"; break;
        case '\'': out += ' '; break;
        default: out += ch;
      }
    }
    return out;
  }
  // The service reads form values in the Windows code page, as the program always sent them.
  return PercentEncodeBytes(pv::Utf8ToCp1252(text));
}

bool NeedsSqlCleaning(std::string_view text) {
  // Every value a search writes or a pass validates is asked: one look a character at a
  // table, where a search for any of the seven scans the text once for each.
  static const auto kCleaned = [] {
    std::array<bool, 256> cleaned{};
    for (unsigned char c : std::string_view("*?<>\"&'")) cleaned[c] = true;
    return cleaned;
  }();
  for (char ch : text)
    if (kCleaned[static_cast<unsigned char>(ch)]) return true;
  return false;
}

std::string PercentEncodeBytes(const std::string& bytes) {
  static const char hex[] = "0123456789ABCDEF";
  // Every upload's document passes through here: written into a buffer of the largest
  // size, then cut to what was written.
  std::string out(bytes.size() * 3, '\0');
  char* o = &out[0];
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      *o++ = ch;
    } else {
      *o++ = '%';
      *o++ = hex[c >> 4];
      *o++ = hex[c & 0x0F];
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

namespace {

// Each byte as a form value: itself or its three-character percent form, with its length.
struct FormBytes {
  char code[256][4];
  unsigned char length[256];
  FormBytes() {
    static const char hex[] = "0123456789ABCDEF";
    for (int c = 0; c < 256; ++c) {
      const bool plain = IsUnreserved(static_cast<unsigned char>(c));
      code[c][0] = plain ? static_cast<char>(c) : '%';
      code[c][1] = hex[c >> 4];
      code[c][2] = hex[c & 0x0F];
      code[c][3] = '\0';
      length[c] = plain ? 1 : 3;
    }
  }
};

}  // namespace

std::string XmlFormValue(const std::string& xml) {
  // Bytes that are not UTF-8 are taken as Windows-1252 first: the rare way, composed.
  const auto composed = [&xml] { return PercentEncodeBytes(pv::XmlCharRefs(xml)); };
  static const FormBytes kForm;
  const auto* p = reinterpret_cast<const unsigned char*>(xml.data());
  const size_t n = xml.size();
  // Room for every byte percent-encoded, and for the last one's four-byte copy.
  std::string out(n * 3 + 16, '\0');
  char* o = &out[0];
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      std::memcpy(o, kForm.code[c], 4);
      o += kForm.length[c];
      ++i;
      continue;
    }
    // A character beyond ASCII, checked as pv::IsValidUtf8 checks it.
    unsigned long cp = 0;
    const size_t length = pv::DecodeUtf8(p + i, n - i, &cp);
    if (length == 0) return composed();
    i += length;
    // "&#<code point>;" with '&', '#' and ';' percent-encoded: at most 16 bytes.
    const size_t at = static_cast<size_t>(o - out.data());
    const size_t need = at + 16 + (n - i) * 3 + 16;
    if (need > out.size()) out.resize(need + n / 8);
    o = &out[at];
    char digits[24];
    const int count = std::snprintf(digits, sizeof digits, "%lu", cp);
    std::memcpy(o, "%26%23", 6);
    o += 6;
    std::memcpy(o, digits, static_cast<size_t>(count));
    o += count;
    std::memcpy(o, "%3B", 3);
    o += 3;
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

std::string QuoteSql(const std::string& value) { return "'" + CleanString(value, 0) + "'"; }

bool ParseStrictInteger(const std::string& text, long long* value) {
  if (text.empty() || text.size() > 19) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(std::isdigit(static_cast<unsigned char>(text[i])) ||
          (i == 0 && text[i] == '-' && text.size() > 1)))
      return false;
  errno = 0;
  *value = std::strtoll(text.c_str(), nullptr, 10);
  return errno == 0;
}

std::string CutToCharacters(const std::string& text, size_t width, bool* cut) {
  const size_t length = Utf8CharsLength(text, width);
  if (cut) *cut = length < text.size();
  return length < text.size() ? text.substr(0, length) : text;
}

size_t Utf8CharsLength(std::string_view text, size_t width) {
  // No more characters than bytes: a text of `width` bytes or fewer is kept whole.
  if (text.size() <= width) return text.size();
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == width) return i;
    ++chars;
  }
  return text.size();
}

std::string CutToBytes(const std::string& text, size_t bytes, bool* cut) {
  if (text.size() <= bytes) {
    if (cut) *cut = false;
    return text;
  }
  if (cut) *cut = true;
  return text.substr(0, Utf8FitLength(text, bytes));
}

size_t Utf8FitLength(std::string_view text, size_t bytes) {
  if (text.size() <= bytes) return text.size();
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

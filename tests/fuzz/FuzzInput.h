// Helpers of the fuzz targets: splitting one input into the parts a call takes, and a
// check that stops the run with a message (a fuzzer counts the abort as a finding).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#define FUZZ_CHECK(cond, what)                                                          \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", __FILE__, __LINE__, #cond, \
                   fuzz::Printable(what).c_str());                                      \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)

namespace fuzz {

// A text for the failure message, with control bytes and NULs shown as \xNN.
inline std::string Printable(const std::string& text) {
  std::string out;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

// The input cut at NUL bytes into at most `count` parts; the last part takes the rest
// (NULs included). Missing parts are empty. Seeds stay readable: "section\0key\0text".
inline std::vector<std::string> SplitParts(const uint8_t* data, size_t size, size_t count) {
  std::vector<std::string> parts(count);
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t pos = 0;
  for (size_t i = 0; i < count && pos <= text.size(); ++i) {
    size_t nul = i + 1 == count ? std::string::npos : text.find('\0', pos);
    if (nul == std::string::npos) {
      parts[i] = text.substr(pos);
      break;
    }
    parts[i] = text.substr(pos, nul - pos);
    pos = nul + 1;
  }
  return parts;
}

// What a settings read cut to a buffer of `bufferSize` gives for `text`: bufferSize - 1
// bytes, fewer when the text is UTF-8 and a character would not fit whole.
inline std::string CutToBuffer(const std::string& text, size_t bufferSize) {
  if (bufferSize == 0) return std::string();
  if (text.size() < bufferSize) return text;
  bool utf8 = true;
  for (size_t i = 0; i < text.size() && utf8;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = c < 0x80                ? 1
                     : c >= 0xC0 && c < 0xE0 ? 2
                     : c >= 0xE0 && c < 0xF0 ? 3
                     : c >= 0xF0 && c < 0xF8 ? 4
                                             : 0;
    utf8 = n > 0 && i + n <= text.size();
    for (size_t k = 1; utf8 && k < n; ++k) utf8 = (text[i + k] & 0xC0) == 0x80;
    i += n;
  }
  size_t end = bufferSize - 1;
  while (utf8 && end > 0 && (text[end] & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The input cut at every NUL byte.
inline std::vector<std::string> SplitAll(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      parts.emplace_back();
    else
      parts.back().push_back(static_cast<char>(data[i]));
  }
  return parts;
}

// A small number taken from the front of `text` (its first byte), removed from it.
inline unsigned TakeByte(std::string& text) {
  if (text.empty()) return 0;
  const unsigned value = static_cast<unsigned char>(text[0]);
  text.erase(0, 1);
  return value;
}

inline bool AsciiSameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF); each code point is passed to `each` when given.
template <typename Each>
bool ForEachCodePoint(const std::string& text, Each each) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    uint32_t cp;
    size_t n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      cp = c & 0x1F;
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      cp = c & 0x0F;
      n = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      cp = c & 0x07;
      n = 4;
    } else {
      return false;
    }
    if (i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    each(cp);
    i += n;
  }
  return true;
}

inline bool IsValidUtf8(const std::string& text) {
  return ForEachCodePoint(text, [](uint32_t) {});
}

// A private folder for targets that must go through files, removed at exit.
inline const std::string& ScratchFolder() {
  // Kept alive past the static destructors, for the handler that removes it.
  static const std::string* folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "pvfuzzXXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchFolder(), ec);
    });
    return new std::string(pattern);
  }();
  return *folder;
}

}  // namespace fuzz

/*
 * Turns bytes of uncertain encoding into UTF-8 text, and UTF-8 back into UTF-16 or Windows-1252.
 * DecodeXmlBytes goes from the strongest evidence to the weakest: a byte order mark, a zero byte
 * beside the first "<", the Content-Type charset, then the XML declaration. What it settles on,
 * and whether it had to fall back or failed, travels in DecodedText, from which FallBackNote words
 * a message. Nothing is kept between calls.
 */
#include "platform/TextDecoder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iconv.h>

#include "platform/TextCodec.h"

namespace pv {
namespace {

const char kUtf8Mark[] = "\xEF\xBB\xBF";

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The value of the pseudo-attribute `encoding` in an XML declaration at the start of
// `text` (ASCII-compatible), lower case; "" without one.
std::string DeclaredEncoding(const std::string& text) {
  // The declaration counts only from the very first byte; a blank line before it gives "".
  if (text.compare(0, 5, "<?xml") != 0) return std::string();
  const size_t end = text.find("?>");
  if (end == std::string::npos) return std::string();
  const std::string decl = Lower(text.substr(0, end));
  const size_t at = decl.find("encoding");
  if (at == std::string::npos) return std::string();
  const size_t eq = decl.find_first_not_of(" \t\r\n", at + 8);
  if (eq == std::string::npos || decl[eq] != '=') return std::string();
  const size_t open = decl.find_first_not_of(" \t\r\n", eq + 1);
  // The value ends at the same kind of quote that opened it, so encoding='ISO-8859-1' gives
  // iso-8859-1.
  if (open == std::string::npos || (decl[open] != '"' && decl[open] != '\'')) return std::string();
  const size_t close = decl.find(decl[open], open + 1);
  if (close == std::string::npos) return std::string();
  return decl.substr(open + 1, close - open - 1);
}

// The charset parameter of a Content-Type value, lower case, quotes removed.
std::string CharsetOf(const std::string& contentType) {
  // Parameters after the charset are cut off before the quotes go: text/xml; charset="UTF-8"; x=1
  // gives utf-8.
  const std::string type = Lower(contentType);
  const size_t at = type.find("charset=");
  if (at == std::string::npos) return std::string();
  std::string value = type.substr(at + 8);
  const size_t stop = value.find_first_of("; \t");
  if (stop != std::string::npos) value.erase(stop);
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\''))
    value = value.substr(1, value.size() - 2);
  return value;
}

// These name tests compare exactly, so they rely on CharsetOf and DeclaredEncoding having lowered
// the name.
bool IsUtf8Name(const std::string& e) { return e == "utf-8" || e == "utf8"; }
bool IsUtf16Name(const std::string& e) {
  return e == "utf-16" || e == "utf16" || e == "ucs-2" || e == "unicode" || e == "utf-16le" ||
         e == "utf-16be";
}
// Latin-1 names are read as Windows-1252, which differs from ISO-8859-1 only in 0x80 to 0x9F:
// there byte 0x93 becomes a curly quote instead of a control character.
bool IsCp1252Name(const std::string& e) {
  return e == "windows-1252" || e == "cp1252" || e == "iso-8859-1" || e == "iso8859-1" ||
         e == "latin1" || e == "latin-1" || e == "l1" || e == "us-ascii" || e == "ascii" ||
         e == "iso-8859-15";
}

// Any other encoding iconv knows; false when it does not know it or the bytes are not
// valid in it.
bool ConvertWithIconv(const std::string& bytes, const std::string& from, std::string* out) {
  iconv_t cd = iconv_open("UTF-8", from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->clear();
  char buffer[1024];
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  bool ok = true;
  // iconv moves `in` and `inLeft` forward itself. E2BIG only means that the buffer is full, so the
  // loop saves it and goes on; any other error is an invalid or cut-off sequence and ends the
  // conversion.
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out->append(buffer, static_cast<size_t>(outPtr - buffer));
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  // Some of iconv's four-byte encodings pass on numbers beyond Unicode's last character,
  // written as UTF-8 forms that no reader takes: such bytes are not text.
  return ok && IsValidUtf8(*out);
}

DecodedText FromUtf16(const std::string& bytes, size_t start, bool bigEndian) {
  DecodedText d;
  d.encoding = bigEndian ? "UTF-16BE" : "UTF-16LE";
  // Utf16ToUtf8 leaves what it converted before the fault in the text, so a failure empties it.
  if (!Utf16ToUtf8(bytes.substr(start), bigEndian, &d.text)) {
    d.text.clear();
    d.error = "UTF-16 text cut inside a character";
  }
  return d;
}

}  // namespace

// All or nothing: one invalid byte makes the whole text Windows-1252, so the bytes C3 A9 E9 become
// "Ã©é", where Utf8WithCp1252FallBack gives "éé".
std::string Utf8OrCp1252(const std::string& bytes) {
  return IsValidUtf8(bytes) ? bytes : Cp1252ToUtf8(bytes);
}

std::string Utf8OrCp1252Bytes(const std::string& text, bool utf8) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii || utf8 || !IsValidUtf8(text)) return text;
  const std::string bytes = Utf8ToCp1252(text);
  // Only a lossless conversion is used. "Ł" would turn into '?', which does not read back as "Ł",
  // so such a text stays UTF-8.
  return Cp1252ToUtf8(bytes) == text ? bytes : text;
}

std::string Utf8WithCp1252FallBack(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + 16);
  // Run of bytes that belong to no valid character, held until the next valid one or the end.
  std::string stray;
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // The lead byte only suggests a length, 0 for a continuation byte; IsValidUtf8 then decides on
    // exactly those bytes.
    size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (length > 0 && i + length <= bytes.size() &&
        (length == 1 || IsValidUtf8(bytes.substr(i, length)))) {
      if (!stray.empty()) {
        out += Cp1252ToUtf8(stray);
        stray.clear();
      }
      out.append(bytes, i, length);
      i += length;
    } else {
      stray += bytes[i];
      // One byte at a time, so that a valid character right after a stray lead byte is still
      // found: E9 C3 A9 gives "éé".
      ++i;
    }
  }
  if (!stray.empty()) out += Cp1252ToUtf8(stray);
  return out;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  // A surrogate or a value past Unicode's end becomes the replacement character, which keeps the
  // output well-formed.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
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

bool HasUtf16Mark(const std::string& bytes, bool* bigEndian) {
  if (bytes.size() < 2) return false;
  const bool le = bytes[0] == '\xFF' && bytes[1] == '\xFE';
  const bool be = bytes[0] == '\xFE' && bytes[1] == '\xFF';
  // Below two bytes *bigEndian is left as it was; otherwise it is written even when there is no
  // mark.
  if (bigEndian) *bigEndian = be;
  return le || be;
}

bool Utf16ToUtf8(const std::string& bytes, bool bigEndian, std::string* out) {
  out->clear();
  if (bytes.size() % 2 != 0) return false;
  auto unit = [&](size_t i) {
    const unsigned a = static_cast<unsigned char>(bytes[i]);
    const unsigned b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8) | b : (b << 8) | a;
  };
  for (size_t i = 0; i < bytes.size(); i += 2) {
    unsigned long cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 3 >= bytes.size()) return false;
      const unsigned long low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      // Skips the low half; the loop's own step skips the high one.
      i += 2;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return false;
    }
    AppendUtf8(*out, static_cast<std::uint32_t>(cp));
  }
  return true;
}

std::string Utf8ToUtf16(const std::string& text, bool bigEndian) {
  std::string out;
  auto put = [&](unsigned u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  // The loop below reads continuation bytes without checking them, so it must have well-formed
  // UTF-8. No byte order mark is written.
  const std::string valid = IsValidUtf8(text) ? text : Cp1252ToUtf8(text);
  for (size_t i = 0; i < valid.size();) {
    const unsigned char c = static_cast<unsigned char>(valid[i]);
    unsigned long cp = c;
    size_t length = 1;
    if (c >= 0xF0) {
      cp = c & 0x07;
      length = 4;
    } else if (c >= 0xE0) {
      cp = c & 0x0F;
      length = 3;
    } else if (c >= 0xC0) {
      cp = c & 0x1F;
      length = 2;
    }
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (valid[i + k] & 0x3F);
    i += length;
    if (cp >= 0x10000) {
      // The reverse of the pairing in Utf16ToUtf8: 0x1F600 leaves 0xF600, whose upper bits 0x3D
      // give D83D and lower bits 0x200 give DE00.
      cp -= 0x10000;
      put(static_cast<unsigned>(0xD800 + (cp >> 10)));
      put(static_cast<unsigned>(0xDC00 + (cp & 0x3FF)));
    } else {
      put(static_cast<unsigned>(cp));
    }
  }
  return out;
}

// A mark in the bytes outranks both contentType and the declaration. On failure the text is empty
// and `error` says why.
DecodedText DecodeXmlBytes(const std::string& bytes, const std::string& contentType) {
  if (bytes.compare(0, 3, kUtf8Mark) == 0) {
    DecodedText d;
    d.declared = "utf-8";
    d.text = bytes.substr(3);
    d.encoding = "UTF-8";
    if (!IsValidUtf8(d.text)) {
      d.text = Utf8WithCp1252FallBack(d.text);
      d.fellBack = true;
    }
    return d;
  }
  bool bigEndian = false;
  if (HasUtf16Mark(bytes, &bigEndian)) return FromUtf16(bytes, 2, bigEndian);
  // UTF-16 without a mark: the first "<" has a zero byte beside it.
  if (bytes.compare(0, 2, std::string("<\0", 2)) == 0) return FromUtf16(bytes, 0, false);
  // The length is spelled out because a plain literal would end at its zero byte.
  if (bytes.compare(0, 2, std::string("\0<", 2)) == 0) return FromUtf16(bytes, 0, true);

  std::string encoding = CharsetOf(contentType);
  // The declaration is consulted only when the Content-Type names no charset.
  if (encoding.empty()) encoding = DeclaredEncoding(bytes);
  DecodedText d;
  d.declared = encoding;
  if (encoding.empty() || IsUtf8Name(encoding)) {
    d.encoding = "UTF-8";
    d.fellBack = !IsValidUtf8(bytes);
    d.text = d.fellBack ? Utf8WithCp1252FallBack(bytes) : bytes;
    return d;
  }
  if (IsCp1252Name(encoding)) {
    // This cannot fail: the five bytes that the code page leaves undefined become '?'.
    d.text = Cp1252ToUtf8(bytes);
    d.encoding = "Windows-1252";
    return d;
  }
  if (IsUtf16Name(encoding)) {
    // Declared UTF-16 but written in an ASCII-compatible form: the declaration lies.
    d.encoding = "UTF-8";
    d.fellBack = !IsValidUtf8(bytes);
    d.text = d.fellBack ? Utf8WithCp1252FallBack(bytes) : bytes;
    return d;
  }
  if (ConvertWithIconv(bytes, encoding, &d.text)) {
    d.encoding = encoding;
    return d;
  }
  // ConvertWithIconv may have left part of the text behind. The error covers both an unknown name
  // and bytes invalid in a known encoding.
  d.text.clear();
  d.error = "unsupported encoding " + encoding;
  return d;
}

std::string FallBackNote(const DecodedText& decoded, const std::string& source) {
  if (!decoded.fellBack) return std::string();
  if (decoded.declared.empty())
    return source + " is not valid UTF-8: its invalid bytes read as Windows-1252";
  return source + " is declared " + decoded.declared + " but is not valid " + decoded.declared +
         ": its invalid bytes read as Windows-1252";
}

// Only a mark triggers a conversion; bytes without one are returned unchanged, whatever they hold.
std::string TextFileToCp1252(const std::string& bytes) {
  bool bigEndian = false;
  std::string utf8;
  if (bytes.compare(0, 3, kUtf8Mark) == 0) {
    utf8 = bytes.substr(3);
    if (!IsValidUtf8(utf8)) return utf8;  // a mark before Windows-1252 bytes
  } else if (HasUtf16Mark(bytes, &bigEndian)) {
    std::string body = bytes.substr(2);
    // Utf16ToUtf8 refuses an odd length, so a lone last byte is dropped and the rest still
    // converts. An unpaired surrogate gives "".
    if (body.size() % 2 != 0) body.pop_back();
    if (!Utf16ToUtf8(body, bigEndian, &utf8)) return std::string();
  } else {
    return bytes;
  }
  return Utf8ToCp1252(utf8);
}

}  // namespace pv

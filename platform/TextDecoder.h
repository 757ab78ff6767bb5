// Reading text that comes from outside (service replies, helper programs' XML files, INI
// and code files of other programs) into the program's UTF-8, whatever encoding its
// writer chose: one decoder, so that every reader takes the same shapes.
#pragma once

#include <cstdint>
#include <string>

namespace pv {

struct DecodedText {
  std::string text;      // UTF-8; empty when not decoded
  std::string encoding;  // what the bytes were read as: "UTF-8", "UTF-16LE", "UTF-16BE", ...
  // The bytes were declared (or taken) as UTF-8 but are not all valid in it: the valid
  // sequences were read as UTF-8, each invalid byte as Windows-1252 (the caller logs it).
  bool fellBack = false;
  std::string declared;
  std::string error;  // why the bytes could not be decoded; empty when they were
  bool ok() const { return error.empty(); }
};

// XML bytes: the byte-order mark decides (UTF-8, UTF-16 LE/BE; UTF-16 without a mark is
// known by the zero byte beside its first "<"), then the charset of `contentType` (a
// reply's Content-Type header), then the XML declaration's encoding, else UTF-8.
// Windows-1252, Latin-1 and ASCII are read as Windows-1252, their superset; other names go
// to iconv. In text that should be UTF-8 but is not valid UTF-8, only the invalid bytes are
// read as Windows-1252, with `fellBack` set. A mark never stays in the text.
DecodedText DecodeXmlBytes(const std::string& bytes, const std::string& contentType = "");

// The log line of a decoding that fell back to Windows-1252 ("" when it did not), naming
// the file or reply.
std::string FallBackNote(const DecodedText& decoded, const std::string& source);

// Bytes that are Windows-1252 unless a byte-order mark says otherwise (the code and
// mapping files written by hand, in Notepad as often as not): returns Windows-1252 bytes
// without the mark. Characters Windows-1252 lacks become '?'.
std::string TextFileToCp1252(const std::string& bytes);

// Text that should be UTF-8: every valid UTF-8 sequence is read as UTF-8 and only the
// bytes that are not (a writer's Windows-1252 letters among UTF-8 ones) as Windows-1252,
// so that one stray byte does not garble the rest of the text. The result is valid UTF-8.
std::string Utf8WithCp1252FallBack(const std::string& bytes);

// A short text of a file that older programs write in Windows-1252 and newer ones may hold
// in UTF-8 (a settings value, a spreadsheet's text): UTF-8 when its bytes are valid UTF-8,
// else Windows-1252 (only its five unused bytes become '?'). Never empty for bytes that
// are not.
std::string Utf8OrCp1252(const std::string& bytes);

// The bytes such a file keeps for a text (UTF-8): the text as it is when it is ASCII or
// the file's texts are UTF-8 (`utf8`); else in Windows-1252, which the older programs
// read, unless a character is not in it: then UTF-8, so that none is lost.
std::string Utf8OrCp1252Bytes(const std::string& text, bool utf8);

// One code point in UTF-8; surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, std::uint32_t cp);

// A UTF-16 byte-order mark at the start; *bigEndian tells which.
bool HasUtf16Mark(const std::string& bytes, bool* bigEndian = nullptr);
// UTF-16 code units (no mark) to UTF-8 and back; false when cut inside a character or
// holding a lone surrogate.
bool Utf16ToUtf8(const std::string& bytes, bool bigEndian, std::string* out);
std::string Utf8ToUtf16(const std::string& text, bool bigEndian);

}  // namespace pv

#pragma once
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

}  // namespace pv

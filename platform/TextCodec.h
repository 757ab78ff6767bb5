#pragma once
#include <string>

namespace pv {

// Files and replies that peers share are Windows-1252; the program holds UTF-8.
// Characters that the target cannot represent become '?'.
std::string Cp1252ToUtf8(const std::string& text);
std::string Utf8ToCp1252(const std::string& text);

}  // namespace pv

namespace pv {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool IsValidUtf8(const std::string& text);

}  // namespace pv

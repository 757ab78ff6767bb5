#pragma once

#include <string>
#include <string_view>

// Prepares outside text for the two places where it is built into other text.
// Mode 0: a value that will stand between quotes in an SQL statement: "*", "?", "<", ">"
// and double quotes are removed, "&" becomes "and" and the apostrophe a blank.
// Any other mode (callers pass 1): a value of a form-encoded request body: its
// Windows-1252 bytes are percent-encoded except A-Z a-z 0-9 "-" "_" "." "~", so that any
// "%", "&", "+", "=" or blank in the value reaches the service as it was typed.
std::string CleanString(std::string text, int mode);
// True when mode 0 of CleanString would change the text.
bool NeedsSqlCleaning(std::string_view text);

// Bytes as a form value, each byte but A-Z a-z 0-9 "-" "_" "." "~" percent-encoded, with no
// character conversion: the value reaches the service byte for byte.
std::string PercentEncodeBytes(const std::string& bytes);

// An XML document (UTF-8) as a form value: every character outside ASCII as a numeric
// character reference (pv::XmlCharRefs), then as CleanString's mode 1 makes it, which for
// that ASCII text is the percent encoding of its bytes. Written in one pass, since every
// upload's document goes this way.
std::string XmlFormValue(const std::string& xml);

// `value` cleaned for SQL (mode 0) and put between apostrophes: the one form in which
// outside text enters a statement built as text.
std::string QuoteSql(const std::string& value);

// A whole decimal integer and nothing else (no blanks, no sign but a leading "-"): values
// from the service go into statements only when they read this way.
bool ParseStrictInteger(const std::string& text, long long* value);

// The first `width` characters of a UTF-8 text; *cut (when given) tells whether any were
// left off.
std::string CutToCharacters(const std::string& text, size_t width, bool* cut = nullptr);
// The length in bytes of that start.
size_t Utf8CharsLength(std::string_view text, size_t width);

// The longest start of a UTF-8 text that fits `bytes` bytes without splitting a
// character; *cut (when given) tells whether any were left off.
std::string CutToBytes(const std::string& text, size_t bytes, bool* cut = nullptr);
// The length of that start.
size_t Utf8FitLength(std::string_view text, size_t bytes);

// Small text helpers shared by the call-list rules. Lengths count characters
// (UTF-8 code points), as the table columns do.
#pragma once

#include <cstddef>
#include <string>

namespace calllist {

std::size_t CharCount(const std::string& text);
// The first n characters of text, whole characters only.
std::string LeftChars(const std::string& text, std::size_t n);
// Case-sensitive test of the first characters.
bool BeginsWith(const std::string& text, const std::string& prefix);
// The decimal value of the leading digits; 0 when the text does not begin with a digit.
int LeadingNumber(const std::string& text);
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);

}  // namespace calllist

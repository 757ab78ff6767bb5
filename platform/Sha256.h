#pragma once
#include <string>

namespace pv {

// The SHA-256 digest of a file's bytes as 64 lower-case hexadecimal digits; empty when
// the file cannot be read.
std::string Sha256OfFile(const std::string& path);
// The same for bytes held in memory.
std::string Sha256OfText(const std::string& data);

}  // namespace pv

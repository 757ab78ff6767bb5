#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pv::sim {

// A form-encoded body kept in its order (record fields depend on the order of keys).
// Decoding is lenient as the program's bodies need: only "&" and "+" are escaped in
// the values it sends, so a "%" not followed by two hex digits stays as it is.
class FormBody {
 public:
  FormBody() = default;
  explicit FormBody(const std::string& body);

  const std::vector<std::pair<std::string, std::string>>& Pairs() const { return pairs_; }
  // First value of the key (exact case), or the fallback.
  std::string Get(const std::string& key, const std::string& fallback = {}) const;
  bool Has(const std::string& key) const;

  static std::string Decode(const std::string& text);
  static std::string Encode(const std::string& text);

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

// The value of one hexadecimal digit of a percent escape, or -1.
int HexValue(char c);

}  // namespace pv::sim

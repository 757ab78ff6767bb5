/*
 * Splits a form-encoded body into name and value pairs and looks them up, with the percent coding
 * both ways. The constructor cuts at the separators first and decodes each piece afterwards, so an
 * escaped & or = inside a value does not split it.
 */
#include "testing/servicesim/FormBody.h"

#include <cctype>

namespace pv::sim {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

FormBody::FormBody(const std::string& body) {
  size_t start = 0;
  // An empty body passes once with an empty part and adds no pair; doubled or trailing & signs add
  // none either.
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    std::string part = body.substr(start, end - start);
    if (!part.empty()) {
      // Only the first = divides: a=b=c is the name a with the value b=c. A part without one is a
      // name with an empty value.
      size_t eq = part.find('=');
      if (eq == std::string::npos)
        pairs_.emplace_back(Decode(part), std::string());
      else
        pairs_.emplace_back(Decode(part.substr(0, eq)), Decode(part.substr(eq + 1)));
    }
    start = end + 1;
  }
}

std::string FormBody::Get(const std::string& key, const std::string& fallback) const {
  for (const auto& p : pairs_)
    if (p.first == key) return p.second;
  return fallback;
}

bool FormBody::Has(const std::string& key) const {
  for (const auto& p : pairs_)
    if (p.first == key) return true;
  return false;
}

std::string FormBody::Decode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string FormBody::Encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes from 0x80 up give a table index of 0 to 15. A space becomes %20, not a
  // plus sign, and Decode reads both.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace pv::sim

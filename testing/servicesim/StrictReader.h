// What a real service makes of a request body before any method sees it: the form decoded
// as every web server decodes application/x-www-form-urlencoded, and an XML value read by a
// strict XML parser in the encoding the document declares (UTF-8 when it declares none).
// The simulator's own lenient FormBody must not hide a body that a service cannot read.
#pragma once

#include <string>

namespace pv::sim {

class StrictReader {
 public:
  // The form value decoded: "%" and two hexadecimal digits a byte, "+" a blank. False
  // (with *error) when a "%" is not followed by two hexadecimal digits.
  static bool FormDecode(const std::string& text, std::string* value, std::string* error);

  // Why a whole form body cannot be read ("" when it can): each key and value decoded
  // strictly, and the value of `xmlKey` (when present) a well-formed XML document whose
  // bytes are valid in its declared encoding and in the charset of `contentType`, when
  // that names one.
  static std::string BodyError(const std::string& body, const std::string& contentType,
                               const std::string& xmlKey = "xmlMsg");

  // Why XML bytes are not a well-formed document in their encoding ("" when they are).
  static std::string XmlError(const std::string& bytes, const std::string& charset = "");
};

}  // namespace pv::sim

// CleanString is the one way outside text enters SQL text and form bodies.
#include "core/TextHelpers.h"
#include "platform/TextCodec.h"
#include "tests/fuzz/FuzzInput.h"

#include <cctype>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const std::string sql = CleanString(text, 0);
  FUZZ_CHECK(sql.find_first_of("*?<>\"'") == std::string::npos, sql);
  const std::string quoted = QuoteSql(text);
  FUZZ_CHECK(quoted.size() >= 2 && quoted.front() == '\'' && quoted.back() == '\'', quoted);
  FUZZ_CHECK(quoted.find('\'', 1) == quoted.size() - 1, "an apostrophe inside " + quoted);

  const std::string form = CleanString(text, 1);
  for (size_t i = 0; i < form.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(form[i]);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) continue;
    FUZZ_CHECK(c == '%' && i + 2 < form.size() &&
                   std::isxdigit(static_cast<unsigned char>(form[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(form[i + 2])),
               "stray byte in the form value " + form);
    i += 2;
  }
  // An upload's document goes as a form value in one pass; it must be the two steps' bytes.
  const std::string composed = CleanString(pv::XmlCharRefs(text), 1);
  FUZZ_CHECK(XmlFormValue(text) == composed, "the one pass differs from " + composed);
  return 0;
}

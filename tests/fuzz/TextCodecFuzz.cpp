// The edge between Windows-1252 files and replies and the program's UTF-8.
#include "platform/TextCodec.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// Bytes that Windows-1252 leaves undefined.
bool Undefined(unsigned char c) {
  return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// The plain ASCII of a text apart from '?', which both directions use for what they
// cannot convert.
std::string AsciiOf(const std::string& text) {
  std::string out;
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x80 && c != '?') out.push_back(c);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const std::string utf8 = pv::Cp1252ToUtf8(text);
  FUZZ_CHECK(fuzz::IsValidUtf8(utf8), "Windows-1252 did not become valid UTF-8");
  std::string expected = text;
  for (char& c : expected)
    if (Undefined(static_cast<unsigned char>(c))) c = '?';
  FUZZ_CHECK(pv::Utf8ToCp1252(utf8) == expected, "Windows-1252 does not survive the round trip");

  // Whatever the program holds, its plain ASCII reaches the file or the service.
  const std::string cp = pv::Utf8ToCp1252(text);
  FUZZ_CHECK(AsciiOf(cp) == AsciiOf(text), "ASCII lost in the conversion to Windows-1252");
  return 0;
}

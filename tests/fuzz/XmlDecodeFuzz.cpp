// Replies and helper files in any encoding their writers chose: whatever the bytes, the
// decoder gives valid UTF-8 or a reason, and UTF-16 goes there and back unchanged.
#include "platform/TextDecoder.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // content type \0 bytes
  const std::vector<std::string> parts = fuzz::SplitParts(data, size, 2);
  const pv::DecodedText decoded = pv::DecodeXmlBytes(parts[1], parts[0]);
  if (decoded.ok()) {
    FUZZ_CHECK(fuzz::IsValidUtf8(decoded.text), "decoded text is not UTF-8");
  } else {
    FUZZ_CHECK(decoded.text.empty() && !decoded.error.empty(), "a refusal without its reason");
  }
  if (decoded.ok() && fuzz::IsValidUtf8(parts[1])) {
    std::string back;
    FUZZ_CHECK(pv::Utf16ToUtf8(pv::Utf8ToUtf16(parts[1], true), true, &back) && back == parts[1],
               "UTF-16 round trip");
  }
  (void)pv::TextFileToCp1252(parts[1]);
  return 0;
}

// The RTF reader of the formatting box: any input is read without a fault, and what it
// read survives the writer and a second reading unchanged.
#include "controls/RtfDocument.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const rtf::Document doc = rtf::Read(text, [](const std::string&) {});
  FUZZ_CHECK(fuzz::IsValidUtf8(doc.PlainText()), "the text read is not valid UTF-8");
  const std::string written = rtf::Write(doc);
  const rtf::Document again = rtf::Read(written, [](const std::string&) {});
  FUZZ_CHECK(again == doc, "the document changed through the writer");
  return 0;
}

// The report reader's text side: any bytes decode to valid UTF-8, and the records parsed
// from them survive being written out as quoted CSV and parsed again.
#include "mis/SpreadSheet.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

const char* const kSeparators[] = {",", "\t", ";", "|", "::", "ab"};

std::string Quote(const std::vector<std::vector<std::string>>& rows, const std::string& sep) {
  std::string text;
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) text += sep;
      text += '"';
      for (char c : row[i]) text += c == '"' ? std::string("\"\"") : std::string(1, c);
      text += '"';
    }
    text += "\n";
  }
  return text;
}

// A value may hold a CR before a LF (a lone CR ahead of a CR LF line break); written back
// inside quotes that pair reads as the line break it looks like, so compare without it.
std::vector<std::vector<std::string>> WithoutCrLf(std::vector<std::vector<std::string>> rows) {
  for (auto& row : rows)
    for (auto& value : row)
      for (size_t at; (at = value.find("\r\n")) != std::string::npos;) value.erase(at, 1);
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string sep = kSeparators[fuzz::TakeByte(bytes) % 6];

  const std::string text = CSpreadSheet::DecodeText(bytes);
  FUZZ_CHECK(fuzz::IsValidUtf8(text), "the decoded file is not UTF-8");

  int unterminated = 0;
  const auto rows = CSpreadSheet::ParseDelimited(text, sep, &unterminated);
  for (const auto& row : rows) FUZZ_CHECK(!row.empty(), "a record without a field");
  FUZZ_CHECK(rows.empty() == text.empty(), "text without records, or records without text");

  int again = 0;
  const auto reparsed = CSpreadSheet::ParseDelimited(Quote(rows, sep), sep, &again);
  FUZZ_CHECK(again == 0, "a quoted record left a quote open");
  FUZZ_CHECK(WithoutCrLf(reparsed) == WithoutCrLf(rows),
             "the records changed when written out and read back");

  // The backup's lines hold no line end of their own.
  for (const std::string& line : CSpreadSheet::SplitLines(bytes))
    FUZZ_CHECK(line.find('\n') == std::string::npos, "a line holds a line feed");
  return 0;
}

// Attcodes.ini is written by the MIS import and edited by hand at schools.
#include "core/AttendanceCodeFile.h"
#include "core/TextLines.h"
#include "platform/TextCodec.h"
#include "platform/TextDecoder.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // first byte: interface type (bit 0 SEEMIS) and table size; the rest: the file
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const unsigned control = fuzz::TakeByte(bytes);
  const int interfaceType = (control & 1) ? CAttendanceCodeFile::kSEEMIS : 1;
  const int capacity = static_cast<int>(control >> 1) % 40;

  std::vector<AttendanceCodeEntry> table(static_cast<size_t>(capacity));
  std::vector<SkippedLine> skipped;
  size_t logged = 0;
  const int stored = CAttendanceCodeFile::Parse(
      bytes, interfaceType, table.data(), capacity, [&](const std::string&) { ++logged; },
      &skipped);
  FUZZ_CHECK(stored >= 0 && stored <= capacity, std::to_string(stored));
  for (int i = 0; i < stored; ++i) {
    FUZZ_CHECK(!table[static_cast<size_t>(i)].Code.empty(), "an empty code was stored");
    FUZZ_CHECK(fuzz::IsValidUtf8(table[static_cast<size_t>(i)].Code), "code not UTF-8");
    FUZZ_CHECK(fuzz::IsValidUtf8(table[static_cast<size_t>(i)].Name), "name not UTF-8");
  }
  if (stored < capacity)
    FUZZ_CHECK(stored + skipped.size() == SplitTextLines(pv::TextFileToCp1252(bytes)).size(),
               "a line went missing");

  // A line the program writes reads back as the code it wrote, for a code the file's
  // Windows-1252 can hold (a character of a UTF-8 or UTF-16 file may not be).
  if (stored > 0 && pv::Cp1252ToUtf8(pv::Utf8ToCp1252(table[0].Code)) == table[0].Code) {
    const AttendanceCodeEntry& first = table[0];
    const std::string line = CAttendanceCodeFile::FormatLine(first.Code, first.Name, interfaceType);
    AttendanceCodeEntry again;
    // A line that starts like an encoding mark is read as one, as a file saved with a mark
    // must be: such a code cannot come back.
    const bool startsLikeMark = line.rfind("\xEF\xBB\xBF", 0) == 0 ||
                                line.rfind("\xFF\xFE", 0) == 0 || line.rfind("\xFE\xFF", 0) == 0;
    if (!startsLikeMark &&
        first.Code.find(CAttendanceCodeFile::Separator(interfaceType)) == std::string::npos &&
        CAttendanceCodeFile::Parse(line, interfaceType, &again, 1, nullptr) == 1)
      FUZZ_CHECK(again.Code == first.Code, again.Code + " / " + first.Code);
  }
  return 0;
}

// The simulator reads the recordsets that the program uploads; a broken upload must give
// a refusal, never a crash of the simulator.
#include "testing/servicesim/RowsetReader.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  pv::sim::RowsetReader reader;
  if (!reader.Parse(text)) {
    FUZZ_CHECK(reader.Rows().empty() && reader.OtherInfo().empty(), text);
    return 0;
  }
  const std::vector<pv::sim::Fields> rows = reader.Rows();
  const pv::sim::Fields other = reader.OtherInfo();
  // A second read of the same text gives the same, not the first read's values twice.
  FUZZ_CHECK(reader.Parse(text), text);
  FUZZ_CHECK(reader.Rows() == rows && reader.OtherInfo() == other, text);
  for (const pv::sim::Fields& row : rows)
    for (const auto& field : row) {
      FUZZ_CHECK(!field.first.empty(), text);
      // A present field never answers with the fallback, whatever its own value is.
      FUZZ_CHECK(pv::sim::RowsetReader::Value(row, field.first, "\x01") ==
                     pv::sim::RowsetReader::Value(row, field.first, "\x02"),
                 field.first);
    }
  if (!rows.empty()) FUZZ_CHECK(text.find("row") != std::string::npos, text);
  return 0;
}

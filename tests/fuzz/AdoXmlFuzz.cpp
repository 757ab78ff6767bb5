// Cell values from the MIS and from pupils' records go out in the ADO XML document that
// the service parses: any values must give a well-formed document that carries them.
#include "platform/AdoXmlWriter.h"
#include "tests/fuzz/FuzzInput.h"

#include <pugixml.hpp>

namespace {

bool IsXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool OnlyXmlChars(const std::string& text) {
  bool ok = true;
  const bool utf8 = fuzz::ForEachCodePoint(text, [&](uint32_t c) { ok = ok && IsXmlChar(c); });
  return utf8 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // kinds \0 cell \0 cell ... ; the first part picks one column type per byte (1 to 4
  // columns); a cell that is exactly "\x7F" is NULL.
  std::vector<std::string> parts = fuzz::SplitAll(data, size);
  std::string kinds = parts[0];
  if (kinds.empty() || kinds.size() > 4) return 0;
  const char* const names[] = {"RecID", "Surname", "Date Expected", "Marks"};
  std::vector<AdoXmlColumn> columns;
  for (size_t i = 0; i < kinds.size(); ++i) {
    AdoXmlColumn c;
    c.name = names[i];
    c.type = static_cast<AdoXmlColumn::Type>(static_cast<unsigned char>(kinds[i]) % 4);
    c.nullable = (kinds[i] & 0x10) != 0;
    columns.push_back(c);
  }
  std::vector<AdoXmlRow> rows;
  for (size_t p = 1; p < parts.size(); ++p) {
    if ((p - 1) % columns.size() == 0) rows.emplace_back();
    if (parts[p] == "\x7F")
      rows.back().emplace_back(std::nullopt);
    else
      rows.back().emplace_back(parts[p]);
  }

  const std::string xml = AdoXmlWriter::Write(columns, rows);
  FUZZ_CHECK(OnlyXmlChars(xml), "the document holds characters XML does not allow");
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
  FUZZ_CHECK(parsed, std::string("not well-formed: ") + parsed.description());

  pugi::xml_node row = doc.child("xml").child("rs:data").child("z:row");
  for (const AdoXmlRow& cells : rows) {
    FUZZ_CHECK(row, "a row is missing");
    for (size_t i = 0; i < columns.size(); ++i) {
      const std::string attribute = columns[i].name == "Date Expected" ? "c3" : columns[i].name;
      const pugi::xml_attribute a = row.attribute(attribute.c_str());
      const bool present = i < cells.size() && cells[i].has_value();
      FUZZ_CHECK(bool(a) == present, "NULL and value mixed up in " + attribute);
      // A text that XML can carry comes back as it was.
      if (present && columns[i].type == AdoXmlColumn::Type::String && OnlyXmlChars(*cells[i])) {
        std::string want = *cells[i];
        FUZZ_CHECK(a.value() == want, attribute + " came back as " + a.value());
      }
    }
    row = row.next_sibling("z:row");
  }
  FUZZ_CHECK(!row, "more rows than written");
  return 0;
}

/*
 * Flattens an XML document into lists of name and value pairs. Parse loads the text and hands the
 * document to Collect, which descends through any other element until it meets rows or OtherInfo;
 * Value then looks a field up in one such list.
 */
#include "testing/servicesim/RowsetReader.h"

#include <pugixml.hpp>

#include <cstring>

namespace pv::sim {

namespace {
// Compares what follows the first colon, so "z:row" and a bare "row" both match, whatever the
// prefix.
bool IsRowElement(const char* name) {
  const char* colon = std::strchr(name, ':');
  return std::strcmp(colon ? colon + 1 : name, "row") == 0;
}

void Collect(const pugi::xml_node& node, std::vector<Fields>& rows, Fields& otherInfo) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (IsRowElement(child.name())) {
      Fields row;
      for (pugi::xml_attribute a : child.attributes()) row.emplace_back(a.name(), a.value());
      rows.push_back(std::move(row));
    } else if (std::strcmp(child.name(), "OtherInfo") == 0) {
      for (pugi::xml_attribute a : child.attributes()) otherInfo.emplace_back(a.name(), a.value());
      for (pugi::xml_node e : child.children())
        if (e.type() == pugi::node_element) otherInfo.emplace_back(e.name(), e.text().get());
    } else {
      Collect(child, rows, otherInfo);
    }
  }
}
}  // namespace

bool RowsetReader::Parse(const std::string& xml) {
  // Cleared before loading, so a failed parse leaves no rows of an earlier document behind.
  rows_.clear();
  otherInfo_.clear();
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto))
    return false;
  Collect(doc, rows_, otherInfo_);
  return true;
}

std::string RowsetReader::Value(const Fields& fields, const std::string& name,
                                const std::string& fallback) {
  // The first of several equal names wins. A field that is present but empty is returned as empty;
  // the fallback is for absent names.
  for (const auto& f : fields)
    if (f.first == name) return f.second;
  return fallback;
}

}  // namespace pv::sim

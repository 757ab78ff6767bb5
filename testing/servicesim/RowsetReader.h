#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pv::sim {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Reads the rows of a recordset persisted as XML (the "z:row" elements and their
// attributes) and the OtherInfo element that uploads append, whether OtherInfo
// carries its values as child elements or as attributes.
class RowsetReader {
 public:
  // False when the text is not well-formed XML.
  bool Parse(const std::string& xml);

  const std::vector<Fields>& Rows() const { return rows_; }
  const Fields& OtherInfo() const { return otherInfo_; }

  static std::string Value(const Fields& fields, const std::string& name,
                           const std::string& fallback = {});

 private:
  std::vector<Fields> rows_;
  Fields otherInfo_;
};

}  // namespace pv::sim

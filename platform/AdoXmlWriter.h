// Writes query results in the ADO XML persistence format that the service reads: the
// schema of the columns, then one z:row per row with a NULL column left out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/HResult.h"

class OdbcQuery;
struct OdbcColumnInfo;

struct AdoXmlColumn {
  enum class Type { String, Int, Float, DateTime };
  std::string name;
  Type type = Type::String;
  size_t maxLength = 255;  // characters of a string column
  bool nullable = true;
};

using AdoXmlRow = std::vector<std::optional<std::string>>;

class AdoXmlWriter {
 public:
  // The whole document, UTF-8, one element per line with CR LF line ends.
  static std::string Write(const std::vector<AdoXmlColumn>& columns,
                           const std::vector<AdoXmlRow>& rows);

  // The same document as the XML DOM writes it back once it has read it (a declaration,
  // no blanks between elements, '"' around values), `lastChild` (already XML) after the
  // rows as the root's last child: what an upload built in the DOM sends, written
  // without building it.
  static std::string WriteAsDom(const std::vector<AdoXmlColumn>& columns,
                                const std::vector<AdoXmlRow>& rows, const std::string& lastChild);

  // Text as an XML attribute value or element text: markup characters as entities, line
  // ends and tabs as character references, a control character or broken UTF-8 as '?'.
  static std::string EscapeText(const std::string& text);

  // Reads the columns and every row of an opened (not yet moved) query.
  static HRESULT ReadQuery(OdbcQuery& query, std::vector<AdoXmlColumn>* columns,
                           std::vector<AdoXmlRow>* rows);
  // Reads every row of an opened (not yet moved) query and writes it.
  static HRESULT WriteQuery(OdbcQuery& query, std::string* xml);

  static AdoXmlColumn ColumnFromOdbc(const OdbcColumnInfo& info);
};

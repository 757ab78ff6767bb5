#include "platform/AdoXmlWriter.h"

#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <cstdio>

#include "platform/OdbcQuery.h"
#include "platform/OdbcTypes.h"

namespace {

const char* const kEol = "\r\n";

// The length of the UTF-8 character at s[i] when it is one that XML allows, else 0.
size_t XmlCharLength(const std::string& s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') ? 1 : 0;
  size_t length;
  unsigned long code;
  if ((c & 0xE0) == 0xC0) {
    length = 2;
    code = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    length = 3;
    code = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    length = 4;
    code = c & 0x07;
  } else {
    return 0;
  }
  if (i + length > s.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  static const unsigned long kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length]) return 0;  // overlong form
  if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF || code > 0x10FFFF)
    return 0;
  return length;
}

// Cells come from the MIS and from users: a control character or a broken UTF-8 sequence
// would make the whole upload unreadable to the service, so each becomes '?'.
std::string Escape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const char ch = s[i];
    const size_t length = XmlCharLength(s, i);
    if (length == 0) {
      out += '?';
      ++i;
      continue;
    }
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#x9;"; break;
      case '\n': out += "&#xA;"; break;
      case '\r': out += "&#xD;"; break;
      default: out.append(s, i, length);
    }
    i += length;
  }
  return out;
}

bool IsXmlName(const std::string& name) {
  if (name.empty()) return false;
  unsigned char first = static_cast<unsigned char>(name[0]);
  if (!(std::isalpha(first) || first == '_' || first >= 0x80)) return false;
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c >= 0x80)) return false;
  }
  return true;
}

// A column whose name cannot be an XML attribute is written as c<ordinal>, with its
// real name in rs:name, as the format provides.
std::string AttributeName(const AdoXmlColumn& column, size_t index) {
  return IsXmlName(column.name) ? column.name : "c" + std::to_string(index);
}

std::string DataType(const AdoXmlColumn& c) {
  switch (c.type) {
    case AdoXmlColumn::Type::Int:
      return "<s:datatype dt:type='int' dt:maxLength='4' rs:precision='10' rs:fixedlength='true'/>";
    case AdoXmlColumn::Type::Float:
      return "<s:datatype dt:type='float' dt:maxLength='8' rs:precision='15' "
             "rs:fixedlength='true'/>";
    case AdoXmlColumn::Type::DateTime:
      return "<s:datatype dt:type='dateTime' rs:dbtype='timestamp' dt:maxLength='16' rs:scale='0' "
             "rs:precision='19' rs:fixedlength='true'/>";
    case AdoXmlColumn::Type::String: break;
  }
  return "<s:datatype dt:type='string' dt:maxLength='" + std::to_string(c.maxLength) + "'/>";
}

std::string Value(const AdoXmlColumn& c, const std::string& raw) {
  if (c.type == AdoXmlColumn::Type::DateTime) {
    DBTIMESTAMP ts;
    if (ParseDbTimestamp(raw, &ts)) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02u:%02u:%02u", ts.year, ts.month, ts.day,
                    ts.hour, ts.minute, ts.second);
      return buf;
    }
  }
  return Escape(raw);
}

}  // namespace

std::string AdoXmlWriter::Write(const std::vector<AdoXmlColumn>& columns,
                                const std::vector<AdoXmlRow>& rows) {
  std::string x;
  x += "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'";
  x += kEol;
  x += "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'";
  x += kEol;
  x += "\txmlns:rs='urn:schemas-microsoft-com:rowset'";
  x += kEol;
  x += "\txmlns:z='#RowsetSchema'>";
  x += kEol;
  x += "<s:Schema id='RowsetSchema'>";
  x += kEol;
  x += "\t<s:ElementType name='row' content='eltOnly'>";
  x += kEol;
  for (size_t i = 0; i < columns.size(); ++i) {
    const AdoXmlColumn& c = columns[i];
    x += "\t\t<s:AttributeType name='" + Escape(AttributeName(c, i + 1)) + "'";
    if (!IsXmlName(c.name)) x += " rs:name='" + Escape(c.name) + "'";
    x += " rs:number='" + std::to_string(i + 1) + "'";
    if (c.nullable) x += " rs:nullable='true'";
    x += " rs:writeunknown='true'>";
    x += kEol;
    x += "\t\t\t" + DataType(c);
    x += kEol;
    x += "\t\t</s:AttributeType>";
    x += kEol;
  }
  x += "\t\t<s:extends type='rs:rowbase'/>";
  x += kEol;
  x += "\t</s:ElementType>";
  x += kEol;
  x += "</s:Schema>";
  x += kEol;
  x += "<rs:data>";
  x += kEol;
  for (const AdoXmlRow& row : rows) {
    x += "\t<z:row";
    for (size_t i = 0; i < columns.size() && i < row.size(); ++i) {
      if (!row[i]) continue;  // a NULL is an attribute left out
      x += " " + AttributeName(columns[i], i + 1) + "='" + Value(columns[i], *row[i]) + "'";
    }
    x += "/>";
    x += kEol;
  }
  x += "</rs:data>";
  x += kEol;
  x += "</xml>";
  x += kEol;
  return x;
}

AdoXmlColumn AdoXmlWriter::ColumnFromOdbc(const OdbcColumnInfo& info) {
  AdoXmlColumn c;
  c.name = info.name;
  c.nullable = info.nullable;
  switch (info.sqlType) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_BIT: c.type = AdoXmlColumn::Type::Int; break;
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL: c.type = AdoXmlColumn::Type::Float; break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_DATE: c.type = AdoXmlColumn::Type::DateTime; break;
    default:
      c.type = AdoXmlColumn::Type::String;
      c.maxLength = info.size > 0 && info.size < 65536 ? info.size : 255;
  }
  return c;
}

HRESULT AdoXmlWriter::WriteQuery(OdbcQuery& query, std::string* xml) {
  std::vector<AdoXmlColumn> columns;
  for (const OdbcColumnInfo& info : query.Columns()) columns.push_back(ColumnFromOdbc(info));
  std::vector<AdoXmlRow> rows;
  HRESULT hr = query.MoveFirst();
  while (hr == S_OK) {
    AdoXmlRow row(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
      if (!query.IsNull(i)) row[i] = query.GetText(i);
    rows.push_back(std::move(row));
    hr = query.MoveNext();
  }
  if (FAILED(hr)) return hr;
  *xml = Write(columns, rows);
  return S_OK;
}

std::string AdoXmlWriter::EscapeText(const std::string& text) { return Escape(text); }

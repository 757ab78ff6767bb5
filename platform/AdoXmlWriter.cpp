#include "platform/AdoXmlWriter.h"

#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <cstdio>
#include <string_view>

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

// A value as the XML DOM writes it back after reading what Escape made of it, appended to
// `out`: markup characters that must be, as entities; tabs and line ends as two-digit
// references; an apostrophe and '>' as they are, since the DOM quotes with '"'.
// The bytes that AppendAsDom writes as they are, whatever follows them.
struct PlainBytes {
  bool plain[256];
  PlainBytes() {
    for (int c = 0; c < 256; ++c)
      plain[c] = c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '"';
  }
};

void AppendAsDom(std::string& out, const std::string& s) {
  static const PlainBytes kPlain;
  for (size_t i = 0; i < s.size();) {
    // A run of plain characters goes at once.
    size_t end = i;
    while (end < s.size() && kPlain.plain[static_cast<unsigned char>(s[end])]) ++end;
    out.append(s, i, end - i);
    i = end;
    if (i == s.size()) break;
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
      case '"': out += "&quot;"; break;
      case '\t': out += "&#09;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: out.append(s, i, length);
    }
    i += length;
  }
}

std::string EscapeAsDom(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 8);
  AppendAsDom(out, s);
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

// How the document is written: as ADO writes it (single quotes, one element a line), or
// as the XML DOM writes it back once it has read it.
struct Style {
  bool dom = false;
  const char* Eol() const { return dom ? "" : kEol; }
  const char* Indent(int depth) const {
    static const char* const kTabs[] = {"", "\t", "\t\t", "\t\t\t"};
    return dom ? "" : kTabs[depth];
  }
  std::string Attribute(const std::string& name, const std::string& escaped) const {
    const char q = dom ? '"' : '\'';
    return " " + name + "=" + q + escaped + q;
  }
  // The same attribute appended to `x`: the schema has several for each column.
  void Put(std::string& x, std::string_view name, std::string_view escaped) const {
    const char q = dom ? '"' : '\'';
    x += ' ';
    x += name;
    x += '=';
    x += q;
    x += escaped;
    x += q;
  }
  std::string Text(const std::string& raw) const { return dom ? EscapeAsDom(raw) : Escape(raw); }
};

// The column's s:datatype element, appended to `x`.
void AppendDataType(std::string& x, const AdoXmlColumn& c, const Style& st) {
  x += "<s:datatype";
  switch (c.type) {
    case AdoXmlColumn::Type::Int:
      st.Put(x, "dt:type", "int");
      st.Put(x, "dt:maxLength", "4");
      st.Put(x, "rs:precision", "10");
      st.Put(x, "rs:fixedlength", "true");
      break;
    case AdoXmlColumn::Type::Float:
      st.Put(x, "dt:type", "float");
      st.Put(x, "dt:maxLength", "8");
      st.Put(x, "rs:precision", "15");
      st.Put(x, "rs:fixedlength", "true");
      break;
    case AdoXmlColumn::Type::DateTime:
      st.Put(x, "dt:type", "dateTime");
      st.Put(x, "rs:dbtype", "timestamp");
      st.Put(x, "dt:maxLength", "16");
      st.Put(x, "rs:scale", "0");
      st.Put(x, "rs:precision", "19");
      st.Put(x, "rs:fixedlength", "true");
      break;
    case AdoXmlColumn::Type::String:
      st.Put(x, "dt:type", "string");
      st.Put(x, "dt:maxLength", std::to_string(c.maxLength));
      break;
  }
  x += "/>";
}

std::string Value(const AdoXmlColumn& c, const std::string& raw, const Style& st) {
  if (c.type == AdoXmlColumn::Type::DateTime) {
    DBTIMESTAMP ts;
    if (ParseDbTimestamp(raw, &ts)) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02u:%02u:%02u", ts.year, ts.month, ts.day,
                    ts.hour, ts.minute, ts.second);
      return buf;
    }
  }
  return st.Text(raw);
}

std::string WriteStyled(const std::vector<AdoXmlColumn>& columns,
                        const std::vector<AdoXmlRow>& rows, const Style& st,
                        const std::string& lastChild) {
  std::string x;
  x.reserve(2048 + columns.size() * 160 + rows.size() * columns.size() * 24);
  if (st.dom) x += "<?xml version=\"1.0\"?>";
  x += "<xml";
  x += st.Attribute("xmlns:s", "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
  x += st.Eol();
  if (!st.dom) x += "\t";
  x += st.Attribute("xmlns:dt", "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882").substr(st.dom ? 0 : 1);
  x += st.Eol();
  if (!st.dom) x += "\t";
  x += st.Attribute("xmlns:rs", "urn:schemas-microsoft-com:rowset").substr(st.dom ? 0 : 1);
  x += st.Eol();
  if (!st.dom) x += "\t";
  x += st.Attribute("xmlns:z", "#RowsetSchema").substr(st.dom ? 0 : 1);
  x += ">";
  x += st.Eol();
  x += "<s:Schema" + st.Attribute("id", "RowsetSchema") + ">";
  x += st.Eol();
  x += st.Indent(1);
  x += "<s:ElementType" + st.Attribute("name", "row") + st.Attribute("content", "eltOnly") + ">";
  x += st.Eol();
  std::vector<std::string> names;
  names.reserve(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) names.push_back(AttributeName(columns[i], i + 1));
  for (size_t i = 0; i < columns.size(); ++i) {
    const AdoXmlColumn& c = columns[i];
    x += st.Indent(2);
    x += "<s:AttributeType";
    st.Put(x, "name", st.Text(names[i]));
    if (!IsXmlName(c.name)) st.Put(x, "rs:name", st.Text(c.name));
    st.Put(x, "rs:number", std::to_string(i + 1));
    if (c.nullable) st.Put(x, "rs:nullable", "true");
    st.Put(x, "rs:writeunknown", "true");
    x += ">";
    x += st.Eol();
    x += st.Indent(3);
    AppendDataType(x, c, st);
    x += st.Eol();
    x += st.Indent(2);
    x += "</s:AttributeType>";
    x += st.Eol();
  }
  x += st.Indent(2);
  x += "<s:extends" + st.Attribute("type", "rs:rowbase") + "/>";
  x += st.Eol();
  x += st.Indent(1);
  x += "</s:ElementType>";
  x += st.Eol();
  x += "</s:Schema>";
  x += st.Eol();
  // The DOM writes an element without children as an empty one.
  x += st.dom && rows.empty() ? "<rs:data/>" : "<rs:data>";
  x += st.Eol();
  for (const AdoXmlRow& row : rows) {
    x += st.Indent(1);
    x += "<z:row";
    for (size_t i = 0; i < columns.size() && i < row.size(); ++i) {
      if (!row[i]) continue;  // a NULL is an attribute left out
      if (st.dom && columns[i].type != AdoXmlColumn::Type::DateTime) {
        // The bulk of an upload's document: written in place.
        x += ' ';
        x += names[i];
        x += "=\"";
        AppendAsDom(x, *row[i]);
        x += '"';
        continue;
      }
      x += st.Attribute(names[i], Value(columns[i], *row[i], st));
    }
    x += "/>";
    x += st.Eol();
  }
  if (!st.dom || !rows.empty()) x += "</rs:data>";
  x += st.Eol();
  x += lastChild;
  x += "</xml>";
  x += st.Eol();
  return x;
}

}  // namespace

std::string AdoXmlWriter::Write(const std::vector<AdoXmlColumn>& columns,
                                const std::vector<AdoXmlRow>& rows) {
  return WriteStyled(columns, rows, Style{}, std::string());
}

std::string AdoXmlWriter::WriteAsDom(const std::vector<AdoXmlColumn>& columns,
                                     const std::vector<AdoXmlRow>& rows,
                                     const std::string& lastChild) {
  Style dom;
  dom.dom = true;
  return WriteStyled(columns, rows, dom, lastChild);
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

HRESULT AdoXmlWriter::ReadQuery(OdbcQuery& query, std::vector<AdoXmlColumn>* columns,
                                std::vector<AdoXmlRow>* rows) {
  columns->clear();
  rows->clear();
  for (const OdbcColumnInfo& info : query.Columns()) columns->push_back(ColumnFromOdbc(info));
  // Each value is copied once, from the driver's buffer into its row.
  query.ReadInPlace();
  HRESULT hr = query.MoveFirst();
  while (hr == S_OK) {
    AdoXmlRow row(columns->size());
    const std::vector<std::string_view>& values = query.Views();
    const std::vector<bool>& nulls = query.Nulls();
    for (size_t i = 0; i < columns->size() && i < values.size(); ++i)
      if (!nulls[i]) row[i].emplace(values[i]);
    rows->push_back(std::move(row));
    hr = query.MoveNext();
  }
  return FAILED(hr) ? hr : S_OK;
}

HRESULT AdoXmlWriter::WriteQuery(OdbcQuery& query, std::string* xml) {
  std::vector<AdoXmlColumn> columns;
  std::vector<AdoXmlRow> rows;
  const HRESULT hr = ReadQuery(query, &columns, &rows);
  if (FAILED(hr)) return hr;
  *xml = Write(columns, rows);
  return S_OK;
}

std::string AdoXmlWriter::EscapeText(const std::string& text) { return Escape(text); }

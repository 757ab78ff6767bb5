/*
 * Checks the XML that AdoXmlWriter makes from query results and from columns and rows built by
 * hand. One test goes the whole way from a database through session and query to WriteQuery, and
 * compares the result with a stored fixture. The others call the writer directly, without a
 * database. The last holds WriteAsDom to the text that CXmlDocument gives for the same data.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/AdoXmlWriter.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/XmlDocument.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

std::string ReadFixture(const std::string& name) {
  // Without the variable the path starts at the working directory. A fixture that cannot be opened
  // reads as empty text, not as an error.
  const char* root = std::getenv("PV_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/tests/platform_db/fixtures/" + name,
                   std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Two rows of a query, the second with a NULL and with characters that XML reserves.
TEST(AdoXmlWriter, QueryResultMatchesTheFixtureByteForByte) {
  OdbcTestEnv env;
  ASSERT_TRUE(env.MakeDatabase(
      "PV_XML", "xml.db",
      "CREATE TABLE Calls (CallID INTEGER, RecID VARCHAR(50), Surname VARCHAR(50), "
      "DateFrom DATETIME);"
      "INSERT INTO Calls VALUES (12, 'A100', 'Smith', '2026-12-17');"
      "INSERT INTO Calls VALUES (0, 'B<200>', 'O''Neil & \"Sons\"', NULL);"))
      << env.LastError();
  OdbcSession session;
  ASSERT_EQ(S_OK, session.Open("PV_XML"));
  OdbcQuery query;
  // The order is fixed because the comparison is byte for byte: CallID 12 must come before 0.
  ASSERT_EQ(
      S_OK,
      query.Open(session,
                 "SELECT [CallID],[RecID],[Surname],[DateFrom] FROM [Calls] ORDER BY CallID DESC"));
  std::string xml;
  ASSERT_EQ(S_OK, AdoXmlWriter::WriteQuery(query, &xml));
  EXPECT_EQ(ReadFixture("two_rows.xml"), xml);
}

TEST(AdoXmlWriter, ColumnNamesThatAreNoXmlNamesKeepTheirNameInRsName) {
  std::vector<AdoXmlColumn> columns(1);
  columns[0].name = "COUNT(*)";
  columns[0].type = AdoXmlColumn::Type::Int;
  // "COUNT(*)" cannot be an attribute name, so the column is written as c1, after its position.
  // The second row's NULL leaves the attribute out altogether, which keeps it apart from an empty
  // text.
  std::string xml = AdoXmlWriter::Write(columns, {{std::string("3")}, {std::nullopt}});
  EXPECT_NE(std::string::npos,
            xml.find("<s:AttributeType name='c1' rs:name='COUNT(*)' rs:number='1'"));
  EXPECT_NE(std::string::npos, xml.find("\t<z:row c1='3'/>\r\n\t<z:row/>\r\n"));
}

// A vertical tab from a spreadsheet cell or a broken UTF-8 byte must not make the upload
// unreadable: each becomes '?', and the characters XML allows are kept.
TEST(AdoXmlWriter, CharactersXmlDoesNotAllowBecomeQuestionMarks) {
  std::vector<AdoXmlColumn> columns(1);
  columns[0].name = "Surname";
  columns[0].type = AdoXmlColumn::Type::String;
  struct Case {
    // A byte that is not valid UTF-8 gives one '?'. EF BF BE is well-formed UTF-8 for U+FFFE,
    // which XML forbids, and gives one '?' for each of its three bytes. The tab is allowed but
    // written as a reference, since a parser turns a bare tab in an attribute into a blank.
    std::string cell, written;
  } cases[] = {
      {"Smith\x0bJones", "Smith?Jones"},
      {"O\xe9Neil", "O?Neil"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
      {"a\tb", "a&#x9;b"},
      {"\xef\xbf\xbe", "???"},
  };
  for (const Case& c : cases) {
    const std::string xml = AdoXmlWriter::Write(columns, {{c.cell}});
    EXPECT_NE(std::string::npos, xml.find("<z:row Surname='" + c.written + "'/>")) << xml;
  }
}

// What an upload sends is the document as the DOM writes it back, with one more element
// under the root: written straight, it is the same text to the byte, whatever the cells
// hold.
TEST(AdoXmlWriter, TheDomsFormIsWrittenWithoutTheDom) {
  // The set mixes types, a column that is not nullable, one with a length and one whose name needs
  // an alias, so the schema part is compared as well as the rows.
  std::vector<AdoXmlColumn> columns(5);
  columns[0].name = "DOSRecID";
  columns[0].type = AdoXmlColumn::Type::Int;
  columns[0].nullable = false;
  columns[1].name = "Surname";
  columns[1].maxLength = 50;
  columns[2].name = "Amount";
  columns[2].type = AdoXmlColumn::Type::Float;
  columns[3].name = "DateFrom";
  columns[3].type = AdoXmlColumn::Type::DateTime;
  columns[4].name = "COUNT(*)";
  // These cover line ends, reserved characters, multi-byte letters, forbidden bytes, an empty text
  // and text that already looks escaped, whose "&" has to be escaped once more.
  const std::vector<std::string> cells = {"plain",
                                          "O'Neil & \"Sons\" <Ltd>",
                                          "a\tb\nc\r\nd\re",
                                          "caf\xc3\xa9 \xe2\x82\xac \xe4\xb8\xad",
                                          "\xf0\x9f\x98\x80",
                                          "bad\x0b\x01\xe9\xff",
                                          "",
                                          "]]> &amp; &#65;",
                                          " lead and trail "};
  struct Case {
    const char* name;
    std::vector<AdoXmlRow> rows;
  };
  std::vector<AdoXmlRow> many;
  // The last column takes the cells from the other end, so each text is tried under a plain name
  // and under an aliased one: row 1 has "plain" as Surname and " lead and trail " as COUNT(*).
  for (size_t i = 0; i < cells.size(); ++i)
    many.push_back({std::to_string(i + 1), cells[i], std::string("1.5"),
                    std::string("2026-12-17 08:30:00"), cells[cells.size() - 1 - i]});
  const Case cases[] = {
      {"cells of every kind", many},
      {"NULLs", {{std::string("7"), std::nullopt, std::nullopt, std::nullopt, std::nullopt}}},
      {"no rows", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CXmlDocument dom;
    // The expected text starts from Write's own output, so this also shows that the parser accepts
    // it for each case.
    ASSERT_TRUE(dom.LoadXML(AdoXmlWriter::Write(columns, c.rows)));
    CXmlNode other = dom.DocumentElement().AppendElement("OtherInfo");
    ASSERT_TRUE(other.AppendElement("SchoolID").SetText("1234"));
    ASSERT_TRUE(other.AppendElement("Version").SetText("4.104"));
    // The added element goes to WriteAsDom as finished XML, and its place under the root must
    // match where AppendElement put it, after the rows.
    EXPECT_EQ(dom.Xml(), AdoXmlWriter::WriteAsDom(columns, c.rows, other.Xml()));
  }
}

}  // namespace

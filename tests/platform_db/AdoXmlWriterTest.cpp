#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/AdoXmlWriter.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

std::string ReadFixture(const std::string& name) {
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

}  // namespace

// Replies in the other valid shapes a service may send: dashes in dates, pretty-printed
// values, a default namespace, empty elements, UTF-16 and Windows-1252 bodies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/DateHelpers.h"
#include "platform/HttpConnection.h"
#include "platform/XmlDocument.h"
#include "server/CallIdReply.h"
#include "server/LastAbsentReply.h"
#include "server/ReplyReader.h"
#include "platform/TextDecoder.h"

namespace {

class ReplyShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/London", 1);
    tzset();
  }
};

std::int64_t Parse(const std::string& date, std::int32_t* result) {
  return ParseDateText(date, "00:00:00", result);
}

TEST_F(ReplyShapes, LastAbsentDatesInEveryFormTheDateReaderTakes) {
  // Thursday 17 December 2026, noon.
  const std::time_t now = ParseDateText("17/12/2026", "12:00:00");
  struct Case {
    const char* name;
    std::string reply;
    const char* lastAbsent;
    const char* dateExpected;
    bool notExpectedToday;
  };
  const Case cases[] = {
      {"slashes",
       "<xml><Absent><last_absent>16/12/2026</last_absent><date_expected>19/12/2026</"
       "date_expected></Absent></xml>",
       "Wed 16/12/2026", "19/12/2026", true},
      {"dashes",
       "<xml><Absent><last_absent>16-12-2026</last_absent><date_expected>19-12-2026</"
       "date_expected></Absent></xml>",
       "Wed 16-12-2026", "19-12-2026", true},
      {"one-digit day and month with dashes",
       "<xml><Absent><last_absent>9-12-2026</last_absent><date_expected>4-1-2027</"
       "date_expected></Absent></xml>",
       "Wed 9-12-2026", "4-1-2027", true},
      {"pretty-printed, default namespace, declaration with CRLF",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<ArrayOfAbsent "
       "xmlns=\"http://tempuri.org/\">\r\n  <Absent>\r\n    <last_absent>\r\n      16-12-2026\r\n "
       "   </last_absent>\r\n    <date_expected>\t19/12/2026 </date_expected>\r\n  "
       "</Absent>\r\n</ArrayOfAbsent>\r\n",
       "Wed 16-12-2026", "19/12/2026", true},
      {"empty optional element",
       "<xml><Absent><last_absent>13-12-2026</last_absent><date_expected/></Absent></xml>",
       "13-12-2026", "", false},
      {"a date out of the calendar's range is no date",
       "<xml><Absent><last_absent>16-13-2026</last_absent><date_expected>19-12-2026</"
       "date_expected></Absent></xml>",
       "16-13-2026", "19-12-2026", true},
      {"expected back today",
       "<xml><Absent><last_absent/><date_expected>17-12-2026</date_expected></Absent></xml>", "-",
       "17-12-2026", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool failed = true;
    const LastAbsentValues v = ReadLastAbsentReply(c.reply, Parse, now, &failed);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(v.Found);
    EXPECT_EQ(c.lastAbsent, v.LastAbsent);
    EXPECT_EQ(c.dateExpected, v.DateExpected);
    EXPECT_EQ(c.notExpectedToday, v.NotExpectedToday);
  }
}

TEST_F(ReplyShapes, CallIdentifiersWithBlanksAroundThemAreTaken) {
  CXmlDocument reply;
  ASSERT_TRUE(reply.LoadXML(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<xml xmlns:a=\"urn:x\">\r\n"
      "  <Anything>\r\n    <ClientRecID> 17 </ClientRecID>\r\n    <call_ID>\r\n      6001\r\n"
      "    </call_ID>\r\n  </Anything>\r\n"
      "  <Anything><ClientRecID>18</ClientRecID><call_ID>60O2</call_ID></Anything>\r\n"
      "  <Anything><ClientRecID>19</ClientRecID><call_ID>\t6003</call_ID></Anything>\r\n"
      "</xml>"));
  std::vector<CallIdUpdate> updates;
  std::string bad;
  // A refused pair is reported, and the other pairs of the reply are still given.
  EXPECT_FALSE(ReadCallIdUpdates(reply, &updates, &bad));
  ASSERT_EQ(2u, updates.size());
  EXPECT_EQ(17, updates[0].recId);
  EXPECT_EQ(6001, updates[0].callId);
  EXPECT_EQ(19, updates[1].recId);
  EXPECT_EQ(6003, updates[1].callId);
  EXPECT_EQ("ClientRecID \"18\" call_ID \"60O2\"", bad);
}

TEST_F(ReplyShapes, ReplyBodiesAreDecodedByMarkCharsetAndDeclaration) {
  const std::string accented = "<xml><Surname>Ren\xC3\xA9</Surname></xml>";
  struct Case {
    const char* name;
    std::string body;
    std::string contentType;
    bool noted;  // the fall-back to Windows-1252 is noted for the log
  };
  const Case cases[] = {
      {"UTF-8", accented, "text/xml; charset=utf-8", false},
      {"UTF-16LE with a mark",
       "\xFF\xFE" +
           pv::Utf8ToUtf16("<?xml version=\"1.0\" encoding=\"utf-16\"?>" + accented, false),
       "text/xml; charset=utf-16", false},
      {"UTF-16BE with a mark, no charset", "\xFE\xFF" + pv::Utf8ToUtf16(accented, true), "", false},
      {"declared UTF-8, Windows-1252 bytes",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?><xml><Surname>Ren\xE9</Surname></xml>", "", true},
      {"charset UTF-8, Windows-1252 bytes", "<xml><Surname>Ren\xE9</Surname></xml>",
       "text/xml; charset=utf-8", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpResult reply;
    reply.body = c.body;
    reply.contentType = c.contentType;
    std::string note;
    CXmlDocument xml;
    ASSERT_TRUE(xml.LoadXML(ReadPostReply(reply, &note))) << xml.ParseError();
    EXPECT_EQ("Ren\xC3\xA9", xml.DocumentElement().ChildText("Surname"));
    EXPECT_EQ(c.noted, !note.empty()) << note;
  }
}

// A reply that names an entity nothing declares is not well-formed, and one that declares
// entities of its own is not read either: both are refused with the reason, never taken
// with "&e;" as a name. The five entities of XML, character references and an "&" inside a
// comment or CDATA are the reply's text as ever.
TEST_F(ReplyShapes, EntitiesNoReplyDeclaresAreRefused) {
  struct Case {
    const char* name;
    std::string xml;
    std::string surname;  // "" refused
    const char* reason;
  } cases[] = {
      {"undeclared entity", "<xml><Surname>&e;</Surname></xml>", "", "&e;"},
      {"undeclared entity in an attribute", "<xml><Surname a=\"&e;\">A</Surname></xml>", "", "&e;"},
      {"internal DOCTYPE entity",
       "<?xml version=\"1.0\"?><!DOCTYPE xml [<!ENTITY e \"Eve\">]><xml><Surname>&e;</Surname>"
       "</xml>",
       "", "entities of its own"},
      {"an & that begins no reference", "<xml><Surname>A & B</Surname></xml>", "", "&"},
      {"a tag left open", "<xml><Surname>A</xml>", "", "mismatch"},
      {"the five entities and character references",
       "<xml><Surname>&lt;O&apos;Brien &amp; Ren&#233;&#xE9;&gt;&quot;</Surname></xml>",
       "<O'Brien & Ren\xC3\xA9\xC3\xA9>\"", nullptr},
      {"& in a comment, CDATA and a declaration",
       "<?xml version=\"1.0\"?><!-- a & b --><!DOCTYPE xml><xml><Surname><![CDATA[&e;]]></Surname>"
       "</xml>",
       "&e;", nullptr},
  };
  for (const Case& c : cases) {
    // Read from a copy and where the text stands: alike.
    for (const bool inPlace : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (inPlace ? ", read in place" : ""));
      CXmlDocument xml;
      const bool read = inPlace ? xml.LoadXML(std::string(c.xml)) : xml.LoadXML(c.xml);
      EXPECT_EQ(!c.surname.empty(), read) << xml.ParseError();
      if (read) {
        EXPECT_EQ(c.surname, xml.DocumentElement().ChildText("Surname"));
        continue;
      }
      EXPECT_TRUE(xml.IsEmpty());
      EXPECT_NE(std::string::npos, xml.ParseError().find(c.reason)) << xml.ParseError();
    }
  }
}

// A document read where its text stands keeps that text with it when it is handed on, a
// short one (held inside the string itself) as well as a reply's: documents kept in a list
// that grows are moved each time it does.
TEST_F(ReplyShapes, ADocumentReadInPlaceKeepsItsTextWhenMoved) {
  auto text = [](size_t i) {
    return "<a>" +
           (i % 2 ? std::string(3000, static_cast<char>('a' + i % 26)) : std::to_string(i)) +
           "</a>";
  };
  std::vector<CXmlDocument> kept;
  for (size_t i = 0; i < 40; ++i) {
    kept.emplace_back();
    ASSERT_TRUE(kept.back().LoadXML(text(i)));
  }
  CXmlDocument assigned;
  ASSERT_TRUE(assigned.LoadXML(std::string("<b>old</b>")));
  assigned = std::move(kept[4]);
  kept[4] = std::move(kept[5]);
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i == 5) continue;  // handed on
    const std::string t = text(i == 4 ? 5 : i);
    EXPECT_EQ(t.substr(3, t.size() - 7), kept[i].DocumentElement().Text()) << i;
  }
  EXPECT_EQ("4", assigned.DocumentElement().Text());
}

// An element's text is every text below it, in order, without the white space around it,
// whether the element holds one text, none, or texts among comments and elements.
TEST_F(ReplyShapes, AnElementsTextInEveryShapeItsChildrenTake) {
  struct Case {
    const char* name;
    std::string element;
    std::string text;
  } cases[] = {
      {"one text", "<v>Smith</v>", "Smith"},
      {"one text, pretty-printed", "<v>\r\n\t  Smith Jones \n</v>", "Smith Jones"},
      {"one CDATA", "<v><![CDATA[ <a&b> ]]></v>", "<a&b>"},
      {"empty", "<v/>", ""},
      {"only white space", "<v> \t\r\n </v>", ""},
      {"a text longer than a short string", "<v>  Abigail-Rose Featherstonehaugh  </v>",
       "Abigail-Rose Featherstonehaugh"},
      {"a comment before the text", "<v><!-- c -->Smith </v>", "Smith"},
      {"texts around an element", "<v> A <b>B</b> C </v>", "A B C"},
      {"text and CDATA", "<v>A<![CDATA[&]]>B</v>", "A&B"},
      {"only an element", "<v><b> B </b></v>", "B"},
      {"only a comment", "<v><!-- c --></v>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CXmlDocument xml;
    ASSERT_TRUE(xml.LoadXML("<xml>" + c.element + "</xml>")) << xml.ParseError();
    EXPECT_EQ(c.text, xml.DocumentElement().ChildText("v"));
    EXPECT_EQ(c.text, xml.DocumentElement().FirstChild().Text());
    std::string joined = "left over";
    EXPECT_EQ(c.text, xml.DocumentElement().FirstChild().TextView(joined));
  }
}

}  // namespace

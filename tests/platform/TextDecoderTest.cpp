// Outside text in every encoding its writers may choose, read through the one decoder.
#include "platform/IniFile.h"
#include "platform/TextDecoder.h"
#include "platform/XmlDocument.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

std::string Utf16(const std::string& utf8, bool bigEndian, bool mark = true) {
  return (mark ? std::string(bigEndian ? "\xFE\xFF" : "\xFF\xFE") : std::string()) +
         pv::Utf8ToUtf16(utf8, bigEndian);
}

TEST(TextDecoder, XmlInEveryEncodingItsWritersUse) {
  const std::string body = "<Contact><Surname>Z\xC3\xBC\x72ich</Surname></Contact>";  // Zürich
  struct Case {
    const char* name;
    std::string bytes;
    std::string contentType;
    bool fellBack;
  };
  const Case cases[] = {
      {"UTF-8 without declaration", body, "", false},
      {"UTF-8 declared, CRLF after the declaration",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n" + body, "", false},
      {"UTF-8 with a mark", "\xEF\xBB\xBF<?xml version='1.0'?>" + body, "", false},
      {"UTF-16LE with a mark",
       Utf16("<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n" + body, false), "", false},
      {"UTF-16BE with a mark", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, true),
       "", false},
      {"UTF-16BE without a mark or declaration", Utf16(body, true, false), "", false},
      {"UTF-16LE without a mark",
       Utf16("<?xml version=\"1.0\" encoding=\"utf-16\"?>" + body, false, false), "", false},
      {"Latin-1 declared",
       "<?xml version=\"1.0\" "
       "encoding=\"ISO-8859-1\"?><Contact><Surname>Z\xFCrich</Surname></Contact>",
       "", false},
      {"Windows-1252 declared, blanks around the equals sign",
       "<?xml version=\"1.0\" encoding = 'Windows-1252' "
       "?><Contact><Surname>Z\xFCrich</Surname></Contact>",
       "", false},
      {"Windows-1252 by the reply's charset", "<Contact><Surname>Z\xFCrich</Surname></Contact>",
       "text/xml; charset=windows-1252", false},
      {"declared UTF-8, Windows-1252 bytes",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?><Contact><Surname>Z\xFCrich</Surname></Contact>",
       "", true},
      {"charset UTF-8, Windows-1252 bytes", "<Contact><Surname>Z\xFCrich</Surname></Contact>",
       "text/xml; charset=utf-8", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pv::DecodedText d = pv::DecodeXmlBytes(c.bytes, c.contentType);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(c.fellBack, d.fellBack);
    CXmlDocument xml;
    ASSERT_TRUE(xml.LoadXML(d.text)) << xml.ParseError();
    EXPECT_EQ("Z\xC3\xBCrich", xml.DocumentElement().ChildText("Surname"));
  }
}

// A writer that put a few Windows-1252 bytes among UTF-8 ones: the UTF-8 letters stay what
// they are, only the stray bytes are read as Windows-1252, and the reading is noted.
TEST(TextDecoder, StrayWindows1252BytesAmongUtf8AreReadOneByOne) {
  const std::string utf8Names =
      "Zo\xC3\xAB \xC5\x81ukasz \xCE\x91\xCE\xBB\xCE\xAD\xCE\xBE\xCE\xB7\xCF\x82 \xE7\x8E\x8B";
  struct Case {
    const char* name;
    std::string bytes;
    std::string contentType;
    std::string surname;  // as read, UTF-8
  };
  const Case cases[] = {
      {"declared UTF-8, one Windows-1252 letter",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?><P><F>" + utf8Names + "</F><S>Jos\xE9</S></P>",
       "", "Jos\xC3\xA9"},
      {"UTF-8 mark, one Windows-1252 letter",
       "\xEF\xBB\xBF<P><F>" + utf8Names +
           "</F><S>N\xFA\xF1"
           "ez</S></P>",
       "",
       "N\xC3\xBA\xC3\xB1"
       "ez"},
      {"charset UTF-8, a UTF-8 lead byte cut short",
       "<P><F>" + utf8Names + "</F><S>Wi\xC5\x9B\xC5niewski</S></P>", "text/xml; charset=utf-8",
       "Wi\xC5\x9B\xC3\x85niewski"},
      {"no declaration, a Windows-1252 byte beside a UTF-8 letter",
       "<P><F>" + utf8Names + "</F><S>M\xC3\xBC\xFCller</S></P>", "", "M\xC3\xBC\xC3\xBCller"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pv::DecodedText d = pv::DecodeXmlBytes(c.bytes, c.contentType);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_TRUE(d.fellBack);
    EXPECT_NE("", pv::FallBackNote(d, "The reply"));
    CXmlDocument xml;
    ASSERT_TRUE(xml.LoadXML(d.text)) << xml.ParseError();
    EXPECT_EQ(utf8Names, xml.DocumentElement().ChildText("F"));
    EXPECT_EQ(c.surname, xml.DocumentElement().ChildText("S"));
  }
}

// A text that ends without its closing tag (a reply cut short, a helper's file without a
// last line end) keeps its last letter, read as the letters before it are.
TEST(TextDecoder, TheLastLetterOfATextIsReadAsTheOthers) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;  // as read, UTF-8
  };
  const Case cases[] = {
      {"a UTF-8 letter last", "<P><S>Jos\xE9</S><F>Zo\xC3\xAB",
       "<P><S>Jos\xC3\xA9</S><F>Zo\xC3\xAB"},
      {"a Windows-1252 letter last", "<P><F>Zo\xC3\xAB</F><S>Jos\xE9",
       "<P><F>Zo\xC3\xAB</F><S>Jos\xC3\xA9"},
      {"cut inside a UTF-8 letter", "<P><S>Jos\xE9</S><F>Zo\xC3",
       "<P><S>Jos\xC3\xA9</S><F>Zo\xC3\x83"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pv::DecodedText d = pv::DecodeXmlBytes(c.bytes);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_TRUE(d.fellBack);
    EXPECT_EQ(c.text, d.text);
  }
}

TEST(TextDecoder, BytesInNoValidShapeAreRefused) {
  EXPECT_FALSE(pv::DecodeXmlBytes("\xFF\xFE<\0a", "").ok());  // cut inside a character
  // A high surrogate whose next unit is no low surrogate, and one at the very end.
  EXPECT_FALSE(pv::DecodeXmlBytes(std::string("\xFF\xFE<\0\0\xD8"
                                              "a\0/\0>\0",
                                              12),
                                  "")
                   .ok());
  EXPECT_FALSE(pv::DecodeXmlBytes(std::string("\xFE\xFF\0<\xD8\0\0a\0>", 10), "").ok());
  EXPECT_FALSE(pv::DecodeXmlBytes(std::string("\xFF\xFE<\0\0\xD8", 6), "").ok());
  EXPECT_FALSE(pv::DecodeXmlBytes("<?xml version='1.0' encoding='x-no-such'?><a/>", "").ok());
  // Four-byte units beyond Unicode's last character: not text in any reader's sense.
  EXPECT_FALSE(pv::DecodeXmlBytes("=,?ml; .chaz", "text/xml; charset=ucs-4").ok());
  // An HTML page and binary bytes decode, and the loader then refuses them.
  for (const std::string& bytes : {std::string("<html><body>Service Unavailable<br></body></html>"),
                                   std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)}) {
    CXmlDocument xml;
    EXPECT_FALSE(xml.LoadXML(pv::DecodeXmlBytes(bytes).text));
  }
}

TEST(TextDecoder, TextFilesLoseTheirMarkAndBecomeWindows1252) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"Windows-1252 as it is", "N - Caf\xE9\r\n", "N - Caf\xE9\r\n"},
      {"UTF-8 mark", "\xEF\xBB\xBFN - Caf\xC3\xA9\r\n", "N - Caf\xE9\r\n"},
      {"UTF-16LE mark", Utf16("N - Caf\xC3\xA9\r\n", false), "N - Caf\xE9\r\n"},
      {"UTF-16BE mark", Utf16("N - Caf\xC3\xA9\r\n", true), "N - Caf\xE9\r\n"},
      // A file cut one byte short, or with a stray byte at its end: the whole lines stay.
      {"UTF-16LE, odd last byte", Utf16("N - Caf\xC3\xA9\r\nI - Ill\r\n", false) + "\x1A",
       "N - Caf\xE9\r\nI - Ill\r\n"},
      {"UTF-16BE, odd last byte", Utf16("N - Caf\xC3\xA9\r\n", true) + std::string(1, '\0'),
       "N - Caf\xE9\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, pv::TextFileToCp1252(c.bytes)) << c.name;
}

TEST(TextDecoder, Utf16IniFilesOfOtherProgramsAreReadAndKeptUtf16) {
  TempFolder dir;
  const std::string file = dir.Write(
      "Connect.INI",
      Utf16("[Setup]\r\nServerName=SIMS-SRV\\SIMS2008\r\nDatabase=Green Hill\r\n", false));
  EXPECT_EQ("SIMS-SRV\\SIMS2008", pv::GetPrivateProfileString("setup", "ServerName", "?", file));
  EXPECT_EQ(2u, pv::ReadProfileSection("Setup", file).size());
  ASSERT_TRUE(pv::WritePrivateProfileString("Setup", "Database", "Oak Lane", file));
  EXPECT_EQ(Utf16("[Setup]\r\nServerName=SIMS-SRV\\SIMS2008\r\nDatabase=Oak Lane\r\n", false),
            TempFolder::Read(file));
  EXPECT_EQ("Oak Lane", pv::GetPrivateProfileString("Setup", "Database", "?", file));
}

}  // namespace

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

TEST(TextDecoder, BytesInNoValidShapeAreRefused) {
  EXPECT_FALSE(pv::DecodeXmlBytes("\xFF\xFE<\0a", "").ok());  // cut inside a character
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

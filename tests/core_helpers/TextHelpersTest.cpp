#include "core/DateHelpers.h"
#include "core/TextHelpers.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

namespace {

TEST(CleanString, BothModes) {
  struct Case {
    int mode;
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {0, "O'Brien & Sons <b>*?\"", "O Brien and Sons b"},
      {0, "100% of [pupil_name]", "100% of [pupil_name]"},
      {0, "it's 'quoted'", "it s  quoted "},
      {0, "a&&b", "aandandb"},
      {0, "line1\r\nline2\tend", "line1\r\nline2\tend"},
      {0, "", ""},
      {1, "a+b&c d", "a%2Bb%26c%20d"},
      {1, "already %26 encoded", "already%20%2526%20encoded"},
      {1, "key=value;x", "key%3Dvalue%3Bx"},
      {1, "Safe-_.~AZaz09", "Safe-_.~AZaz09"},
      {1, "O'Brien\r\n", "O%27Brien%0D%0A"},
      {1, "caf\xC3\xA9 \xE2\x82\xAC", "caf%E9%20%80"},  // Windows-1252 bytes: é, €
      {1, "", ""},
      {7, "a&b", "a%26b"},  // any mode but 0 is the form mode
  };
  for (const Case& c : cases) {
    std::string input = c.in;
    EXPECT_EQ(CleanString(input, c.mode), c.out) << "mode " << c.mode << ": " << c.in;
    EXPECT_EQ(input, c.in);
  }
}

// An upload's document goes as a form value in one pass, where it went through character
// references and then CleanString: the bytes must be those of the two steps, for every kind
// of character and for text that is not UTF-8 at all.
TEST(CleanString, AnXmlDocumentAsAFormValueIsTheTwoStepsInOne) {
  const std::string cases[] = {
      "",
      "<xml a=\"1 &amp; 2\"/>",
      "plain-_.~AZaz09",
      " %&+=?#;/\t\r\n",
      "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
      "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBD",
      "caf\xE9 \x80\x9F\xFF",  // Windows-1252, not UTF-8
      "\xC3",                  // cut short
      "\xED\xA0\x80",          // a surrogate
      "\xC0\xAF",              // overlong
      std::string("nul\0inside", 11),
  };
  for (const std::string& text : cases)
    EXPECT_EQ(CleanString(pv::XmlCharRefs(text), 1), XmlFormValue(text)) << text;
  // Long texts of mixed letters, so that the buffer has to grow.
  std::string mixed;
  unsigned seed = 7;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    static const char* const kPieces[] = {
        "a", "<", "&", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\r\n", "9"};
    mixed += kPieces[(seed >> 16) % 9];
  }
  EXPECT_EQ(CleanString(pv::XmlCharRefs(mixed), 1), XmlFormValue(mixed));
  const std::string ascii(4000, 'x');
  std::string allWide;
  for (int i = 0; i < 3000; ++i) allWide += "\xF0\x9F\x98\x80";
  EXPECT_EQ(CleanString(pv::XmlCharRefs(allWide), 1), XmlFormValue(allWide));
  EXPECT_EQ(CleanString(pv::XmlCharRefs(ascii + allWide), 1), XmlFormValue(ascii + allWide));
}

TEST(CleanString, QuoteSqlLeavesNoWayOutOfTheQuotes) {
  EXPECT_EQ(QuoteSql("O'Brien"), "'O Brien'");
  EXPECT_EQ(QuoteSql("x' OR '1'='1"), "'x  OR  1 = 1'");
  EXPECT_EQ(QuoteSql(""), "''");
}

// The bytes of a text's first characters: a character is its lead byte and the
// continuation bytes after it, and a text of no more bytes than the width is kept whole.
TEST(TextWidths, TheFirstCharactersOfAText) {
  struct Case {
    std::string text;
    size_t width;
    size_t kept;
  };
  const std::vector<Case> cases = {
      {"", 0, 0},
      {"a", 0, 0},
      {"abc", 2, 2},
      {"abc", 3, 3},
      {"abc", 4, 3},
      {"\xC3\xA9\xC3\xA9", 1, 2},  // two characters of two bytes each
      {"\xC3\xA9\xC3\xA9", 2, 4},
      {"\xC3\xA9\xC3\xA9", 3, 4},
      {"a\xE2\x82\xAC"
       "b",
       2, 4},                  // a three-byte character kept whole
      {"\x80\x80\x80", 1, 3},  // continuation bytes alone belong to no character
      {"\x80"
       "a\x80"
       "b",
       1, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.kept, Utf8CharsLength(c.text, c.width)) << c.text << " " << c.width;
    bool cut = false;
    EXPECT_EQ(c.text.substr(0, c.kept), CutToCharacters(c.text, c.width, &cut));
    EXPECT_EQ(c.kept < c.text.size(), cut);
  }
}

TEST(DateHelpers, DateToText) {
  EXPECT_EQ(DateToText(1), "N/A");
  EXPECT_EQ(DateToText(0), "No date provided");
  EXPECT_EQ(DateToText(2), "No date provided");
  EXPECT_EQ(DateToText(1706796309), "01/02/2024");
  EXPECT_EQ(DateToText(1719874799), "01/07/2024");  // 23:59:59 summer time, still the 1st locally
  EXPECT_EQ(AddOneDay(1706796309), 1706796309 + 86400);
}

TEST(DateHelpers, ParseDateText) {
  struct Case {
    std::string date;
    std::string time;
    PvTime expected;
    std::int32_t result;
  };
  const std::vector<Case> cases = {
      {"1-2-2024", "14:05:09", 1706796309, kDateParseOk},
      {"01-02-2024", "14:05:09", 1706796309, kDateParseOk},
      {"01/02/2024", "", 1706745600, kDateParseOk},
      {"12-3-2024", "00:00:00", 1710201600, kDateParseOk},
      {"12-10-2024", "", 1728687600, kDateParseOk},  // summer time: 23:00 UTC the day before
      {"1/2/2024", "14:05:09", 0, kDateParseOk},     // only "-" dates are padded
      {"01-01-1900", "00:00:00", 0, kDateParseOk},
      {"NO DATE PROVIDED", "10:00:00", 0, kDateParseOk},
      {"", "", 0, kDateParseOk},
      {"1-2-24", "", 0, kDateParseOk},  // 7 characters or fewer
      {"00/02/2024", "", 0, kDateParseOk},
      {"31-02-2024", "", 1709337600, kDateParseOk},  // rolls over into 2 March
      {"01-13-2024", "", 0, kDateParseOutOfRange},
      {"01/02/2024", "24:00:00", 0, kDateParseOutOfRange},
      {"01/02/1850", "", 0, kDateParseOutOfRange},
      {"01-01-1900", "00:00:01", 0, kDateParseUnrepresentable},
      {"01/01/3001", "", 0, kDateParseUnrepresentable},
      {"01/02/2024", "14:5", 1706745600, kDateParseOk},  // a short time counts as midnight
  };
  for (const Case& c : cases) {
    std::int32_t result = 12345;
    EXPECT_EQ(ParseDateText(c.date, c.time, &result), c.expected) << c.date << " " << c.time;
    EXPECT_EQ(result, c.result) << c.date << " " << c.time;
  }
  EXPECT_EQ(ParseDateText("1-2-2024", "14:05:09"), 1706796309);
}

TEST(DateHelpers, SplitXMLDateTime) {
  struct Case {
    std::string in;
    std::string date;
    std::string time;
  };
  const std::vector<Case> cases = {
      {"2024-03-07T08:05:09", "07/03/2024", "08:05:09"},
      {"2024-12-31T23:59:59", "31/12/2024", "23:59:59"},
      {"2024-12-31T23:59:59.123+01:00", "31/12/2024", "23:59:59"},
      {"2024-1T", "-1/1/2024", ""},  // malformed but never out of bounds
      {"7T08:05", "7//7", "08:05"},
      {"24T1", "24//24", "1"},
      {"", "", ""},  // empty element: no date, not the last one
      {"T10:00:00", "", ""},
  };
  TwoStringRecord pair{"stale", "stale"};
  for (const Case& c : cases) {
    const TwoStringRecord copy = SplitXMLDateTime(c.in, pair);
    EXPECT_EQ(pair.One, c.date) << c.in;
    EXPECT_EQ(pair.Two, c.time) << c.in;
    EXPECT_EQ(copy.One, pair.One);
    EXPECT_EQ(copy.Two, pair.Two);
  }
}

}  // namespace

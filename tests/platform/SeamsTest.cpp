/*
 * Checks the replaceable clock, prompter and machine facts, and the conversions between
 * Windows-1252, UTF-8 and XML character references. The clock test puts a fixed clock behind
 * GetClock and takes it away again. The prompter test queues answers, asks its questions through
 * the interface, then reads back the recorded calls. The codec tests are tables of bytes and
 * expected results, with the reversible cases run in both directions.
 */
#include "platform/Clock.h"
#include "platform/MachineFacts.h"
#include "platform/Prompter.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace pv;

namespace {

TEST(Clock, ProcessClockCanBeFixedAndRestored) {
  CFixedClock fixed(1700000000);  // 14 Nov 2023 22:13:20 UTC
  // GetClock now reaches this local object itself, not a copy: Advance shows through it below. It
  // must therefore be taken out again before the object goes out of scope.
  SetClock(&fixed);
  EXPECT_EQ(1700000000, GetClock().Now());
  fixed.Advance(60);
  EXPECT_EQ(1700000060, GetClock().Now());
  SetClock(nullptr);
  // With the fixed clock gone the real time is back, which is later than the fixed moment.
  EXPECT_GT(GetClock().Now(), 1700000000);

  setenv("TZ", "Europe/London", 1);
  // Makes the C library take up the new TZ, so the hours below do not depend on the machine's own
  // zone.
  tzset();
  struct Case {
    std::time_t t;
    int hour;
    int isdst;
  };
  const Case cases[] = {
      {1700000000, 22, 0},  // winter: GMT
      {1690000000, 5, 1},   // 22 Jul 2023 04:26:40 UTC is 05:26:40 BST
  };
  for (const Case& c : cases) {
    std::tm tm = LocalTime(c.t);
    EXPECT_EQ(c.hour, tm.tm_hour) << c.t;
    EXPECT_EQ(c.isdst, tm.tm_isdst) << c.t;
  }
}

TEST(ScriptedPrompter, AnswersInOrderRecordsAndRunsDry) {
  CScriptedPrompter prompter;
  IPrompter& p = prompter;
  // Four answers are queued for the five questions below, so that the last one finds the queue
  // empty.
  prompter.Push(IDYES);
  prompter.PushPath("/tmp/chosen.csv");
  prompter.PushFields({{"Password", "secret"}}, IDOK);
  prompter.Push(IDCANCEL);

  EXPECT_EQ(IDYES, p.MessageBox("Delete?", "Parvisto", MB_YESNO | MB_ICONQUESTION));
  std::string path = "proposed.csv";
  EXPECT_TRUE(p.ChooseFile("Export", "CSV files (*.csv)|*.csv", true, path));
  EXPECT_EQ("/tmp/chosen.csv", path);
  std::map<std::string, std::string> fields{{"User", "admin"}};
  EXPECT_EQ(IDOK, p.RunDialog("LoginDlg", fields));
  // The queued fields are merged into the caller's map: Password is added and User, which the
  // answer did not name, stays.
  EXPECT_EQ("admin", fields["User"]);
  EXPECT_EQ("secret", fields["Password"]);
  std::string folder = "/start";
  // A queued IDCANCEL comes back as false from a chooser, and the caller's path is left as it was.
  EXPECT_FALSE(p.ChooseFolder("Pick", folder));
  EXPECT_EQ("/start", folder);
  EXPECT_FALSE(prompter.RanDry());

  // With no answer left the result is IDCANCEL, even for a box that offers only OK, and RanDry
  // turns true.
  EXPECT_EQ(IDCANCEL, p.MessageBox("More?", "Parvisto", MB_OK));
  EXPECT_TRUE(prompter.RanDry());

  // Each call is recorded as it was asked, before the answer is applied: the path is still
  // proposed.csv, not /tmp/chosen.csv, and the dialog's fields hold no Password yet.
  const auto& calls = prompter.Calls();
  ASSERT_EQ(5u, calls.size());
  EXPECT_EQ("MessageBox", calls[0].kind);
  EXPECT_EQ("Delete?", calls[0].text);
  EXPECT_EQ("Parvisto", calls[0].caption);
  EXPECT_EQ(MB_YESNO | MB_ICONQUESTION, calls[0].style);
  EXPECT_EQ("ChooseFile", calls[1].kind);
  EXPECT_TRUE(calls[1].save);
  EXPECT_EQ("proposed.csv", calls[1].path);
  EXPECT_EQ("LoginDlg", calls[2].name);
  EXPECT_EQ("admin", calls[2].fields.at("User"));
  EXPECT_EQ(0u, calls[2].fields.count("Password"));
  EXPECT_FALSE(calls[3].ranDry);
  EXPECT_TRUE(calls[4].ranDry);
}

TEST(MachineFacts, LocaleIdsAndFixedAnswers) {
  struct Case {
    const char* name;
    int id;
  };
  // Each English locale here has its own id, with or without an encoding suffix. "C", "C.UTF-8"
  // and an empty name count as British, 2057, and the other languages give 0.
  const Case cases[] = {
      {"en_GB.UTF-8", 2057}, {"en_US.UTF-8", 1033}, {"en_AU", 3081}, {"en_IE.UTF-8", 6153},
      {"en_NZ.UTF-8", 5129}, {"C", 2057},           {"", 2057},      {"C.UTF-8", 2057},
      {"de_DE.UTF-8", 0},    {"fr_FR", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.id, CMachineFacts::LocaleIdFromName(c.name)) << c.name;

  CMachineFacts real;
  // Two characters are enough for one or two digits of major version: "12.0" gives 12, and "9.0"
  // gives "9.", where atoi stops at the dot.
  EXPECT_GE(std::atoi(real.MediaPlayerVersion().substr(0, 2).c_str()), 9)
      << "counts as a current player";
  EXPECT_FALSE(real.OsText().empty());
  EXPECT_EQ(std::string::npos, real.OsText().find("XP"));

  CFixedMachineFacts fixed;
  fixed.soundDevice = false;
  fixed.localeId = 1033;
  IMachineFacts& facts = fixed;
  EXPECT_FALSE(facts.HasSoundDevice());
  EXPECT_EQ(1033, facts.LocaleId());
}

TEST(TextCodec, ConvertsBetweenWindows1252AndUtf8) {
  struct Case {
    std::string cp1252;
    std::string utf8;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"Caf\xE9", "Caf\xC3\xA9"},
      {"\x80 \x93quoted\x94 \xA3", "\xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D \xC2\xA3"},
      {"\xFF", "\xC3\xBF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.utf8, Cp1252ToUtf8(c.cp1252)) << c.cp1252;
    EXPECT_EQ(c.cp1252, Utf8ToCp1252(c.utf8)) << c.utf8;
  }
  // The literal is split because a hex escape takes every hex digit after it: unsplit, the "b"
  // would become part of \xAD. The three bytes are one character and so give one '?'.
  EXPECT_EQ("a?b", Utf8ToCp1252("a\xE4\xB8\xAD"
                                "b"))
      << "not in Windows-1252";
  EXPECT_EQ("x?y", Utf8ToCp1252("x\xF0\x9F\x98\x80y")) << "four-byte character";
  EXPECT_EQ("x?y", Utf8ToCp1252("x\xFFy")) << "invalid UTF-8";
  EXPECT_EQ("a?", Utf8ToCp1252("a\xE2\x82")) << "cut sequence";
  // E2 is followed by no continuation byte, so it alone becomes '?' and "AB" stays. C3 before "("
  // goes the same way. F0 9F is one unfinished sequence and gives a single '?', with the blank
  // after it kept.
  EXPECT_EQ("?AB ?(? x", Utf8ToCp1252("\xE2"
                                      "AB \xC3(\xF0\x9F x"))
      << "a broken sequence takes no plain text with it";
  EXPECT_EQ("?", Cp1252ToUtf8("\x81")) << "undefined in Windows-1252";
}

// The code page's own letters in 0x80 to 0x9F, both ways, and what becomes of everything
// it cannot hold: one '?' a character, nothing for a tag character.
TEST(TextCodec, EveryCharacterOfTheCodePageAndWhatItCannotHold) {
  // Indexed by byte minus 0x80. The five null entries, 0x81, 0x8D, 0x8F, 0x90 and 0x9D, are the
  // bytes to which the code page gives no character.
  const char* const high[32] = {
      "\u20AC", nullptr,  "\u201A", "\u0192", "\u201E", "\u2026", "\u2020", "\u2021",
      "\u02C6", "\u2030", "\u0160", "\u2039", "\u0152", nullptr,  "\u017D", nullptr,
      nullptr,  "\u2018", "\u2019", "\u201C", "\u201D", "\u2022", "\u2013", "\u2014",
      "\u02DC", "\u2122", "\u0161", "\u203A", "\u0153", nullptr,  "\u017E", "\u0178"};
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string byte(1, static_cast<char>(b));
    // From 0xA0 up the byte value is also the Unicode code point, so its two UTF-8 bytes can be
    // computed: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
    std::string utf8 = b >= 0xA0 ? std::string{static_cast<char>(0xC0 | (b >> 6)),
                                               static_cast<char>(0x80 | (b & 0x3F))}
                                 : std::string(high[b - 0x80] ? high[b - 0x80] : "?");
    EXPECT_EQ(utf8, Cp1252ToUtf8(byte)) << std::hex << b;
    // An undefined byte has become '?', which converts back to '?' and not to the byte, so there
    // is no return trip to check.
    if (b < 0xA0 && !high[b - 0x80]) continue;
    EXPECT_EQ(byte, Utf8ToCp1252(utf8)) << std::hex << b;
  }
  struct Case {
    const char* name;
    std::string utf8, cp1252;
  };
  // The number of marks matters as much as their presence. The nine bytes of the three overlong
  // forms give three, one a sequence, while two stray continuation bytes give two. The NUL case
  // states its length because a string built from the bare literal would end at the NUL.
  const Case cases[] = {
      {"a C1 control the code page lacks", "a\u0081b", "a?b"},
      {"a letter beyond it", "\u0100\u4E2D", "??"},
      {"a tag character", "a\U000E0041b", "ab"},
      {"a surrogate", "a\xED\xA0\x80z", "a?z"},
      {"overlong forms", "\xC0\x80\xE0\x80\xAF\xF0\x80\x80\x80", "???"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "?"},
      {"lead bytes that start nothing", "\xF5\xF8\xFE", "???"},
      {"a stray continuation byte", "a\x80\xBFz", "a??z"},
      {"a cut sequence before plain text", "\xE2\x82z", "?z"},
      {"NUL", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.cp1252, Utf8ToCp1252(c.utf8)) << c.name;
}

// What goes to a reader that may take the document as UTF-8 or as the code page: every
// letter beyond ASCII as its character reference, whichever of the two the text was in.
TEST(TextCodec, LettersBeyondAsciiBecomeCharacterReferences) {
  struct Case {
    const char* name;
    std::string text, refs;
  };
  // The numbers are decimal code points: C5 81 is 5 * 64 + 1 = 321. A lone E9 before "<" is not
  // valid UTF-8, so that text is read as Windows-1252 and gives 233. Markup characters pass
  // through unescaped.
  const Case cases[] = {
      {"ASCII stays", "<a b=\"O'Neil\"/>", "<a b=\"O'Neil\"/>"},
      {"UTF-8 letters", "<a>\xC5\x81ukasz Zo\xC3\xAB</a>", "<a>&#321;ukasz Zo&#235;</a>"},
      {"a four-byte character", "x\xF0\x9F\x98\x80y", "x&#128512;y"},
      {"a Windows-1252 name", "<a>Jos\xE9</a>", "<a>Jos&#233;</a>"},
      {"Windows-1252 euro and quotes", "\x80 \x93q\x94", "&#8364; &#8220;q&#8221;"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.refs, XmlCharRefs(c.text)) << c.name;
}

}  // namespace

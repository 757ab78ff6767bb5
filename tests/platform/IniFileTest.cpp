#include "platform/IniFile.h"
#include "platform/ProfileProblems.h"
#include "platform/ProfileReadBatch.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>
#include <csignal>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pv;

namespace {

const char* const kSample =
    "\xEF\xBB\xBF[Settings]\r\n"
    "SchName=  Green Hill School  \r\n"
    "Quoted=\"  padded \"\r\n"
    "Single='x'\r\n"
    "Unbalanced=\"open\r\n"
    ";Commented=1\r\n"
    "NoEqualsSign\r\n"
    "  Spaced Key  =  7  \r\n"
    "Dup=first\r\n"
    "Dup=second\r\n"
    "Empty=\r\n"
    "\r\n"
    "[settings]\n"
    "Late=in a second header of the same section\n"
    "[ Other ]\n"
    "SchName=other section\n"
    "Bytes=Caf\xE9 \x80\n"
    "LastLine=no line end";

TEST(IniFileRead, TextsAsTheWindowsCallReadsThem) {
  TempFolder dir;
  const std::string file = dir.Write("a.ini", kSample);
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    const char* expected;
  };
  const Case cases[] = {
      {"SETTINGS", "schname", "d", "Green Hill School"},
      {"Settings", "Quoted", "d", "  padded "},
      {"Settings", "Single", "d", "x"},
      {"Settings", "Unbalanced", "d", "\"open"},
      {"Settings", "Commented", "d", "d"},
      {"Settings", ";Commented", "d", "d"},
      {"Settings", "NoEqualsSign", "d", "d"},
      {"Settings", "spaced key", "d", "7"},
      {"Settings", "Dup", "d", "first"},
      {"Settings", "Empty", "d", ""},
      {"Settings", "Missing", "def  ", "def"},
      {"Settings", "Late", "d", "d"},
      {"other", "SchName", "d", "other section"},
      {"Other", "Bytes", "d", "Caf\xE9 \x80"},
      {"Other", "LastLine", "d", "no line end"},
      {"Missing", "SchName", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, GetPrivateProfileString(c.section, c.key, c.def, file))
        << c.section << "/" << c.key;

  EXPECT_EQ("fallback",
            GetPrivateProfileString("Settings", "SchName", "fallback", dir.File("nofile.ini")));
}

TEST(IniFileRead, TextsAreCutToTheBuffer) {
  TempFolder dir;
  const std::string longValue(300, 'v');
  // A name in UTF-8 whose last letter straddles the cut, and one in Windows-1252 bytes.
  const std::string utf8 = std::string(252, 'a') + "Z\xC3\xA9\xC3\xA9";
  const std::string ansi = std::string(252, 'a') + "Z\xE9\xE9";
  const std::string euro = std::string(251, 'a') + "\xE2\x82\xAC\xE2\x82\xAC";
  const std::string file =
      dir.Write("a.ini", "[S]\r\nLong=" + longValue + "\r\nQ=\"abcdef\"\r\nUtf8=" + utf8 +
                             "\r\nAnsi=" + ansi + "\r\nEuro=" + euro + "\r\n");
  struct Case {
    const char* key;
    std::string def;
    size_t bufferSize;
    std::string expected;
  };
  const Case cases[] = {
      {"Long", "", 255, std::string(254, 'v')},
      {"Long", "", 10, std::string(9, 'v')},
      {"Long", "", 301, longValue},
      {"Long", "", 1, ""},
      {"Long", "", 0, ""},
      {"Q", "", 4, "abc"},
      {"Missing", std::string(260, 'd'), 255, std::string(254, 'd')},
      {"Missing", "abcdef", 4, "abc"},
      // A cut never splits a UTF-8 character: the whole of it goes.
      {"Utf8", "", 255, std::string(252, 'a') + "Z"},
      {"Euro", "", 255, std::string(251, 'a') + "\xE2\x82\xAC"},
      {"Euro", "", 254, std::string(251, 'a')},
      {"Utf8", "", 300, utf8},
      {"Missing", utf8, 255, std::string(252, 'a') + "Z"},
      {"Ansi", "", 255, std::string(252, 'a') + "Z\xE9"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, GetPrivateProfileString("S", c.key, c.def, file, c.bufferSize))
        << c.key << " buffer " << c.bufferSize;
}

TEST(IniFileRead, IntegersAsTheWindowsCallParsesThem) {
  struct Case {
    const char* value;  // nullptr: key missing
    int def;
    int expected;
    bool reported;  // a value that is not wholly a number is reported with its key
  };
  const Case cases[] = {
      {nullptr, 42, 42, false},
      {"", 42, 42, false},
      {"   ", 42, 42, false},
      {"12", 0, 12, false},
      {"12abc", 0, 12, true},
      {"abc", 5, 0, true},
      {"-600", 0, -600, false},
      {"+7", 0, 7, false},
      {" 15 ", 0, 15, false},
      {"\"33\"", 0, 33, false},
      {"0x1A", 0, 26, false},
      {"0X1f", 0, 31, false},
      {"0x", 9, 0, true},
      {"0o17", 0, 15, false},
      {"0b101", 0, 5, false},
      {"-0x10", 0, -16, false},
      {"007", 0, 7, false},
      {"1 2", 0, 1, true},
      {"4294967295", 0, -1, false},
      {"2147483648", 0, INT32_MIN, false},
      {"-", 3, 0, true},
      {"1.9", 0, 1, true},
  };
  TempFolder dir;
  ForgetProfileProblems();
  for (const Case& c : cases) {
    std::string content = "[S]\r\nOther=1\r\n";
    if (c.value) content += std::string("Key=") + c.value + "\r\n";
    const std::string file = dir.Write("int.ini", content);
    EXPECT_EQ(c.expected, GetPrivateProfileInt("s", "KEY", c.def, file))
        << (c.value ? c.value : "(missing)");
    const auto problems = TakeProfileProblems();
    ASSERT_EQ(problems.size(), c.reported ? 1u : 0u) << c.value;
    if (c.reported) {
      EXPECT_NE(problems[0].find("[s] KEY=" + std::string(c.value) + " is not a number"),
                std::string::npos)
          << problems[0];
    }
  }
}

// A damaged settings file keeps every key that can still be read, and keeps it through a
// write: a header that lost its "]" (first or later), bytes before the first header, binary
// lines, a file cut short. A well-formed file reads as Windows reads it: keys above the
// first header belong to no section.
TEST(IniFileRead, DamagedFilesKeepEveryReadableKey) {
  struct Expect {
    const char* section;
    const char* key;
    const char* value;  // "" when the key must read as missing
  };
  struct Case {
    const char* name;
    std::string content;
    std::vector<Expect> expect;
    const char* problem;      // a line reported for the file, or nullptr
    bool newSection = false;  // a new key of SETTINGS goes into a section of its own
  };
  const std::vector<Expect> all = {{"SETTINGS", "SchID", "42"},
                                   {"Settings", "WSID", "3"},
                                   {"SETTINGS", "DataFilePath", "S:\\Data"}};
  const std::string keys = "SchID=42\r\nWSID=3\r\nDataFilePath=S:\\Data\r\n";
  const std::vector<Case> cases = {
      {"first header cut", "[SETTINGS\r\n" + keys, all, "line 1 \"[SETTINGS\" has no \"]\""},
      {"first header cut, then another section",
       "[SETTINGS \r\n" + keys + "[Other]\r\nSchID=7\r\n",
       {all[0], all[1], all[2], {"Other", "SchID", "7"}},
       "has no \"]\""},
      {"header behind binary bytes", std::string("\0\0\x01[SETTINGS]\r\n", 15) + keys, all,
       "line 1 \"???[SETTINGS]\" is not a section header", true},
      {"header without \"[\"", "SETTINGS]\r\n" + keys, all, "is not a section header", true},
      {"empty header", "[\r\n" + keys, all, "line 1 \"[\" has no \"]\"", true},
      {"UTF-16 header", std::string("\xFF\xFE[\0S\0]\0\r\0\n\0", 12) + "\r\n" + keys, all,
       "is not a section header", true},
      {"later header cut, inside a good section",
       "[SETTINGS]\r\nSchID=42\r\n[Broken\r\nWSID=3\r\nDataFilePath=S:\\Data\r\n[Other]\r\nX=1\r\n",
       {all[0], all[1], all[2], {"Broken", "WSID", ""}, {"Other", "X", "1"}, {"Other", "WSID", ""}},
       "line 3 \"[Broken\" has no \"]\""},
      {"two cut headers: a new key is the first one's only",
       "[SETTINGS\r\n" + keys + "[Other\r\nX=1\r\n",
       {all[0],
        all[1],
        all[2],
        {"Other", "X", "1"},
        {"Other", "AudioPath", ""},
        {"SETTINGS", "X", ""}},
       "line 1 \"[SETTINGS\" has no \"]\""},
      {"cut header naming another section",
       "[ListCtrls\r\nCO=5\r\n[SETTINGS]\r\n" + keys,
       {all[0], all[1], all[2], {"ListCtrls", "CO", "5"}, {"SETTINGS", "CO", ""}},
       "has no \"]\""},
      {"binary lines in a section",
       "[SETTINGS]\r\nSchID=42\r\n" + std::string("\x01\x02\xFF\xFE\0\0junk\r\n", 12) +
           "WSID=3\r\n\x80\x81\x82\r\nDataFilePath=S:\\Data\r\n",
       all, nullptr},
      {"cut in a value",
       "[SETTINGS]\r\nSchID=42\r\nWSID=3\r\nDataFilePath=S:\\Da",
       {all[0], all[1], {"SETTINGS", "DataFilePath", "S:\\Da"}},
       nullptr},
      {"cut in a key name",
       "[SETTINGS]\r\nSchID=42\r\nWSID=3\r\nDataFi",
       {all[0], all[1], {"SETTINGS", "DataFilePath", ""}},
       nullptr},
      {"cut in the header", "[SETT", {{"SETTINGS", "SchID", ""}}, "has no \"]\"", true},
      {"empty", "", {{"SETTINGS", "SchID", ""}}, nullptr, true},
      {"well-formed, a key above the first header",
       "SchID=9\r\n[SETTINGS]\r\nWSID=3\r\n",
       {{"SETTINGS", "SchID", ""}, all[1]},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string file = dir.Write("PVLocalSettings.INI", c.content);
    ForgetProfileProblems();
    const auto check = [&] {
      for (const Expect& e : c.expect)
        EXPECT_EQ(e.value, GetPrivateProfileString(e.section, e.key, "", file))
            << e.section << "/" << e.key;
    };
    check();
    const auto problems = TakeProfileProblems();
    if (c.problem) {
      ASSERT_FALSE(problems.empty());
      EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    } else {
      EXPECT_TRUE(problems.empty()) << problems[0];
    }
    // A write of another key leaves what was read readable and adds no header that would
    // hide it; the damaged bytes stay as they were.
    ASSERT_TRUE(WritePrivateProfileString("SETTINGS", "AudioPath", "S:\\Audio", file));
    check();
    EXPECT_EQ("S:\\Audio", GetPrivateProfileString("SETTINGS", "AudioPath", "", file));
    std::string rest = TempFolder::Read(file);
    rest.erase(rest.find("AudioPath=S:\\Audio\r\n"), 20);
    const auto count = [](const std::string& text, const std::string& what) {
      size_t n = 0;
      for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
      return n;
    };
    // A section whose keys stand only above every readable header gets a header of its
    // own at the end for the new key; the damaged lines stay as they were.
    if (count(rest, "[SETTINGS]\r\n") > count(c.content, "[SETTINGS]\r\n")) {
      EXPECT_TRUE(c.newSection) << "a header was added";
      rest.erase(rest.rfind("[SETTINGS]\r\n"));
    } else {
      EXPECT_FALSE(c.newSection) << "no header was added";
    }

    if (rest.size() == c.content.size() + 2) rest.erase(rest.size() - 2);  // line end added
    EXPECT_EQ(c.content, rest);
  }
}

TEST(IniFileRead, ListsTheKeysOfASection) {
  TempFolder dir;
  const std::string file = dir.Write("a.ini", kSample);
  const auto keys = ReadProfileSection("other", file);
  ASSERT_EQ(3u, keys.size());
  EXPECT_EQ("SchName", keys[0].first);
  EXPECT_EQ("other section", keys[0].second);
  EXPECT_EQ("LastLine", keys[2].first);
  EXPECT_EQ("no line end", keys[2].second);
  EXPECT_TRUE(ReadProfileSection("none", file).empty());

  // From a damaged file, as reads find them: the readable header's keys, then those below a
  // cut header of the same name that it does not hold.
  const std::string damaged =
      dir.Write("c.ini", "[SETTINGS\r\nSchID=42\r\nWSID=3\r\n[SETTINGS]\r\nX=1\r\nSchID=9\r\n");
  const auto listed = ReadProfileSection("settings", damaged);
  ASSERT_EQ(3u, listed.size());
  EXPECT_EQ("X", listed[0].first);
  EXPECT_EQ("SchID", listed[1].first);
  EXPECT_EQ("9", listed[1].second);
  EXPECT_EQ("WSID", listed[2].first);
  EXPECT_EQ("9", GetPrivateProfileString("SETTINGS", "SchID", "", damaged));
}

// Reads keep the file's text between reads; whatever another program or workstation does
// to the file between two reads, the second read sees it.
TEST(IniFileRead, SeesEveryChangeMadeBetweenReads) {
  struct Change {
    const char* what;
    std::function<void(const std::string& file)> make;
    const char* value;  // A as the next read gives it
  };
  const auto keepTimes = [](const std::string& file, const struct stat& before) {
    const timespec times[2] = {before.st_atim, before.st_mtim};
    utimensat(AT_FDCWD, file.c_str(), times, 0);
  };
  const std::vector<Change> changes = {
      // A new file of the same size put in its place, its times set back to the old one's.
      {"replaced",
       [&](const std::string& file) {
         struct stat before {};
         stat(file.c_str(), &before);
         std::ofstream(file + ".new", std::ios::binary) << "[S]\r\nA=2\r\n";
         std::rename((file + ".new").c_str(), file.c_str());
         keepTimes(file, before);
       },
       "2"},
      {"rewritten in place, longer",
       [](const std::string& file) {
         std::ofstream(file, std::ios::binary | std::ios::trunc) << "[S]\r\nA=longer\r\n";
       },
       "longer"},
      {"removed", [](const std::string& file) { std::remove(file.c_str()); }, "none"},
      {"a key written by this program",
       [](const std::string& file) { WritePrivateProfileString("S", "A", "3", file); }, "3"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    TempFolder dir;
    const std::string file = dir.Write("shared.ini", "[S]\r\nA=1\r\n");
    EXPECT_EQ("1", GetPrivateProfileString("S", "A", "none", file));
    change.make(file);
    EXPECT_EQ(change.value, GetPrivateProfileString("S", "A", "none", file));
    EXPECT_EQ(change.value, GetPrivateProfileString("s", "a", "none", file));
  }
  // A file that was missing at one read and is there at the next.
  TempFolder dir;
  EXPECT_EQ("none", GetPrivateProfileString("S", "A", "none", dir.File("late.ini")));
  dir.Write("late.ini", "[S]\r\nA=4\r\n");
  EXPECT_EQ("4", GetPrivateProfileString("S", "A", "none", dir.File("late.ini")));
}

// Reads in a batch (a start reading dozens of keys) look at each file once and so give
// the keys of one version of it; the program's own writes show at once, the changes of
// others at the first read after the batch, and a batch on one thread leaves the reads of
// another as they were.
TEST(IniFileRead, ABatchOfReadsLooksAtEachFileOnce) {
  TempFolder dir;
  const std::string file = dir.Write("shared.ini", "[S]\r\nA=1\r\nB=1\r\n");
  const std::string missing = dir.File("missing.ini");
  {
    ProfileReadBatch batch;
    EXPECT_EQ("1", GetPrivateProfileString("S", "A", "none", file));
    EXPECT_EQ("none", GetPrivateProfileString("S", "A", "none", missing));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "[S]\r\nA=2\r\nB=2\r\n";
    dir.Write("missing.ini", "[S]\r\nA=5\r\n");
    EXPECT_EQ("1", GetPrivateProfileString("S", "B", "none", file));
    EXPECT_EQ("none", GetPrivateProfileString("S", "A", "none", missing));
    {
      ProfileReadBatch inner;
      EXPECT_EQ("1", GetPrivateProfileString("S", "A", "none", file));
    }
    EXPECT_EQ("1", GetPrivateProfileString("S", "A", "none", file));
    std::string otherThread;
    std::thread([&] { otherThread = GetPrivateProfileString("S", "B", "none", file); }).join();
    EXPECT_EQ("2", otherThread);
    ASSERT_TRUE(WritePrivateProfileString("S", "C", "3", file));
    EXPECT_EQ("3", GetPrivateProfileString("S", "C", "none", file));
    EXPECT_EQ("2", GetPrivateProfileString("S", "A", "none", file));
    // A file this program makes within the batch, looked at while it was not there.
    const std::string made = dir.File("made.ini");
    EXPECT_EQ("none", GetPrivateProfileString("S", "D", "none", made));
    ASSERT_TRUE(WritePrivateProfileString("S", "D", "4", made));
    EXPECT_EQ("4", GetPrivateProfileString("S", "D", "none", made));
  }
  EXPECT_EQ("5", GetPrivateProfileString("S", "A", "none", missing));
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "[S]\r\nA=longer\r\n";
  EXPECT_EQ("longer", GetPrivateProfileString("S", "A", "none", file));
}

TEST(IniFileWrite, ChangesOneKeyAndKeepsTheRestByteForByte) {
  struct Case {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  };
  const Case cases[] = {
      {"replace in place, keeping the stored spelling and LF",
       "; top\n[SETTINGS]\nAddYr=1\nX = 2\n\n[Other]\nAddYr=9\n", "settings", "ADDYR", "5",
       "; top\n[SETTINGS]\nAddYr=5\nX = 2\n\n[Other]\nAddYr=9\n"},
      {"replace spaced key", "[S]\r\n  Key  =  old  \r\nB=1\r\n", "S", "key", "new",
       "[S]\r\nKey=new\r\nB=1\r\n"},
      {"replace the last line without a line end", "[S]\r\nA=1", "S", "A", "2", "[S]\r\nA=2\r\n"},
      {"append to the section, before the blank lines", "[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n", "s",
       "New", "v", "[S]\r\nA=1\r\nNew=v\r\n\r\n[T]\r\nB=2\r\n"},
      {"append to the last section without a line end", "[S]\r\nA=1", "S", "B", "2",
       "[S]\r\nA=1\r\nB=2\r\n"},
      {"append to an empty section", "[S]\n[T]\n", "S", "A", "1", "[S]\nA=1\r\n[T]\n"},
      {"new section at the end", "[S]\r\nA=1\r\n", "New", "K", "v",
       "[S]\r\nA=1\r\n[New]\r\nK=v\r\n"},
      {"new section after a last line without a line end", "[S]\nA=1", "T", "K", "v",
       "[S]\nA=1\r\n[T]\r\nK=v\r\n"},
      {"commented key is not the key", "[S]\r\n;A=1\r\n", "S", "A", "2", "[S]\r\n;A=1\r\nA=2\r\n"},
      {"only the first of duplicate keys", "[S]\r\nA=1\r\nA=2\r\n", "S", "A", "3",
       "[S]\r\nA=3\r\nA=2\r\n"},
      {"bytes other than ASCII kept", "[S]\r\nN=Caf\xE9\r\nA=1\r\n", "S", "A", "\x80",
       "[S]\r\nN=Caf\xE9\r\nA=\x80\r\n"},
      {"line breaks in a value cannot add keys", "[S]\r\n", "S", "A", "x\r\n[T]\nB=1",
       "[S]\r\nA=x  [T] B=1\r\n"},
      {"empty value", "[S]\r\nA=1\r\n", "S", "A", "", "[S]\r\nA=\r\n"},
      {"a last line ending in a bare CR keeps its value", "[S]\r\nA=1\r", "T", "K", "v",
       "[S]\r\nA=1\r\n[T]\r\nK=v\r\n"},
      // A key above every header belongs to no section: reads pass it over, so a write
      // neither changes it nor leaves it where reads would now find it.
      {"a stray key above the first header stays as it was", "SchID=9\r\n[SETTINGS]\r\nWSID=3\r\n",
       "SETTINGS", "SchID", "5", "SchID=9\r\n[SETTINGS]\r\nWSID=3\r\nSchID=5\r\n"},
      {"a stray key in a file without a header stays as it was", "SchID=9\r\n", "SETTINGS", "SchID",
       "5", "SchID=9\r\n[SETTINGS]\r\nSchID=5\r\n"},
      // Below a damaged line the key is read by every section, so it is not this one's.
      {"a stray key below a damaged line above the first header stays as it was",
       "\x01\x02\r\nSchID=9\r\n[SETTINGS]\r\nWSID=3\r\n", "SETTINGS", "SchID", "5",
       "\x01\x02\r\nSchID=9\r\n[SETTINGS]\r\nWSID=3\r\nSchID=5\r\n"},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    const std::string file = dir.Write("w.ini", c.before);
    EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, file)) << c.name;
    EXPECT_EQ(c.after, TempFolder::Read(file)) << c.name;
  }
}

// A save that would change nothing in a file read since it last changed neither opens
// nor rewrites it: the start's reads and its saves of the same values open a settings file
// on the school's server once. A file changed meanwhile is read again, under the lock,
// and a change of its own still lands.
TEST(IniFileWrite, ASaveThatChangesNothingLeavesTheFileUnopened) {
  TempFolder dir;
  const std::string file = dir.Write("central.ini", "[S]\r\nA=1\r\nB=2\r\n");
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, file.c_str(), IN_OPEN | IN_MODIFY), 0);
  // The opens (and changes) of the file since the last call.
  const auto opens = [watch] {
    int n = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        n += (event->mask & IN_OPEN) ? 1 : 0;
        at += sizeof(inotify_event) + event->len;
      }
    return n;
  };
  EXPECT_EQ("1", GetPrivateProfileString("S", "A", "none", file));
  EXPECT_EQ(1, opens());
  const std::vector<ProfileKey> same = {{"S", "A", "1"}, {"S", "B", "2"}};
  EXPECT_TRUE(WritePrivateProfileStrings(same, file));
  EXPECT_TRUE(WritePrivateProfileStrings(same, file));
  EXPECT_EQ("2", GetPrivateProfileString("S", "B", "none", file));
  EXPECT_EQ(0, opens());
  // Another program's change is seen: the save reads the file again and keeps it.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "[S]\r\nA=1\r\nB=2\r\nC=3\r\n";
  opens();
  EXPECT_TRUE(WritePrivateProfileStrings(same, file));
  EXPECT_GE(opens(), 1);
  EXPECT_EQ("[S]\r\nA=1\r\nB=2\r\nC=3\r\n", TempFolder::Read(file));
  // A save that changes a value writes it.
  EXPECT_TRUE(WritePrivateProfileStrings({{"S", "B", "5"}}, file));
  EXPECT_EQ("[S]\r\nA=1\r\nB=5\r\nC=3\r\n", TempFolder::Read(file));
  EXPECT_EQ("5", GetPrivateProfileString("S", "B", "none", file));
  close(watch);
}

// The keys of one save go in one write, each landing where a write of its own would put
// it, the later ones seeing the earlier ones.
TEST(IniFileWrite, SeveralKeysInOneWriteLandAsOneByOne) {
  struct Case {
    const char* name;
    std::string before;
    std::vector<ProfileKey> keys;
  };
  const Case cases[] = {
      {"replace, append and a new section",
       "[S]\r\nA=1\r\n\r\n[T]\nB=2\n",
       {{"S", "A", "5"}, {"s", "New", "v"}, {"U", "K", "w"}, {"T", "b", "3"}}},
      {"the same key twice: the last value", "[S]\r\nA=1\r\n", {{"S", "A", "2"}, {"S", "a", "3"}}},
      {"a key added, then changed", "", {{"S", "A", "1"}, {"S", "B", "2"}, {"S", "A", "3"}}},
      {"damaged lines above the first header",
       "[SETTINGS\r\nSchID=42\r\n\x01\x02\r\nWSID=3\r\n[Other]\r\nX=1\r\n",
       {{"SETTINGS", "SchID", "7"}, {"SETTINGS", "AudioPath", "S:\\Audio"}, {"Other", "X", "2"}}},
      {"nothing changes", "[S]\r\nA=1\r\n", {{"S", "A", "1"}}},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string together = dir.Write("together.ini", c.before);
    const std::string apart = dir.Write("apart.ini", c.before);
    ASSERT_TRUE(WritePrivateProfileStrings(c.keys, together));
    for (const ProfileKey& k : c.keys)
      ASSERT_TRUE(WritePrivateProfileString(k.section, k.key, k.value, apart));
    EXPECT_EQ(TempFolder::Read(apart), TempFolder::Read(together));
  }
  const std::string file = dir.Write("a.ini", "[S]\r\nA=1\r\n");
  ASSERT_TRUE(
      WritePrivateProfileStrings({{"S", "A", "2"}, {"S", "B", "x"}, {"T", "A", "3"}}, file));
  EXPECT_EQ("[S]\r\nA=2\r\nB=x\r\n[T]\r\nA=3\r\n", TempFolder::Read(file));
}

TEST(IniFileWrite, CreatesAMissingFileButNotAMissingFolder) {
  TempFolder dir;
  const std::string file = dir.File("new.ini");
  ASSERT_TRUE(WritePrivateProfileString("SETTINGS", "SchID", "12", file));
  EXPECT_EQ("[SETTINGS]\r\nSchID=12\r\n", TempFolder::Read(file));
  EXPECT_EQ(0, GetLastProfileError());
  EXPECT_EQ(12, GetPrivateProfileInt("settings", "schid", 0, file));

  EXPECT_FALSE(WritePrivateProfileString("SETTINGS", "SchID", "12", dir.File("no/such/x.ini")));
  EXPECT_EQ(ENOENT, GetLastProfileError());
}

// Runs `check` as an unprivileged user, since permissions do not bind root.
bool RunUnprivileged(const TempFolder& dir, const std::function<bool()>& check) {
  if (geteuid() != 0) return check();
  chmod(dir.Path().c_str(), 0777);
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  chmod(dir.Path().c_str(), 0700);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(IniFileWrite, FailureLeavesTheFileAsItWas) {
  TempFolder dir;
  const std::string file = dir.Write("ro.ini", "[S]\r\nA=1\r\n");
  chmod(file.c_str(), 0444);
  std::filesystem::create_directories(dir.File("ro"));
  chmod(dir.File("ro").c_str(), 0555);
  EXPECT_TRUE(RunUnprivileged(dir, [&] {
    return !WritePrivateProfileString("S", "A", "2", file) && GetLastProfileError() == EACCES &&
           !WritePrivateProfileString("S", "A", "2", dir.File("ro/new.ini")) &&
           GetLastProfileError() == EACCES;
  }));
  EXPECT_EQ("[S]\r\nA=1\r\n", TempFolder::Read(file));
  EXPECT_FALSE(std::filesystem::exists(dir.File("ro/new.ini")));
}

TEST(IniFileWrite, WritableFileInAReadOnlyFolderIsWrittenInPlace) {
  TempFolder dir;
  std::filesystem::create_directories(dir.File("ro"));
  const std::string file = dir.Write("ro/shared.ini", "[S]\r\nA=1\r\n");
  chmod(file.c_str(), 0666);
  chmod(dir.File("ro").c_str(), 0555);
  EXPECT_TRUE(RunUnprivileged(dir, [&] { return WritePrivateProfileString("S", "A", "2", file); }));
  EXPECT_EQ("[S]\r\nA=2\r\n", TempFolder::Read(file));
}

// A disk that fills up in the middle of a write, in a folder that takes new files and in
// one that does not: the write that grows the file fails and the file keeps every key;
// one that does not grow it goes through.
TEST(IniFileWrite, FullDiskLeavesEveryKey) {
  for (bool readOnlyFolder : {false, true}) {
    TempFolder dir;
    std::filesystem::create_directories(dir.File("f"));
    std::string text = "[SETTINGS]\r\n";
    for (int i = 0; i < 900; ++i)
      text += "Key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
    text += "ServicePW=secret\r\nDataFilePath=S:\\Shared\r\nLast=1\r\n";
    const std::string file = dir.Write("f/central.ini", text);
    chmod(file.c_str(), 0666);
    if (readOnlyFolder) chmod(dir.File("f").c_str(), 0555);
    EXPECT_TRUE(RunUnprivileged(dir, [&] {
      struct rlimit old {};
      getrlimit(RLIMIT_FSIZE, &old);
      struct rlimit full = old;
      full.rlim_cur = text.size() + 16;
      signal(SIGXFSZ, SIG_IGN);
      setrlimit(RLIMIT_FSIZE, &full);
      const bool grew = WritePrivateProfileString("SETTINGS", "Key1", std::string(100, 'x'), file);
      const int error = GetLastProfileError();
      // A save whose first key fits and whose second does not writes neither.
      const bool saved = WritePrivateProfileStrings(
          {{"SETTINGS", "Key3", ""}, {"SETTINGS", "Key4", std::string(100, 'x')}}, file);
      const int saveError = GetLastProfileError();
      const bool shrank = WritePrivateProfileString("SETTINGS", "Key2", "", file);
      setrlimit(RLIMIT_FSIZE, &old);
      return !grew && error == EFBIG && !saved && saveError == EFBIG && shrank;
    })) << readOnlyFolder;
    chmod(dir.File("f").c_str(), 0755);
    std::string expected = text;
    expected.replace(expected.find("Key2=value 2\r\n"), 14, "Key2=\r\n");
    EXPECT_EQ(expected, TempFolder::Read(file)) << readOnlyFolder;
  }
}

TEST(IniFileWrite, KeepsPermissionsOrAppliesTheRequestedMode) {
  TempFolder dir;
  const std::string shared = dir.Write("shared.ini", "[S]\r\nA=1\r\n");
  chmod(shared.c_str(), 0664);
  ASSERT_TRUE(WritePrivateProfileString("S", "A", "2", shared));
  struct stat st {};
  ASSERT_EQ(0, stat(shared.c_str(), &st));
  EXPECT_EQ(0664u, st.st_mode & 07777);

  const std::string secret = dir.File("secret.ini");
  SetPrivateProfileFileMode(secret, 0600);
  ASSERT_TRUE(WritePrivateProfileString("S", "Pwd", "x", secret));
  ASSERT_EQ(0, stat(secret.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 07777);

  // The requested mode is for a new file: a file that exists keeps its mode and group at
  // every rewrite, so workstations that run as other users of the group still read it.
  ASSERT_EQ(0, chmod(shared.c_str(), 0660));
  const bool canChown = chown(shared.c_str(), static_cast<uid_t>(-1), 4321) == 0;
  SetPrivateProfileFileMode(shared, 0600);
  ASSERT_TRUE(WritePrivateProfileString("S", "A", "3", shared));
  ASSERT_EQ(0, stat(shared.c_str(), &st));
  EXPECT_EQ(0660u, st.st_mode & 07777);
  if (canChown) {
    EXPECT_EQ(4321u, st.st_gid);
  }

  // No file of the write is left behind in the folder.
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(2u, entries);
}

TEST(IniFileWrite, WindowsPathsAndFileNamesInAnotherCase) {
  TempFolder dir;
  setenv("PV_DRIVE_ROOT", dir.Path().c_str(), 1);
  std::filesystem::create_directories(dir.File("q/Parvisto"));
  const std::string stored =
      dir.Write("q/Parvisto/pvcentralsettings7.ini", "[SETTINGS]\r\nSchName=X\r\n");

  const std::string windowsName = "Q:\\Parvisto\\PVCentralSettings7.INI";
  EXPECT_EQ("X", GetPrivateProfileString("SETTINGS", "SchName", "Error", windowsName));
  ASSERT_TRUE(WritePrivateProfileString("SETTINGS", "SchName", "Y", windowsName));
  EXPECT_EQ("[SETTINGS]\r\nSchName=Y\r\n", TempFolder::Read(stored));
  EXPECT_FALSE(std::filesystem::exists(dir.File("q/Parvisto/PVCentralSettings7.INI")));

  setenv("PV_WINDOWS_DIR", dir.Path().c_str(), 1);
  ASSERT_TRUE(WritePrivateProfileString("S", "K", "v", "bare.ini"));
  EXPECT_EQ("[S]\r\nK=v\r\n", TempFolder::Read(dir.File("bare.ini")));
  unsetenv("PV_WINDOWS_DIR");
  unsetenv("PV_DRIVE_ROOT");
}

TEST(IniFileWrite, TwoProcessesWritingAtOnceLoseNoKey) {
  TempFolder dir;
  const std::string file = dir.Write("both.ini", "[SETTINGS]\r\n");
  const int keysEach = 40;
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    children[p] = fork();
    ASSERT_GE(children[p], 0);
    if (children[p] == 0) {
      bool ok = true;
      for (int i = 0; i < keysEach; ++i)
        ok =
            WritePrivateProfileString("SETTINGS", "P" + std::to_string(p) + "K" + std::to_string(i),
                                      std::to_string(i), file) &&
            ok;
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(static_cast<size_t>(2 * keysEach), ReadProfileSection("SETTINGS", file).size());
}

}  // namespace

#include <gtest/gtest.h>

#include "platform/ModuleVersion.h"
#include "testing/pefixture/PeFixture.h"
#include "updaters/pvupdate4/VersionReply.h"
#include "updaters/shared/PreviewRules.h"

namespace {

using pv::testing::PeVersionSpec;

TEST(ModuleVersion, FileVersionOfTheFirstTranslation) {
  struct Case {
    const char* name;
    std::string image;
    std::string fileVersion;
    bool fixed;
  };
  PeVersionSpec plus;
  plus.pe32plus = true;
  plus.strings = {{"FileVersion", "6.1.7601.17514"}};
  PeVersionSpec noTranslation;
  noTranslation.translation = false;
  noTranslation.codePage = 1252;
  noTranslation.language = 0;
  noTranslation.strings = {{"FileVersion", "2.0"}};
  PeVersionSpec otherTable;  // the table is not the one the translation names
  otherTable.translation = false;
  otherTable.strings = {{"FileVersion", "3.0"}};
  PeVersionSpec badSignature;
  badSignature.fixedSignature = 0x12345678;
  badSignature.strings = {{"fileversion", "4.0"}};
  const std::string good = pv::testing::MakePeWithFileVersion("1.2.3.4");
  const std::vector<Case> cases = {
      {"PE32", good, "1.2.3.4", true},
      {"PE32+", pv::testing::MakePeWithVersion(plus), "6.1.7601.17514", true},
      {"no translation: code page 1252", pv::testing::MakePeWithVersion(noTranslation), "2.0",
       true},
      {"other table", pv::testing::MakePeWithVersion(otherTable), "", true},
      {"name matched without case", pv::testing::MakePeWithVersion(badSignature), "4.0", false},
      {"no resources", pv::testing::MakePeWithoutResources(), "", false},
      {"not a PE file", "#!/bin/sh\necho hello\n", "", false},
      {"cut in the resource", good.substr(0, 0x200 + 100), "", false},
      {"cut in the header", good.substr(0, 0x50), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CModuleVersion version;
    version.LoadFromImage(c.image);
    EXPECT_EQ(version.GetValue("FileVersion"), c.fileVersion);
    EXPECT_EQ(version.HasFixedInfo(), c.fixed);
  }
}

// A damaged program file never yields a version it does not hold: PVUpdate4 compares it
// with the service's and would leave an old program in place. The reader keeps to the bytes
// it is given: a cut image gives no version even though the rest of the file lies in
// memory right after its end, and a flipped byte outside the version text gives the whole
// version or none.
TEST(ModuleVersion, BrokenImagesNeverReadOutside) {
  const std::string good = pv::testing::MakePeWithFileVersion("1.0");
  const std::string text(
      "1\0.\0"
      "0\0\0\0",
      8);  // the value in UTF-16 with its end
  const size_t valueAt = good.find(text);
  ASSERT_NE(std::string::npos, valueAt);
  size_t firstWhole = 0;
  for (size_t n = 0; n <= good.size(); ++n) {
    std::string cut = good;
    cut.resize(n);  // the bytes after the end stay where they were
    CModuleVersion version;
    const bool loaded = version.LoadFromImage(cut);
    const std::string value = version.GetValue("FileVersion");
    if (value == "1.0" && firstWhole == 0) firstWhole = n;
    if (firstWhole == 0) {
      EXPECT_EQ("", value) << "cut at " << n;
    } else {
      EXPECT_TRUE(loaded && value == "1.0") << "cut at " << n;
    }
  }
  EXPECT_GE(firstWhole, valueAt + text.size());

  for (size_t n = 0; n < good.size(); ++n) {
    std::string flipped = good;
    flipped[n] = static_cast<char>(~flipped[n]);
    CModuleVersion version;
    version.LoadFromImage(flipped);
    const std::string value = version.GetValue("FileVersion");
    if (n < valueAt || n >= valueAt + text.size()) {
      EXPECT_TRUE(value.empty() || value == "1.0") << "byte " << n << ": " << value;
    }
  }
}

TEST(VersionReply, ApplicationsInOtherShapes) {
  struct Case {
    const char* name;
    std::string reply;
    bool xml;
    std::vector<std::vector<std::string>> apps;  // BuildRef, ProcessName, CheckVersion
  };
  const std::vector<Case> cases = {
      {"service's own",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<xml>\r\n<Application><BuildRef>1.1</"
       "BuildRef><ProcessName>Tool.exe</ProcessName><CheckVersion>1</CheckVersion></"
       "Application>\r\n</xml>",
       true,
       {{"1.1", "Tool.exe", "1"}}},
      {"nested deeper, other order, comments and CDATA",
       "<r><list><Application><!-- c "
       "--><CheckVersion>0</CheckVersion><ProcessName><![CDATA[a.dll]]>"
       "</ProcessName></Application></list><Application><BuildRef>2</BuildRef></Application></r>",
       true,
       {{"", "a.dll", "0"}, {"2", "", ""}}},
      {"repeated child: the last wins; case matters",
       "<xml><Application><BuildRef>1</BuildRef><BuildRef>3</BuildRef><buildref>9</buildref>"
       "</Application></xml>",
       true,
       {{"3", "", ""}}},
      {"text of every node below",
       "<xml><Application><BuildRef>1.<b>2</b></BuildRef></Application></xml>",
       true,
       {{"1.2", "", ""}}},
      {"no applications", "<xml><Other/></xml>", true, {}},
      {"OK!", "OK!", false, {}},
      {"cut", "<xml><Application><BuildRef>1", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<AppVersion> apps;
    EXPECT_EQ(versionreply::ReadApplications(c.reply, &apps), c.xml);
    std::vector<std::vector<std::string>> got;
    for (const AppVersion& a : apps) got.push_back({a.BuildRef, a.ProcessName, a.CheckVersion});
    EXPECT_EQ(got, c.apps);
  }
}

TEST(VersionReply, PiecesAreCutAfterTheClosingTag) {
  struct Case {
    std::string body, reply;
  };
  const std::string filler(1990, 'a');
  const std::vector<Case> cases = {
      {"<xml>x</xml>junk", "<xml>x</xml>"},
      {"</xml>first", "</xml>first"},  // the tag at the very start is not looked for
      // Pieces of 1999 bytes: only the piece holding the tag is cut.
      {filler + "</xml>" + "abc" + "def<x/>", filler + "</xml>" + "def<x/>"},
      {std::string("ab\0cd", 5) + "ef", "ab"},
      // A UTF-16 reply is read whole, not to its first zero byte.
      {std::string("\xFF\xFE<\0x\0m\0l\0>\0\xE9\0<\0/\0x\0m\0l\0>\0", 26), "<xml>\xC3\xA9</xml>"},
  };
  for (const Case& c : cases) EXPECT_EQ(versionreply::AssembleReply(c.body), c.reply);
}

TEST(VersionReply, NewerByNumericParts) {
  struct Case {
    const char* buildRef;
    const char* installed;
    bool newer;
  };
  const Case cases[] = {{"10.0.0.0", "9.0.0.0", true},
                        {"4.10", "4.9", true},
                        {"1.2", "1.2.0", false},
                        {"", "", false},
                        {"beta", "", true},
                        {"1.0", "2.0", false}};
  for (const Case& c : cases)
    EXPECT_EQ(versionreply::IsNewer(c.buildRef, c.installed), c.newer)
        << c.buildRef << " " << c.installed;
}

TEST(PreviewRules, FitSizeAndRescale) {
  struct Fit {
    int sw, sh;
    PreviewRect target, result;
  };
  const Fit fits[] = {
      {145, 90, {0, 0, 145, 90}, {0, 0, 145, 90}},
      {145, 90, {0, 0, 400, 90}, {0, 0, 145, 90}},    // wide control: fills the height
      {145, 90, {0, 0, 290, 400}, {0, 0, 290, 180}},  // tall control: fills the width
      {197, 85, {0, 0, 97, 55}, {0, 0, 97, 42}},      // 41.85 rounds to 42
      {0, 90, {0, 0, 100, 100}, {}},
      {145, 90, {0, 0, 0, 50}, {}},
      {145, 90, {10, 10, 5, 50}, {}},
  };
  for (const Fit& f : fits)
    EXPECT_EQ(previewrules::GetFitSize(f.sw, f.sh, f.target), f.result)
        << f.sw << "x" << f.sh << " into " << f.target.Width() << "x" << f.target.Height();

  struct Rescale {
    bool has;
    int w, h, cw, ch;
    bool needed;
  };
  const Rescale rescales[] = {
      {false, 0, 0, 100, 100, false},  {true, 145, 90, 145, 90, false},
      {true, 145, 90, 300, 90, false},  // grown one way: kept
      {true, 145, 90, 300, 200, true},  // room on both sides: rebuilt
      {true, 145, 90, 100, 90, true},   // too wide for the client
      {true, 145, 90, 145, 60, true},
  };
  for (const Rescale& r : rescales)
    EXPECT_EQ(previewrules::NeedsRescale(r.has, r.w, r.h, r.cw, r.ch), r.needed)
        << r.w << "x" << r.h << " in " << r.cw << "x" << r.ch;
}

TEST(PreviewRules, RepaintsAtMostTwentyTimesASecond) {
  CRepaintThrottle throttle;
  const auto t0 = CRepaintThrottle::Clock::time_point{} + std::chrono::seconds(100);
  using ms = std::chrono::milliseconds;
  EXPECT_TRUE(throttle.Due(t0, false));
  EXPECT_FALSE(throttle.Due(t0 + ms(10), false));
  EXPECT_TRUE(throttle.Due(t0 + ms(20), true));  // new text shows at once
  EXPECT_FALSE(throttle.Due(t0 + ms(69), false));
  EXPECT_TRUE(throttle.Due(t0 + ms(70), false));
  int painted = 0;
  for (int i = 0; i < 1000; ++i) painted += throttle.Due(t0 + ms(100 + i), false);
  EXPECT_EQ(painted, 20);
}

}  // namespace

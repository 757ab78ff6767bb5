// The rules of the write-back dialogs and of the write-back settings page.
#include <gtest/gtest.h>

#include "core/ParvistoPDoc.h"
#include "misimport/WriteBackDialogRules.h"
#include "misimport/WriteBackMarksPageRules.h"
#include "tests/core/DocFixture.h"

namespace {

class WriteBackRulesTest : public ::testing::Test, public DocFixture {
 protected:
  // N is the one attendance code these tests fill in, which is why "n" is accepted further down
  // and "Q" is refused.
  void SetUp() override {
    Doc().DataFilePath = "S:\\Data";
    std::filesystem::create_directories(DriveS("Data/Parvisto"));
    Doc().m_AttCodes[0].Code = "N";
    Doc().m_AttCodes[0].Name = "No reason yet provided";
  }
};

}  // namespace

// OK with nothing chosen returns false and leaves the dialog's question open. A later radio button
// replaces the earlier choice, so PM gives way to ALL.
TEST_F(WriteBackRulesTest, SessionQuestion) {
  CWritebackAskRules r(&Doc());
  EXPECT_FALSE(r.OnOK());
  EXPECT_EQ("Please select an option, or cancel", Prompter().Calls().back().text);
  r.OnRadio(1476);
  EXPECT_EQ("PM", r.m_Session);
  r.OnRadio(1477);
  EXPECT_TRUE(r.OnOK());
  EXPECT_EQ("ALL", r.m_Session);
}

TEST_F(WriteBackRulesTest, LessonChoices) {
  using F = CWriteBackLessonsRules;
  Doc().m_nMaxLessons = 5;
  // `first` and `last` are positions in the lists, counted from 0, with -1 for nothing selected.
  // The lesson numbers kept by the rules count from 1, so positions 1 and 2 become lessons 2 and
  // 3.
  const struct {
    int first, last;
    const char* mark;
    bool ok;
    F::Focus focus;
    const char* message;
  } cases[] = {
      {3, 1, "N", false, F::kNone,
       "Please recheck which lessons require a mark written back:\n\n'From lesson' must be less "
       "than or equal to 'To lesson'"},
      {-1, 2, "N", false, F::kFirstList,
       "Please select a valid 'start lesson'\nfrom the dropdown menu"},
      {1, -1, "N", false, F::kLastList,
       "Please select a valid 'end lesson'\nfrom the dropdown menu"},
      {1, 2, "Q", false, F::kMark, "Invalid reason code - please re-enter"},
      {1, 2, "n", true, F::kNone, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first * 10 + c.last);
    CWriteBackLessonsRules r(&Doc());
    // The prompter keeps its calls from case to case, so each case measures against the count
    // before its own OK.
    const size_t asked = Prompter().Calls().size();
    // Starting from kNone makes a focus left alone by OnOK compare equal to the expected kNone.
    F::Focus focus = F::kNone;
    EXPECT_EQ(c.ok, r.OnOK(c.first, c.last, c.mark, &focus));
    EXPECT_EQ(c.focus, focus);
    if (c.message) {
      ASSERT_EQ(asked + 1, Prompter().Calls().size());
      EXPECT_EQ(c.message, Prompter().Calls().back().text);
    } else {
      EXPECT_EQ(asked, Prompter().Calls().size());
      // The lower-case "n" is matched to the code and replaced by the full code and name.
      EXPECT_EQ("N - No reason yet provided", r.m_Mark);
      EXPECT_EQ(2, r.m_nFirst);
      EXPECT_EQ(3, r.m_nLast);
    }
  }
  // Mapped lesson names show in the lists; the lessons keep their own numbers.
  Doc().m_nLessonMappingFlag = 1;
  // Index 1 holds the name for lesson 2. The name takes that lesson's place in the list, and
  // position 1 still gives lesson number 2.
  Doc().m_LessonMappings[1] = {"2", "Maths"};
  CWriteBackLessonsRules r(&Doc());
  EXPECT_EQ((std::vector<std::string>{"1", "Maths", "3", "4", "5"}), r.Lessons());
  F::Focus focus;
  EXPECT_TRUE(r.OnOK(1, 1, "N", &focus));
  EXPECT_EQ("Maths", r.m_FirstLesson);
  EXPECT_EQ(2, r.m_nFirst);
  // No periods: empty lists, and OK asks for the start lesson.
  Doc().m_nMaxLessons = 0;
  // An empty list can have no selection, so both positions are -1 and the refusal is the one for a
  // missing start lesson.
  CWriteBackLessonsRules none(&Doc());
  EXPECT_TRUE(none.Lessons().empty());
  EXPECT_FALSE(none.OnOK(-1, -1, "N", &focus));
  EXPECT_EQ(F::kFirstList, focus);
}

TEST_F(WriteBackRulesTest, SettingsPageForEachKindOfSchool) {
  // The inputs are the interface type, the SIMS 7 flag, whether codes come from the file, and the
  // stored mode. Codes from the file disable the allowing choices for type 1 but not for type 18.
  // The check boxes are disabled in the rows whose stored mode is 3, whether or not their group is
  // shown.
  const struct {
    const char* name;
    int type, sims7, readIni, writeBack;
    bool allAttend, allowEnabled, sims7Group, checksEnabled;
  } cases[] = {
      {"SIMS .net: only the three radio buttons", 1, 0, 0, 2, false, true, false, true},
      {"SIMS 7: the group and its check boxes", 1, 1, 0, 1, false, true, true, true},
      {"SIMS 7 with writeback disabled: check boxes disabled", 1, 1, 0, 3, false, true, true,
       false},
      {"CMIS: the all-attend code", 2, 0, 0, 2, true, true, false, true},
      {"codes from the file: only Disable", 1, 0, 1, 3, false, false, false, false},
      {"codes from the file, Progresso REST: all three", 18, 0, 1, 2, false, true, false, true},
      {"interface type 3: only Disable", 3, 0, 0, 2, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Doc().InterfaceType = c.type;
    Doc().SIMSAttendance7 = c.sims7;
    Doc().ReadINICodes = c.readIni;
    Doc().WriteBack = c.writeBack;
    // Both settings start at 1, so the 0 expected after OK for schools other than SIMS 7 must have
    // been stored by OnOK and cannot be a leftover.
    Doc().WritebackConf = 1;
    Doc().SIMSFurtherInfo = 1;
    CWriteBackMarksPageRules r(&Doc());
    r.OnOpen();
    EXPECT_EQ(c.writeBack, r.m_nMode);
    EXPECT_EQ(c.allAttend, r.m_bShowAllAttend);
    EXPECT_EQ(c.allowEnabled, r.m_bAllowEnabled);
    EXPECT_EQ(c.sims7Group, r.m_bSIMS7);
    EXPECT_EQ(c.checksEnabled, r.m_bSIMS7ChecksEnabled);
    // Hidden check boxes are not ticked: OK stores 0 for schools other than SIMS 7.
    r.m_AllAttendCode = "sch";
    // Mode 1 is chosen whatever mode the case began with, so the stored 1 comes from this choice
    // even in the rows that opened with 2 or 3.
    r.OnRadio(1);
    r.OnOK();
    EXPECT_EQ(c.sims7Group ? 1 : 0, Doc().WritebackConf);
    EXPECT_EQ(c.sims7Group ? 1 : 0, Doc().SIMSFurtherInfo);
    EXPECT_EQ(1, Doc().WriteBack);
    EXPECT_EQ("sch", Doc().AllAttendCode);
    // Reads the settings file back with an empty default, so a value changed in the document alone
    // would fail here.
    EXPECT_EQ("1", Doc().ReadINIString("WriteBack", "", Doc().GetCentralSettingsPath()));
  }
}

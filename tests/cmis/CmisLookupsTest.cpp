/*
 * Checks the CMIS helpers that work on the document's own fields: the table owner prefix, the
 * attendance code table, the reason code check and the phone labels. Each test builds its own
 * DocFixture and sets those fields directly, so no CMIS database is needed. The code table tests
 * fill m_AttCodes through SetCodes and then read it back through CCMIS or the document.
 */
#include <gtest/gtest.h>

#include "cmis/CMIS.h"
#include "tests/core/DocFixture.h"

namespace {

// Every entry is cleared first, because the lookups take the first empty code as the end of the
// table and a leftover entry would lengthen it. The list must fit in m_AttCodes.
void SetCodes(CParvistoPDoc& doc,
              std::initializer_list<std::pair<const char*, const char*>> codes) {
  for (AttendanceCodeEntry& e : doc.m_AttCodes) e = AttendanceCodeEntry();
  int i = 0;
  for (const auto& c : codes) {
    doc.m_AttCodes[i].Code = c.first;
    doc.m_AttCodes[i].Name = std::string(c.first) + " name";
    doc.m_AttCodes[i].CatMapValue = c.second;
    ++i;
  }
}

TEST(CmisLookups, TableOwnerPrefixAndItsCheck) {
  DocFixture fix;
  struct Case {
    const char* owner;
    const char* prefix;
    bool valid;
  };
  // Validity and prefix are separate answers: "d" is a valid owner yet gives no prefix, while
  // "2dbo" gives none because it is refused.
  const Case cases[] = {{"", "", true},           {"d", "", true},
                        {"dbo", "dbo.", true},    {"_Sch_2", "_Sch_2.", true},
                        {"2dbo", "", false},      {"dbo].[x", "", false},
                        {"dbo; DROP", "", false}, {"a.b", "", false}};
  for (const Case& c : cases) {
    fix.Doc().TableOwner = c.owner;
    EXPECT_EQ(c.prefix, CCMIS::Prefix(&fix.Doc())) << c.owner;
    EXPECT_EQ(c.valid, CCMIS::IsValidTableOwner(c.owner)) << c.owner;
  }
  // A refused owner never reaches the database.
  fix.Doc().TableOwner = "dbo; DROP";
  EXPECT_EQ(0, fix.Doc().OpenCMISDatabase());
  EXPECT_EQ(nullptr, fix.Doc().GetCMISDatabase().m_pSession);
}

TEST(CmisLookups, CodeAndCategoryLookupsStopAtTheFirstEmptyCode) {
  DocFixture fix;
  CParvistoPDoc& doc = fix.Doc();
  CCMIS cmis;
  SetCodes(doc, {});
  // With no codes the end of the table is index 0, the same number a match in the first entry
  // gives, so the index alone does not tell the two apart.
  EXPECT_EQ(0, cmis.GetCatMapIndex("5", &doc));
  EXPECT_EQ(0, cmis.GetCodeIndex("N", &doc));
  EXPECT_EQ("", cmis.GetCatMapValue("N", &doc));
  EXPECT_EQ("", cmis.GetCodeFromCatMapValue(5, &doc));

  // Three codes fill entries 0 to 2, so entry 3 is the empty one that ends every search, and the
  // "X" put in entry 4 is not reached.
  SetCodes(doc, {{"N", "05"}, {"O", "5"}, {"N", "7"}});
  doc.m_AttCodes[4].Code = "X";  // beyond the end of the table
  doc.m_AttCodes[4].CatMapValue = "9";
  EXPECT_EQ("05", cmis.GetCatMapValue("N", &doc));       // the first of two
  EXPECT_EQ("", cmis.GetCatMapValue("n", &doc));         // case matters
  EXPECT_EQ("O", cmis.GetCodeFromCatMapValue(5, &doc));  // "5", not "05"
  EXPECT_EQ(1, cmis.GetCatMapIndex("5", &doc));
  EXPECT_EQ(3, cmis.GetCatMapIndex("9", &doc));  // no match: the end of the table
  EXPECT_EQ(3, cmis.GetCodeIndex("X", &doc));
  EXPECT_EQ("", cmis.GetCodeFromCatMapValue(9, &doc));
}

TEST(CmisLookups, ReasonCodeIsCheckedAgainstTheTable) {
  DocFixture fix;
  CParvistoPDoc& doc = fix.Doc();
  SetCodes(doc, {{"N", "1"}, {"abs", "2"}});
  doc.m_AttCodes[0].Name = "No reason yet provided";
  struct Case {
    int interfaceType;
    const char* entered;
    const char* result;
  };
  // Type 2 takes a bare code in either case and answers with the table's spelling; type 4 takes
  // only the full "code - name" text.
  const Case cases[] = {{2, "n", "N - No reason yet provided"},
                        {2, "ABS", "abs - abs name"},
                        {2, "Q", ""},
                        {4, "N - No reason yet provided", "N - No reason yet provided"},
                        {4, "N", ""}};
  for (const Case& c : cases) {
    doc.InterfaceType = c.interfaceType;
    fix.Prompter().Push(IDOK);
    EXPECT_EQ(c.result, doc.ValidateReasonCode(c.entered)) << c.entered;
  }
  int warnings = 0;
  for (const auto& call : fix.Prompter().Calls())
    if (call.text == "Invalid reason code - please re-enter") ++warnings;
  // The two refusals are "Q" under type 2 and the bare "N" under type 4.
  EXPECT_EQ(2, warnings);
}

// The readers label all five numbers with the first contact's name; only the e-mail's
// label falls back to the second contact.
TEST(CmisLookups, PhoneDescriptionsNameTheFirstContactForAllFiveNumbers) {
  DocFixture fix;
  CParvistoPDoc& doc = fix.Doc();
  doc.InterfaceType = 2;
  // The filler shows which labels a call leaves untouched: with the last four arguments 0, the
  // e-mail's label stays "keep".
  std::string out[6] = {"keep", "keep", "keep", "keep", "keep", "keep"};
  doc.MakePhoneDescription("Mother", "Father", 3, 3, 3, 3, 3, 0, 0, 0, 0, out);
  EXPECT_EQ("Mother Home", out[0]);
  EXPECT_EQ("Mother Mobile", out[1]);
  EXPECT_EQ("Mother Mobile", out[2]);
  EXPECT_EQ("Mother Work", out[3]);
  EXPECT_EQ("Mother Work", out[4]);
  EXPECT_EQ("keep", out[5]);

  std::string empty[6];
  doc.MakePhoneDescription("", "", 5, 0, 0, 0, 0, 0, 0, 1, 0, empty);
  EXPECT_EQ("Home", empty[0]);  // leading blank removed
  EXPECT_EQ("", empty[1]);
  EXPECT_EQ("", empty[5]);
  doc.InterfaceType = 1;
  // "Mum" is given, yet the label says "Dad": the flags among the last four arguments choose the
  // contact, not a missing first name.
  doc.MakePhoneDescription("Mum", "Dad", 0, 0, 0, 0, 0, 0, 0, 0, 1, empty);
  EXPECT_EQ("Dad Home", empty[5]);
  doc.MakePhoneDescription("Mum", "Dad", 0, 0, 0, 0, 0, 0, 1, 0, 0, empty);
  EXPECT_EQ("Dad Work", empty[5]);
}

}  // namespace

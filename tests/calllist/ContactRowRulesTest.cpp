#include <gtest/gtest.h>

#include "calllist/ContactRowRules.h"
#include "tests/calllist/FakeContactLookup.h"

using namespace calllist;

namespace {

CallListRow FullRow() {
  CallListRow row;
  row.RecID = "R7";
  row.ContactFirstName = "Ann";
  row.ContactLastName = "Smith";
  row.ContactTitle2 = "Mr";
  row.ContactFirstName2 = "John";
  row.ContactLastName2 = "Jones";
  for (int i = 0; i < 5; ++i) {
    PhoneSlot(row, i) = "0770090012" + std::to_string(i);
    PhoneDescSlot(row, i) = "d" + std::to_string(i + 1);
  }
  row.Email = "parent@example.org";
  return row;
}

}  // namespace

TEST(ApplyParent2Block, RemovesSecondParentAndLogsIt) {
  FakeContactLookup lookup;
  lookup.parent2Blocked = true;
  CallListRow row = FullRow();
  RuleLog log;
  ApplyParent2Block(row, lookup, log);
  const RuleLog expected = {"Parent 2 Blocked for RecID: R7", "Removed name: Mr John Jones",
                            "Removed phone3: 07700900122", "Removed phone5: 07700900124"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(row.ContactTitle2, "");
  EXPECT_EQ(row.ContactFirstName2, "");
  EXPECT_EQ(row.ContactLastName2, "");
  EXPECT_EQ(row.Phone3, "");
  EXPECT_EQ(row.Phone5, "");
  EXPECT_EQ(row.Phone3Desc, " ");
  EXPECT_EQ(row.Phone5Desc, " ");
  EXPECT_EQ(row.DayPhone, "07700900120");
  EXPECT_EQ(row.Phone2, "07700900121");
  EXPECT_EQ(row.Phone4, "07700900123");
  EXPECT_EQ(row.ContactFirstName, "Ann");
  EXPECT_EQ(row.ContactLastName, "Smith");
}

TEST(ApplyParent2Block, EmptySecondParentStillLogged) {
  FakeContactLookup lookup;
  lookup.parent2Blocked = true;
  CallListRow row;
  row.RecID = "R8";
  RuleLog log;
  ApplyParent2Block(row, lookup, log);
  const RuleLog expected = {"Parent 2 Blocked for RecID: R8",
                            "Removed name:   ", "Removed phone3: ", "Removed phone5: "};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(row.Phone3Desc, " ");
  EXPECT_EQ(row.Phone5Desc, " ");
}

TEST(ApplyParent2Block, NotBlockedChangesNothing) {
  FakeContactLookup lookup;
  CallListRow row = FullRow();
  RuleLog log;
  ApplyParent2Block(row, lookup, log);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(row.ContactLastName2, "Jones");
  EXPECT_EQ(row.Phone3, "07700900122");
}

TEST(AddUnrestrictedNumbers, FillsFreeSlots) {
  struct Case {
    const char* what;
    std::string phones[5];
    std::vector<std::string> added;
    std::string after[5];
  };
  const Case cases[] = {
      {"NONE counts as free",
       {"NONE", "x", "", "", ""},
       {"07700900999"},
       {"07700900999", "x", "", "", ""}},
      {"five characters are in use",
       {"01234", "", "", "", ""},
       {"07700900999"},
       {"01234", "07700900999", "", "", ""}},
      {"one character is free",
       {"01234", "12", "1", "", ""},
       {"07700900999"},
       {"01234", "12", "07700900999", "", ""}},
      {"two numbers, two free slots",
       {"", "", "12", "123", "1234"},
       {"07700900998", "07700900999"},
       {"07700900998", "07700900999", "12", "123", "1234"}},
      {"no free slot",
       {"01234", "12", "123", "1234", "12345"},
       {"07700900999"},
       {"01234", "12", "123", "1234", "12345"}},
      {"longer than the column",
       {"", "", "", "", ""},
       {"012345678901234567890", "07700900999"},
       {"07700900999", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    CallListRow row;
    row.RecID = "R1";
    for (int i = 0; i < 5; ++i) {
      PhoneSlot(row, i) = c.phones[i];
      PhoneDescSlot(row, i) = "d";
    }
    FakeContactLookup lookup;
    lookup.added = c.added;
    RuleLog log;
    AddUnrestrictedNumbers(row, lookup, log);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(PhoneSlot(row, i), c.after[i]) << c.what << " slot " << i + 1;
      EXPECT_EQ(PhoneDescSlot(row, i), c.after[i] == c.phones[i] ? "d" : "Added by school")
          << c.what << " slot " << i + 1;
    }
  }
}

TEST(AddUnrestrictedNumbers, OverlongNumberIsLoggedNotCut) {
  CallListRow row;
  row.RecID = "R1";
  FakeContactLookup lookup;
  lookup.added = {"012345678901234567890"};
  RuleLog log;
  AddUnrestrictedNumbers(row, lookup, log);
  EXPECT_EQ(row.DayPhone, "");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("012345678901234567890"), std::string::npos);
}

TEST(ApplyRestrictedNumbers, BlocksFirstEqualColumn) {
  struct Case {
    const char* what;
    std::vector<std::string> blocked;
    int blocks[6];
  };
  const Case cases[] = {
      {"same number twice blocks the first", {"07700900123"}, {1, 0, 0, 0, 0, 0}},
      {"e-mail address", {"parent@example.org"}, {0, 0, 0, 0, 0, 1}},
      {"blank inside does not match", {"07700 900123"}, {0, 0, 0, 0, 0, 0}},
      {"several numbers", {"01632960001", "parent@example.org", "nothing"}, {0, 1, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    CallListRow row;
    row.DayPhone = "07700900123";
    row.Phone2 = "01632960001";
    row.Phone4 = "07700900123";
    row.Email = "parent@example.org";
    FakeContactLookup lookup;
    lookup.blocked = c.blocked;
    ApplyRestrictedNumbers(row, lookup);
    const int got[6] = {row.Block1, row.Block2, row.Block3, row.Block4, row.Block5, row.Block6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.blocks[i]) << c.what << " Block" << i + 1;
  }
}

TEST(ContactRowRules, FailedQueriesLeaveTheRow) {
  FakeContactLookup lookup;
  lookup.queriesWork = false;
  lookup.added = {"07700900999"};
  lookup.blocked = {"07700900123"};
  CallListRow row;
  row.DayPhone = "07700900123";
  RuleLog log;
  AddUnrestrictedNumbers(row, lookup, log);
  ApplyRestrictedNumbers(row, lookup);
  EXPECT_EQ(row.DayPhone, "07700900123");
  EXPECT_EQ(row.Phone2, "");
  EXPECT_EQ(row.Block1, 0);
  EXPECT_TRUE(log.empty());
}

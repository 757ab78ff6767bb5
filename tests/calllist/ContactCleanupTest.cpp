#include <gtest/gtest.h>

#include "calllist/ContactCleanup.h"

using namespace calllist;

namespace {

CallListRow RowWithPhones(const std::string (&phones)[5],
                          const int (&blocks)[5] = {0, 0, 0, 0, 0}) {
  CallListRow row;
  row.ContactLastName = "Smith";
  row.ContactLastName2 = "Jones";
  for (int i = 0; i < 5; ++i) {
    PhoneSlot(row, i) = phones[i];
    PhoneDescSlot(row, i) = phones[i].empty() ? "" : "d" + std::to_string(i + 1);
    BlockSlot(row, i) = blocks[i];
  }
  return row;
}

}  // namespace

TEST(CleanContactFields, MovesSecondContactIntoEmptyFirst) {
  CallListRow row;
  row.ContactTitle2 = "Mr";
  row.ContactFirstName2 = "John";
  row.ContactLastName2 = "Jones";
  row.Relationship2 = "Father";
  row.DayPhone = "07700900123";
  CleanContactFields(row);
  EXPECT_EQ(row.ContactTitle, "Mr");
  EXPECT_EQ(row.ContactFirstName, "John");
  EXPECT_EQ(row.ContactLastName, "Jones");
  EXPECT_EQ(row.Relationship1, "Father");
  EXPECT_EQ(row.ContactTitle2, " ");
  EXPECT_EQ(row.ContactFirstName2, " ");
  EXPECT_EQ(row.ContactLastName2, " ");
  EXPECT_EQ(row.Relationship2, " ");
}

TEST(CleanContactFields, BlanksEmptySecondContactAndMovesNothing) {
  CallListRow row;
  row.ContactFirstName = "Ann";
  row.ContactFirstName2 = "John";
  row.DayPhone = "07700900123";
  CleanContactFields(row);
  EXPECT_EQ(row.ContactFirstName, "Ann");
  EXPECT_EQ(row.ContactLastName, "");
  EXPECT_EQ(row.ContactTitle2, " ");
  EXPECT_EQ(row.ContactFirstName2, " ");
  EXPECT_EQ(row.ContactLastName2, " ");
  EXPECT_EQ(row.Relationship2, " ");
}

TEST(CleanContactFields, ClosesGapsBetweenNumbers) {
  struct Case {
    const char* what;
    std::string phones[5];
    int blocks[5];
    std::string after[5];
    std::string descs[5];
    int blocksAfter[5];
  };
  const Case cases[] = {
      {"gaps before slots 3 and 5",
       {"", "", "12345", "", "01632960001"},
       {0, 0, 0, 0, 0},
       {"12345", "01632960001", " ", "", " "},
       {"d3", "d5", " ", "", " "},
       {0, 0, 0, 0, 0}},
      {"nothing to move into slot 1",
       {"", "12", "123", " ", ""},
       {0, 0, 0, 0, 0},
       {"NONE", "12", "123", " ", ""},
       {"", "d2", "d3", "d4", ""},
       {0, 0, 0, 0, 0}},
      {"three characters stay put",
       {"123", "", "", "", "01632960001"},
       {0, 0, 0, 0, 0},
       {"123", "01632960001", "", "", " "},
       {"d1", "d5", "", "", " "},
       {0, 0, 0, 0, 0}},
      {"block moves with its number",
       {"", "", "", "07700900123", ""},
       {0, 0, 0, 1, 0},
       {"07700900123", "", "", " ", ""},
       {"d4", "", "", " ", ""},
       {1, 0, 0, 0, 0}},
      {"free number moving in leaves the flag",
       {"", "07700900123", "", "", ""},
       {0, 0, 0, 0, 0},
       {"07700900123", " ", "", "", ""},
       {"d2", " ", "", "", ""},
       {0, 0, 0, 0, 0}},
      {"free number moving in keeps the slot's own block",
       {"", "", "07700900123", "", ""},
       {1, 0, 0, 0, 0},
       {"07700900123", "", " ", "", ""},
       {"d3", "", " ", "", ""},
       {1, 0, 0, 0, 0}},
      {"blocked number moving on leaves no block behind",
       {"", "", "07700900123", "", "07700900124"},
       {0, 0, 1, 0, 1},
       {"07700900123", "07700900124", " ", "", " "},
       {"d3", "d5", " ", "", " "},
       {1, 1, 0, 0, 0}},
      {"full row unchanged",
       {"01632960001", "07700900123", "07700900124", "07700900125", "07700900126"},
       {0, 1, 0, 1, 0},
       {"01632960001", "07700900123", "07700900124", "07700900125", "07700900126"},
       {"d1", "d2", "d3", "d4", "d5"},
       {0, 1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    CallListRow row = RowWithPhones(c.phones, c.blocks);
    CleanContactFields(row);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(PhoneSlot(row, i), c.after[i]) << c.what << " slot " << i + 1;
      EXPECT_EQ(PhoneDescSlot(row, i), c.descs[i]) << c.what << " slot " << i + 1;
      EXPECT_EQ(BlockSlot(row, i), c.blocksAfter[i]) << c.what << " slot " << i + 1;
    }
  }
}

TEST(RemoveDuplicateNumbers, BlanksLaterCopiesByStartingValues) {
  struct Case {
    const char* what;
    std::string phones[5];
    std::string after[5];
  };
  const Case cases[] = {
      {"slots 1 and 3 equal, 2, 4 and 5 empty",
       {"07700900123", "", "07700900123", "", ""},
       {"07700900123", "", " ", " ", " "}},
      {"three copies",
       {"07700900123", "07700900123", "07700900123", "01632960001", "01632960002"},
       {"07700900123", " ", " ", "01632960001", "01632960002"}},
      {"all different", {"1", "2", "3", "4", "5"}, {"1", "2", "3", "4", "5"}},
      {"blanks repeat harmlessly", {" ", " ", "x", "y", "z"}, {" ", " ", "x", "y", "z"}},
  };
  for (const Case& c : cases) {
    CallListRow row = RowWithPhones(c.phones);
    RemoveDuplicateNumbers(row);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(PhoneSlot(row, i), c.after[i]) << c.what << " slot " << i + 1;
      if (c.after[i] != c.phones[i]) {
        EXPECT_EQ(PhoneDescSlot(row, i), " ") << c.what << " slot " << i + 1;
      }
    }
  }
}

TEST(RemoveDuplicateNumbers, CleansPupilNamesAndHouse) {
  CallListRow row;
  row.Forename = "Mary-Ann";
  row.Surname = "O'Brien & Sons";
  row.House = "Smith's & Co";
  RemoveDuplicateNumbers(row);
  EXPECT_EQ(row.Forename, "Mary-Ann");
  EXPECT_EQ(row.Surname, "O Brien and Sons");
  EXPECT_EQ(row.House, "Smith s and Co");
  ProperCaseNames(row);
  EXPECT_EQ(row.Surname, "O Brien and sons") << "the capital after the apostrophe stays";
  EXPECT_EQ(row.House, "Smith s and Co") << "the house is not proper-cased";

  row.Surname = std::string(48, 'a') + "&";
  RemoveDuplicateNumbers(row);
  EXPECT_EQ(row.Surname, std::string(48, 'a') + "an") << "cut to the column's 50 characters";
}

TEST(ProperCaseNames, CapitalisesOnlyTheFirstLetter) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"MRS", "Mrs"},
      {"mcdonald-SMITH", "Mcdonald-smith"},
      {"the parents of TOM", "The parents of tom"},
      {"ÉLODIE", "Élodie"},
      {"élodie ÅSA", "Élodie åsa"},
      {"", ""},
      {" ", " "},
      {"1st", "1st"},
      // A name of one letter and an apostrophe (or the blank put for it) keeps the capital
      // that begins the name proper.
      {"O'DOWD", "O'Dowd"},
      {"o dowd", "O Dowd"},
      {"d'arcy-SMITH", "D'Arcy-smith"},
      {"\xC3\x93 dowd", "\xC3\x93 Dowd"},
      {"ma'ry", "Ma'ry"},
      {"a  b", "A  b"},
      {"1 abc", "1 abc"},
      {"o'", "O'"},
  };
  for (const Case& c : cases) {
    CallListRow row;
    row.ContactTitle = row.ContactTitle2 = row.Forename = row.Surname = c.in;
    row.ContactFirstName = row.ContactLastName = row.ContactFirstName2 = row.ContactLastName2 =
        c.in;
    ProperCaseNames(row);
    for (const std::string* f :
         {&row.ContactTitle, &row.ContactTitle2, &row.Forename, &row.Surname, &row.ContactFirstName,
          &row.ContactLastName, &row.ContactFirstName2, &row.ContactLastName2}) {
      EXPECT_EQ(*f, c.out) << c.in;
    }
  }
}

TEST(GetLanguageIndex, MapsHomeLanguageCodes) {
  struct Case {
    std::string code;
    int schId;
    int index;
  };
  const Case cases[] = {
      {"ENG", 1, 0},  {"ALB", 1, 4},   {"URD", 1, 5},     {"URD", 765, 7}, {"URD", 11737, 7},
      {"BEN", 1, 6},  {"BEN", 765, 8}, {"BEN", 11737, 8}, {"TUR", 1, 9},   {"UKR", 1, 10},
      {"GUJ", 1, 11}, {"eng", 1, 3},   {"POL", 765, 3},   {"", 1, 3},
  };
  for (const Case& c : cases) {
    CallRuleSettings s;
    s.SchID = c.schId;
    s.DefaultScriptID = 3;
    EXPECT_EQ(GetLanguageIndex(c.code, s), c.index) << c.code << " " << c.schId;
  }
}

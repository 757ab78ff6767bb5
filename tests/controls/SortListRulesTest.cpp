/*
 * Checks the list's rules on plain strings and bytes, with no window: splitting a headings text,
 * choosing one sort rule for a whole column, ordering its cells and reading saved widths.
 * SortOrder() gives row indexes, not texts, so a small helper turns them back into cells for
 * comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/SortListRules.h"

namespace {

using controls::SortRule;

// A width may follow a space, as in "A, 40". A missing or non-numeric one becomes 0 and the column
// is kept, but a text without a comma gives no headings.
TEST(SortListRules, HeadingsTexts) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, int>> headings;
  } cases[] = {
      {"Name,100;Age,0", {{"Name", 100}, {"Age", 0}}},
      {"Name,100;Age,0;", {{"Name", 100}, {"Age", 0}}},
      {"Code,80;Description,230;", {{"Code", 80}, {"Description", 230}}},
      {"A, 40;B,;C,x7", {{"A", 40}, {"B", 0}, {"C", 0}}},
      {"No commas at all", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const auto got = controls::ParseHeadings(c.text);
    ASSERT_EQ(c.headings.size(), got.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(c.headings[i].first, got[i].title) << c.text;
      EXPECT_EQ(c.headings[i].second, got[i].width) << c.text;
    }
  }
}

// Each index names a position in the unsorted cells, so looking them up in order gives the sorted
// column.
std::vector<std::string> Sorted(const std::vector<std::string>& cells, bool ascending) {
  std::vector<std::string> out;
  for (size_t i : controls::SortOrder(cells, ascending)) out.push_back(cells[i]);
  return out;
}

TEST(SortListRules, SortingByTheRuleOfTheWholeColumn) {
  using V = std::vector<std::string>;
  // Empty cells do not stop a column from being numbers or dates; they come first ascending and
  // last descending. "007" and "7" are equal and keep their order, and the twenty-digit value, too
  // big for a signed 64-bit integer, still sorts as a number. Text compares without regard to
  // case.
  struct Case {
    V cells;
    bool ascending;
    SortRule rule;
    V sorted;
  } cases[] = {
      {{"10", "9", "100"}, true, SortRule::Number, {"9", "10", "100"}},
      {{"10", "9", "100"}, false, SortRule::Number, {"100", "10", "9"}},
      {{"5", ""}, true, SortRule::Number, {"", "5"}},
      {{"007", "7", "12345678901234567890", "99"},
       true,
       SortRule::Number,
       {"007", "7", "99", "12345678901234567890"}},
      {{"01/02/2005", "15/01/2005", "31/12/2004"},
       true,
       SortRule::Date,
       {"31/12/2004", "15/01/2005", "01/02/2005"}},
      {{"01/02/2005", "", "31/12/2004"}, false, SortRule::Date, {"01/02/2005", "31/12/2004", ""}},
      // d/m/yyyy is not a date: the column sorts as text.
      {{"2/1/2005", "15/01/2005"}, true, SortRule::Text, {"15/01/2005", "2/1/2005"}},
      // One text among numbers makes the whole column text, whichever row comes first.
      {{"10", "9", "x"}, true, SortRule::Text, {"10", "9", "x"}},
      {{"x", "10", "9"}, true, SortRule::Text, {"10", "9", "x"}},
      {{"b", "B", "a", "A"}, true, SortRule::Text, {"a", "A", "b", "B"}},
      {{"Smith", "smith", "Adams"}, false, SortRule::Text, {"Smith", "smith", "Adams"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.rule, controls::ChooseSortRule(c.cells)) << c.cells[0];
    EXPECT_EQ(c.sorted, Sorted(c.cells, c.ascending)) << c.cells[0];
  }
}

TEST(SortListRules, EqualCellsKeepTheirOrder) {
  const std::vector<std::string> cells = {"b", "a", "b", "a", "b"};
  EXPECT_EQ((std::vector<size_t>{1, 3, 0, 2, 4}), controls::SortOrder(cells, true));
  // Descending is not the ascending result reversed, which would be 4, 2, 0, 3, 1: the equal cells
  // must stay in row order.
  EXPECT_EQ((std::vector<size_t>{0, 2, 4, 1, 3}), controls::SortOrder(cells, false));
}

TEST(SortListRules, SavedWidthsApplyOnlyWithTheirColumnCount) {
  // Writes each number as four bytes, lowest first: 300 becomes 44, 1, 0, 0. The first number is
  // the column count, the rest are widths.
  auto blob = [](std::vector<int> words) {
    std::vector<unsigned char> out;
    for (int w : words)
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>((w >> (8 * i)) & 0xFF));
    return out;
  };
  std::vector<int> widths;
  EXPECT_TRUE(controls::ParseColumnWidths(blob({3, 80, 300, 0}), 3, widths));
  EXPECT_EQ((std::vector<int>{80, 300, 0}), widths);
  // A marker value: the refused blobs below must leave the caller's widths as they were.
  widths = {7};
  EXPECT_FALSE(controls::ParseColumnWidths(blob({3, 80, 300, 0}), 4, widths));
  EXPECT_FALSE(controls::ParseColumnWidths(blob({4, 80, 300, 0}), 4, widths));  // cut short
  EXPECT_FALSE(controls::ParseColumnWidths({1, 0}, 1, widths));
  // A negative count must be refused even when no columns are expected.
  EXPECT_FALSE(controls::ParseColumnWidths(blob({-1}), 0, widths));
  EXPECT_EQ(std::vector<int>{7}, widths);
}

}  // namespace

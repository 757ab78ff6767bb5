// What the sortable list decides without a display: its columns from a headings text,
// the order of its rows when a column is sorted, and the saved column widths it applies.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace controls {

struct Heading {
  std::string title;
  int width = 0;  // 0: a hidden column that carries an identifier
};

// "Code,80;Description,230;": one heading per title-and-width pair, in order. The width
// is read as atoi reads it (leading blanks, a missing number gives 0); a text without a
// comma gives no heading.
std::vector<Heading> ParseHeadings(const std::string& headings);

// How a column's cells compare: as whole numbers (every cell empty or all digits), as
// dates dd/mm/yyyy (every non-empty cell one), else as text.
enum class SortRule { Number, Date, Text };

bool IsNumberCell(const std::string& cell);
bool IsDateCell(const std::string& cell);
// Chosen once from all the cells of the column, so that every pair of rows compares by
// the same rule.
SortRule ChooseSortRule(const std::vector<std::string>& cells);
// Negative, 0 or positive as a sorts before, with or after b in ascending order.
int CompareCells(SortRule rule, const std::string& a, const std::string& b);
// The row indexes in their new order; rows that compare equal keep their order.
std::vector<size_t> SortOrder(const std::vector<std::string>& cells, bool ascending);

// The saved widths: a 32-bit count of columns and that many 32-bit widths, little-endian.
// False (nothing to apply) when the value is cut short or its count is not columnCount.
bool ParseColumnWidths(const std::vector<unsigned char>& value, size_t columnCount,
                       std::vector<int>& widths);

}  // namespace controls

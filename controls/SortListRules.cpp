#include "controls/SortListRules.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <numeric>

namespace controls {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whole numbers of any length compare by value: leading zeros dropped, then the longer
// is larger, then digit by digit.
int CompareDigits(const std::string& a, const std::string& b) {
  const size_t za = std::min(a.find_first_not_of('0'), a.size());
  const size_t zb = std::min(b.find_first_not_of('0'), b.size());
  const size_t la = a.size() - za, lb = b.size() - zb;
  if (la != lb) return la < lb ? -1 : 1;
  const int c = a.compare(za, la, b, zb, lb);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Year, month, day; an empty cell sorts before every date.
int DateKey(const std::string& cell) {
  if (!IsDateCell(cell)) return 0;
  return std::atoi(cell.substr(6, 4).c_str()) * 10000 + std::atoi(cell.substr(3, 2).c_str()) * 100 +
         std::atoi(cell.substr(0, 2).c_str());
}

// Letters compare without regard to case first, a lower-case letter before its capital
// when that is all that differs, as the system's word order puts them.
int CompareText(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const bool lowerA = std::islower(static_cast<unsigned char>(a[i])) != 0;
    return lowerA ? -1 : 1;
  }
  return 0;
}

}  // namespace

std::vector<Heading> ParseHeadings(const std::string& headings) {
  std::vector<Heading> result;
  size_t start = 0;
  while (start < headings.size()) {
    const size_t comma = headings.find(',', start);
    if (comma == std::string::npos) break;
    size_t end = headings.find(';', comma + 1);
    if (end == std::string::npos) end = headings.size();
    Heading h;
    h.title = headings.substr(start, comma - start);
    h.width = std::atoi(headings.substr(comma + 1, end - comma - 1).c_str());
    result.push_back(h);
    start = end + 1;
  }
  return result;
}

bool IsNumberCell(const std::string& cell) {
  return std::all_of(cell.begin(), cell.end(), IsDigit);
}

bool IsDateCell(const std::string& cell) {
  if (cell.size() != 10 || cell[2] != '/' || cell[5] != '/') return false;
  for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (!IsDigit(cell[static_cast<size_t>(i)])) return false;
  return true;
}

SortRule ChooseSortRule(const std::vector<std::string>& cells) {
  if (std::all_of(cells.begin(), cells.end(), IsNumberCell)) return SortRule::Number;
  if (std::all_of(cells.begin(), cells.end(),
                  [](const std::string& c) { return c.empty() || IsDateCell(c); }))
    return SortRule::Date;
  return SortRule::Text;
}

int CompareCells(SortRule rule, const std::string& a, const std::string& b) {
  switch (rule) {
    case SortRule::Number: return CompareDigits(a, b);
    case SortRule::Date: {
      const int ka = DateKey(a), kb = DateKey(b);
      return ka < kb ? -1 : (ka > kb ? 1 : 0);
    }
    case SortRule::Text: break;
  }
  return CompareText(a, b);
}

std::vector<size_t> SortOrder(const std::vector<std::string>& cells, bool ascending) {
  std::vector<size_t> order(cells.size());
  std::iota(order.begin(), order.end(), size_t{0});
  const SortRule rule = ChooseSortRule(cells);
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    const int c = CompareCells(rule, cells[x], cells[y]);
    return ascending ? c < 0 : c > 0;
  });
  return order;
}

bool ParseColumnWidths(const std::vector<unsigned char>& value, size_t columnCount,
                       std::vector<int>& widths) {
  auto word = [&value](size_t at) {
    uint32_t w = 0;
    for (int i = 3; i >= 0; --i) w = (w << 8) | value[at + static_cast<size_t>(i)];
    return static_cast<int32_t>(w);
  };
  if (value.size() < 4) return false;
  const int32_t count = word(0);
  if (count < 0 || static_cast<size_t>(count) != columnCount) return false;
  if (value.size() < 4 + 4 * columnCount) return false;
  widths.clear();
  for (size_t i = 0; i < columnCount; ++i) widths.push_back(word(4 + 4 * i));
  return true;
}

}  // namespace controls

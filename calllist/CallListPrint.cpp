#include "calllist/CallListPrint.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "calllist/CallListModel.h"
#include "platform/Clock.h"
#include "platform/OdbcQuery.h"

namespace calllist {

bool IsCallListMode(int displayMode) { return displayMode >= 0 && displayMode <= 2; }

int LinesPerRow(int displayMode) { return IsCallListMode(displayMode) ? 2 : 1; }

int LinesPerPage(int verticalResolution, int lineHeight, int reportPoints) {
  if (lineHeight <= 0) lineHeight = 1;
  int lines = (verticalResolution - 29 * lineHeight) / lineHeight;
  if (reportPoints < 7)
    lines -= 12;
  else if (reportPoints == 7)
    lines -= 6;
  else if (reportPoints == 10)
    lines += 5;
  else if (reportPoints >= 11)
    lines += 9;
  // A page must take at least one row, or the page arithmetic never ends.
  return std::max(lines, 2);
}

int PageCount(int linesToPrint, int linesPerPage, int linesPerRow) {
  if (linesToPrint <= 0) return 1;
  return (linesToPrint - linesPerRow) / std::max(linesPerPage, 1) + 1;
}

PrintPages ChoosePrintPages(int firstPage, int lastPage, int pageCount) {
  PrintPages pages;
  char line[160];
  std::snprintf(line, sizeof line, "Printing requested pages From: %d To: %d", firstPage, lastPage);
  pages.log.push_back(line);
  pages.firstPage = firstPage;
  int result;
  if (lastPage >= 2000) {
    result = pageCount - (firstPage - 1);
    pages.firstPage = firstPage - 1;
  } else {
    result = std::min(pageCount, lastPage);
  }
  if (result < 1) result = 1;
  std::snprintf(line, sizeof line,
                "Printing pages From: %d To: %d Maxpage: %d. SetMaxPage set to: %d",
                pages.firstPage, lastPage, pageCount, result);
  pages.log.push_back(line);
  pages.maxPage = result;
  return pages;
}

std::string PageCountQuery(int displayMode, int filtersetup, int wsid, int schoolId,
                           bool hideCancelled) {
  const char* table = displayMode == 0   ? "[CurrentDay]"
                      : displayMode == 1 ? "[PreviousDay]"
                                         : "[ReportWizard]";
  const char* column = filtersetup != 0 ? "[Reg]" : "[Yr_Reg]";
  // COUNT(*): a row without a class is printed too, so it must be counted.
  std::string sql = std::string("SELECT ") + column + ", COUNT(*) AS calls FROM " + table +
                    " WHERE " + FilterExclusions(filtersetup, wsid, schoolId);
  if (hideCancelled) sql += " AND ([Status] IS NULL OR [Status] <> 'Cancelled by user ')";
  return sql + " GROUP BY " + column + " ORDER BY " + column + " DESC";
}

bool ReadClassCounts(OdbcSession* session, const std::string& sql,
                     std::vector<std::pair<std::string, int>>& counts) {
  counts.clear();
  if (session == nullptr) return false;
  OdbcQuery query;
  if (FAILED(query.Open(*session, sql))) return false;
  HRESULT hr = query.MoveFirst();
  while (hr == S_OK) {
    counts.emplace_back(query.GetText(0), query.GetInt(1));
    hr = query.MoveNext();
  }
  return !FAILED(hr);
}

std::vector<CNumberedText> BuildPageTable(const std::vector<std::pair<std::string, int>>& counts,
                                          int linesPerPage, bool* capped) {
  std::vector<CNumberedText> table;
  if (capped) *capped = false;
  linesPerPage = std::max(linesPerPage, 1);
  auto add = [&](int lines, const std::string& name) {
    if (static_cast<int>(table.size()) >= kMaxPageTable) {
      if (capped) *capped = true;
      return false;
    }
    table.push_back({lines, name});
    return true;
  };
  for (const auto& [name, calls] : counts) {
    int n = 2 * calls;
    while (n > linesPerPage) {
      if (!add(linesPerPage, name)) return table;
      n -= linesPerPage;
    }
    if (!add(n, name)) return table;
  }
  return table;
}

std::vector<CNumberedText> BuildRowPages(const std::vector<std::pair<std::string, int>>& rows,
                                         int linesPerPage, int linesPerRow, bool perClass,
                                         bool* capped) {
  std::vector<CNumberedText> table;
  if (capped) *capped = false;
  linesPerPage = std::max(linesPerPage, 1);
  for (const auto& [name, lines] : rows) {
    const bool opened = !table.empty() && table.back().Number > 0;
    const bool fits = opened && table.back().Number < linesPerPage &&
                      table.back().Number + lines <= linesPerPage + linesPerRow - 1 &&
                      !(perClass && table.back().Text != name);
    if (!fits) {
      if (static_cast<int>(table.size()) >= kMaxPageTable) {
        if (capped) *capped = true;
        return table;
      }
      table.push_back({0, name});
    }
    table.back().Number += lines;
  }
  return table;
}

std::pair<int, int> PageLines(int page, int linesPerPage, const std::vector<CNumberedText>* table) {
  if (table) {
    const int q = std::min(page, kMaxPageTable);
    int first = 0;
    for (int i = 1; i < q && i <= static_cast<int>(table->size()); ++i)
      first += (*table)[static_cast<size_t>(i - 1)].Number;
    const int lines = q >= 1 && q <= static_cast<int>(table->size())
                          ? (*table)[static_cast<size_t>(q - 1)].Number
                          : 0;
    return {first, first + lines - 1};
  }
  return {(page - 1) * linesPerPage, page * linesPerPage - 1};
}

ReasonParts SplitReason(const std::string& response2, const std::string& msgPath,
                        const std::string& unableCause) {
  ReasonParts out;
  if (response2.empty()) {
    const bool voice = msgPath.size() >= 3 && msgPath.compare(msgPath.size() - 3, 3, "Wav") == 0;
    out.reason = voice ? "Add Reason?" : !unableCause.empty() ? unableCause : "-";
    return out;
  }
  const size_t bracket = response2.find('[');
  if (bracket != std::string::npos && bracket > 0) {
    out.reason = response2.substr(0, bracket);
    std::string after = response2.substr(bracket + 1);
    if (!after.empty()) after.pop_back();
    out.note = "-" + after;
    return out;
  }
  out.reason = response2;
  return out;
}

std::string FormatEnglishTime(const char* format, PvTime value) {
  static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  const std::tm tm = pv::LocalTime(static_cast<std::time_t>(value));
  std::string out;
  char number[16];
  for (const char* p = format; *p; ++p) {
    if (*p != '%' || !p[1]) {
      out += *p;
      continue;
    }
    switch (*++p) {
      case 'a': out += std::string(kDays[tm.tm_wday % 7]).substr(0, 3); break;
      case 'A': out += kDays[tm.tm_wday % 7]; break;
      case 'b': out += std::string(kMonths[tm.tm_mon % 12]).substr(0, 3); break;
      case 'B': out += kMonths[tm.tm_mon % 12]; break;
      case 'd': std::snprintf(number, sizeof number, "%02d", tm.tm_mday), out += number; break;
      case 'm': std::snprintf(number, sizeof number, "%02d", tm.tm_mon + 1), out += number; break;
      case 'Y': std::snprintf(number, sizeof number, "%d", tm.tm_year + 1900), out += number; break;
      case 'H': std::snprintf(number, sizeof number, "%02d", tm.tm_hour), out += number; break;
      case 'M': std::snprintf(number, sizeof number, "%02d", tm.tm_min), out += number; break;
      case 'S': std::snprintf(number, sizeof number, "%02d", tm.tm_sec), out += number; break;
      case '%': out += '%'; break;
      default: out += '%', out += *p; break;
    }
  }
  return out;
}

// The dates of a report's heading in the one form the office reads everywhere else, on
// the list's lines, in its date boxes and on the report's own rows.
std::string ActivityDateLine(int displayMode, PvTime now, PvTime rowDate) {
  if (displayMode == 0)
    return FormatEnglishTime("        for  %d/%m/%Y - Complete to %H:%M:%S", now);
  return FormatEnglishTime("            for %d/%m/%Y", rowDate);
}

std::string ReportDateLine(PvTime dateFrom, PvTime dateTo) {
  return " From : " + FormatEnglishTime("%d/%m/%Y", dateFrom) +
         " To : " + FormatEnglishTime("%d/%m/%Y", dateTo);
}

}  // namespace calllist

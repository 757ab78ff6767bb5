// What the call list's printed reports decide without a printer: lines per page, the page
// count and the pages a job prints, the table of per-class pages, the lines of a page,
// the reason and further-info texts of a row and the date lines of the headings.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/DateHelpers.h"
#include "core/SharedRecords.h"

class OdbcSession;

namespace calllist {

// The per-class page table holds this many pages; a job needing more stops there.
constexpr int kMaxPageTable = 500;

// The display modes whose rows take two printed lines and may print a page per class.
bool IsCallListMode(int displayMode);
int LinesPerRow(int displayMode);
// Lines of the page below the heading, by the font's line height and the point size.
int LinesPerPage(int verticalResolution, int lineHeight, int reportPoints);
// The page holding the last row's first line; 1 when there are no lines.
int PageCount(int linesToPrint, int linesPerPage, int linesPerRow);

struct PrintPages {
  int firstPage = 1;  // as logged: one less when all pages were asked for
  int maxPage = 1;
  std::vector<std::string> log;
};
// The job's last page from the pages the dialog asked for; a last page of 2000 or more
// stands for all pages.
PrintPages ChoosePrintPages(int firstPage, int lastPage, int pageCount);

// The counting query of the per-class pages: the same rows the list shows (workstation
// exclusions, and without the hidden cancelled rows when `hideCancelled`), per class in
// descending order.
std::string PageCountQuery(int displayMode, int filtersetup, int wsid, int schoolId,
                           bool hideCancelled);
// Runs the counting query; false when it fails. Rows without a class count under "".
bool ReadClassCounts(OdbcSession* session, const std::string& sql,
                     std::vector<std::pair<std::string, int>>& counts);
// One page per `linesPerPage` lines of each class's rows (2 lines a row), the rest on its
// last page. Stops at kMaxPageTable pages; `capped` tells whether it had to.
std::vector<CNumberedText> BuildPageTable(const std::vector<std::pair<std::string, int>>& counts,
                                          int linesPerPage, bool* capped = nullptr);

// The pages of rows measured one by one (class, printed lines) when some take more lines
// than a row's own: a page takes whole rows while they begin within its `linesPerPage`
// lines and end no further past them than an ordinary row may; with `perClass` a class
// begins a page. Stops at kMaxPageTable pages; `capped` tells whether it had to.
std::vector<CNumberedText> BuildRowPages(const std::vector<std::pair<std::string, int>>& rows,
                                         int linesPerPage, int linesPerRow, bool perClass,
                                         bool* capped = nullptr);

// The first and last line index (both included) of a page.
std::pair<int, int> PageLines(int page, int linesPerPage, const std::vector<CNumberedText>* table);

// The reason column of a call row and the note that goes after the further info.
struct ReasonParts {
  std::string reason;
  std::string note;
};
// A row that cannot be called and has no reason of its own gives `unableCause`, the why
// that the list's Reason column shows.
ReasonParts SplitReason(const std::string& response2, const std::string& msgPath,
                        const std::string& unableCause = "");

// Date lines of the headings, with English day and month names whatever the locale.
std::string FormatEnglishTime(const char* format, PvTime value);
std::string ActivityDateLine(int displayMode, PvTime now, PvTime rowDate);
std::string ReportDateLine(PvTime dateFrom, PvTime dateTo);

}  // namespace calllist

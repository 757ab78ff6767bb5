#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "calllist/CallListPrint.h"

namespace {

using namespace calllist;

PvTime Local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return static_cast<PvTime>(std::mktime(&tm));
}

TEST(CallListPrint, LinesPerPageAndPageCount) {
  // A page of 4680 units and lines of 100: 17 lines before the point-size adjustment.
  struct Case {
    int points;
    int lines;
  } byPoints[] = {{6, 5}, {7, 11}, {8, 17}, {9, 17}, {10, 22}, {11, 26}, {12, 26}};
  for (const Case& c : byPoints) EXPECT_EQ(c.lines, LinesPerPage(4680, 100, c.points)) << c.points;
  // A page too small for any line still takes a row.
  EXPECT_EQ(2, LinesPerPage(1000, 100, 6));

  struct Count {
    int lines, perPage, perRow, pages;
  } counts[] = {
      {0, 40, 2, 1},   // no rows: one page with "No data found"
      {40, 40, 2, 1},  // 20 call rows fill one page
      {42, 40, 2, 2},  // the 21st goes on the second
      {42, 41, 2, 1},  // an odd page takes 21 rows (line indexes 0 to 40)
      {44, 41, 2, 2}, {40, 40, 1, 1}, {41, 40, 1, 2},
  };
  for (const Count& c : counts)
    EXPECT_EQ(c.pages, PageCount(c.lines, c.perPage, c.perRow)) << c.lines << "/" << c.perPage;
}

TEST(CallListPrint, PagesTheDialogAskedForAndTheirLogLines) {
  struct Case {
    int from, to, count;
    int maxPage, loggedFrom;
  } cases[] = {
      {1, 65535, 5, 5, 0},  // all pages
      {1, 2000, 5, 5, 0},   // 2000 already stands for all
      {3, 2000, 5, 3, 2},   // all from page 3: the count less the pages skipped
      {2, 3, 5, 3, 2},     {1, 9, 5, 5, 1},
      {1, 1999, 1, 1, 1},  {7, 65535, 5, 1, 6},  // nothing left: at least one page
  };
  for (const Case& c : cases) {
    const PrintPages pages = ChoosePrintPages(c.from, c.to, c.count);
    EXPECT_EQ(c.maxPage, pages.maxPage) << c.from << "-" << c.to;
    ASSERT_EQ(2u, pages.log.size());
    EXPECT_EQ(
        "Printing requested pages From: " + std::to_string(c.from) + " To: " + std::to_string(c.to),
        pages.log[0]);
    EXPECT_EQ("Printing pages From: " + std::to_string(c.loggedFrom) +
                  " To: " + std::to_string(c.to) + " Maxpage: " + std::to_string(c.count) +
                  ". SetMaxPage set to: " + std::to_string(c.maxPage),
              pages.log[1]);
  }
}

TEST(CallListPrint, PerClassPagesNeverMixClassesAndStopAtTheTable) {
  bool capped = true;
  const auto table = BuildPageTable({{"9B", 3}, {"9A", 50}}, 40, &capped);
  EXPECT_FALSE(capped);
  ASSERT_EQ(4u, table.size());
  const int lines[] = {6, 40, 40, 20};
  const char* classes[] = {"9B", "9A", "9A", "9A"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i], table[i].Number) << i;
    EXPECT_EQ(classes[i], table[i].Text) << i;
  }
  // Page 2 starts after 9B's three rows and takes 20 rows of 9A.
  EXPECT_EQ(std::make_pair(0, 5), PageLines(1, 40, &table));
  EXPECT_EQ(std::make_pair(6, 45), PageLines(2, 40, &table));
  EXPECT_EQ(std::make_pair(86, 105), PageLines(4, 40, &table));
  // A page beyond the table prints no row.
  const auto beyond = PageLines(5, 40, &table);
  EXPECT_GT(beyond.first, beyond.second);
  // Without the table: fixed ranges; an odd page size leaves page 2 starting at row 21.
  EXPECT_EQ(std::make_pair(0, 40), PageLines(1, 41, nullptr));
  EXPECT_EQ(std::make_pair(41, 81), PageLines(2, 41, nullptr));

  const auto full = BuildPageTable({{"7A", 15000}, {"7B", 5}}, 40, &capped);
  EXPECT_TRUE(capped);
  EXPECT_EQ(static_cast<size_t>(kMaxPageTable), full.size());
  EXPECT_EQ(kMaxPageTable, static_cast<int>(BuildPageTable({{"7A", 10000}}, 40).size()));
}

// Rows a wrapped text made taller go on pages whole: a page takes rows while they begin
// within its lines and end at most one line past them, as an ordinary row may.
TEST(CallListPrint, TallerRowsGoOnPagesWhole) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, int>> rows;
    int linesPerPage, linesPerRow;
    bool perClass;
    std::vector<int> pages;  // the lines of each page
  } const cases[] = {
      {"ordinary rows, even page", {{"7A", 2}, {"7A", 2}, {"7A", 2}}, 4, 2, false, {4, 2}},
      {"ordinary rows, odd page", {{"7A", 2}, {"7A", 2}, {"7A", 2}}, 5, 2, false, {6}},
      {"a tall row moves on", {{"7A", 2}, {"7A", 2}, {"7A", 4}, {"7A", 2}}, 6, 2, false, {4, 6}},
      {"a tall row ends a line past", {{"7A", 2}, {"7A", 5}, {"7A", 2}}, 6, 2, false, {7, 2}},
      {"a row taller than a page", {{"7A", 2}, {"7A", 9}, {"7A", 2}}, 6, 2, false, {2, 9, 2}},
      {"one-line rows", {{"7A", 1}, {"7A", 3}, {"7A", 1}}, 4, 1, false, {4, 1}},
      {"a class begins a page", {{"9B", 2}, {"9A", 4}, {"9A", 2}}, 10, 2, true, {2, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool capped = true;
    const auto table = BuildRowPages(c.rows, c.linesPerPage, c.linesPerRow, c.perClass, &capped);
    EXPECT_FALSE(capped);
    std::vector<int> lines;
    for (const CNumberedText& page : table) lines.push_back(page.Number);
    EXPECT_EQ(c.pages, lines);
  }
  bool capped = false;
  const std::vector<std::pair<std::string, int>> many(2 * kMaxPageTable + 1, {"7A", 6});
  EXPECT_EQ(static_cast<size_t>(kMaxPageTable), BuildRowPages(many, 6, 2, false, &capped).size());
  EXPECT_TRUE(capped);
}

TEST(CallListPrint, CountingQueryCountsTheRowsThatPrint) {
  const std::string reg = PageCountQuery(2, 1, 3, 5, true);
  EXPECT_EQ(0u, reg.find("SELECT [Reg], COUNT(*) AS calls FROM [ReportWizard] WHERE "));
  EXPECT_NE(std::string::npos,
            reg.find("AND ([Status] IS NULL OR [Status] <> 'Cancelled by user ')"));
  EXPECT_NE(std::string::npos, reg.find("[WSID]=3"));
  EXPECT_NE(std::string::npos, reg.find("SchoolID=5"));
  EXPECT_NE(std::string::npos, reg.find(" GROUP BY [Reg] ORDER BY [Reg] DESC"));
  const std::string yrReg = PageCountQuery(0, 0, 3, 5, false);
  EXPECT_EQ(0u, yrReg.find("SELECT [Yr_Reg], COUNT(*) AS calls FROM [CurrentDay] WHERE "));
  EXPECT_EQ(std::string::npos, yrReg.find("Cancelled"));
  EXPECT_NE(std::string::npos, PageCountQuery(1, 0, 3, 5, false).find("FROM [PreviousDay]"));
}

TEST(CallListPrint, ReasonAndBracketNote) {
  struct Case {
    const char* response2;
    const char* msgPath;
    const char* reason;
    const char* note;
    const char* unableCause = "";
  } cases[] = {
      {"", "calls/123Wav", "Add Reason?", ""},
      // A row that cannot be called says why, as the list does.
      {"", "", "No phone numbers", "", "No phone numbers"},
      {"", "calls/123Wav", "Add Reason?", "", "No phone numbers"},
      {"Medical", "", "Medical", "", "No phone numbers"},
      {"", "calls/123wav", "-", ""},
      {"", "", "-", ""},
      {"Illness [back Monday]", "", "Illness ", "-back Monday"},
      {"[note] only", "", "[note] only", ""},
      {"Medical", "x.Wav", "Medical", ""},
      {"Dentist [", "", "Dentist ", "-"},
  };
  for (const Case& c : cases) {
    const ReasonParts parts = SplitReason(c.response2, c.msgPath, c.unableCause);
    EXPECT_EQ(c.reason, parts.reason) << c.response2;
    EXPECT_EQ(c.note, parts.note) << c.response2;
  }
}

// The headings give their dates in the form of the list and the rows: dd/mm/yyyy.
TEST(CallListPrint, HeadingDateLinesInTheListsForm) {
  const PvTime morning = Local(2024, 3, 4, 10, 15, 0);
  EXPECT_EQ("        for  04/03/2024 - Complete to 10:15:00",
            ActivityDateLine(0, morning, 0));
  EXPECT_EQ("            for 01/03/2024", ActivityDateLine(1, morning, Local(2024, 3, 1)));
  EXPECT_EQ(" From : 01/02/2024 To : 28/02/2024",
            ReportDateLine(Local(2024, 2, 1), Local(2024, 2, 28)));
  EXPECT_EQ("04/03/2024", FormatEnglishTime("%d/%m/%Y", morning));
}

}  // namespace

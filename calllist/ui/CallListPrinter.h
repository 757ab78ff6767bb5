// The call list's printed reports: the page set-up and count, the page dispatch, the rows
// of a page and the layout of a row and of each report's heading, all drawn on a wxDC
// scaled to 1/600 inch. The view's print and preview commands run it through
// CCallListPrintout; it prints what the view shows in its display mode.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/dc.h>
#include <wx/font.h>

#include "calllist/CallListModel.h"
#include "controls/ui/PrintSupport.h"
#include "core/ParvistoPDoc.h"

// The pages of one job: what the dialog asked for and the last page the job prints.
struct CPrintInfo {
  int m_nFromPage = 1;
  int m_nToPage = 0xFFFF;
  int m_nMaxPage = 1;
};

class CCallListPrinter {
 public:
  CCallListPrinter(CParvistoPDoc& doc, calllist::CallListModel& model);

  // `page` is the printable page in 1/600 inch.
  void OnBeginPrinting(wxDC& dc, const wxSize& page, CPrintInfo& info);
  void OnPrint(wxDC& dc, const CPrintInfo& info, int page);
  void PrintRows(wxDC& dc, int page);
  void PrintCallRow(wxDC& dc);
  void PrintPupilReportRow(wxDC& dc);
  void OnEndPrinting();

  // The title of the report the document's display mode prints.
  static std::string ReportTitle(const CParvistoPDoc& doc);
  int PrintActivityHeading(wxDC& dc, int page);
  int PrintHistoricActivityHeading(wxDC& dc, int page);
  int PrintPupilReportHeading(wxDC& dc, int page, bool phoneCheck);
  // " From : ... To : ..." of a report.
  std::string ReportPeriod() const;
  int PrintContactAttemptsHeading(wxDC& dc, int page);

  int LineHeight() const { return m_nLineHeight; }
  int LinesPerPage() const { return m_nLinesPerPage; }
  const std::vector<CNumberedText>& PageTable() const { return m_PageTable; }

 private:
  struct HeadingColumn {
    const char* text;
    int units;  // in print units; 0 for u + 2
  };
  int PrintHeading(wxDC& dc, int page, const std::string& title, const std::string& dateLine,
                   const std::vector<HeadingColumn>& columns);
  // The text at `x` on the current line, kept to that line.
  void Text(wxDC& dc, int x, const std::string& text);
  // A cell of a row's first line: its text in the column from `x` to `right`.
  struct RowCell {
    int x, right;
    std::string text;
  };
  std::vector<RowCell> CallRowCells() const;
  std::vector<RowCell> PupilRowCells() const;
  // The cells drawn (or only measured) on the current line, each whole in its column:
  // smaller, or wrapped over the lines below, when it is wider. Returns how many lines
  // below the first the tallest of them takes.
  int Cells(wxDC& dc, const std::vector<RowCell>& cells, bool draw);
  // The printed lines the row record takes in the display mode's layout.
  int RowLines(wxDC& dc);
  // Calls `visit` for each row the report carries (a cancelled row the list hides is not
  // one), in print order, the row record holding it; the per-class pages walk the rows
  // class by class and the view's own order comes back afterwards.
  void WalkRows(const std::function<void()>& visit);
  void Rule(wxDC& dc);
  // The rule above a row, 10 units clear of both.
  void RowRule(wxDC& dc);
  void SetTitle(const std::string& title);
  // The class a row is put under on a per-class page.
  std::string RowClass() const;
  bool Collated() const;

  CParvistoPDoc& m_doc;
  calllist::CallListModel& m_model;
  wxFont m_PrintFont;
  int m_nLineHeight = 1;
  int m_nPrintUnit = 1;
  int m_nLinesPerPage = 1;
  int m_nCurrentPrintLine = 0;
  std::vector<CNumberedText> m_PageTable;
  // The lines of each row of the job in print order, when a row takes more than its own
  // (a long text wraps); the pages are then those of m_PageTable, made from them.
  std::vector<int> m_RowLines;
};

// The wx printout over the view's printer, for printing, the PDF path and the preview.
class CCallListPrintout : public printing::CPvPrintout {
 public:
  CCallListPrintout(CParvistoPDoc& doc, calllist::CallListModel& model);

  void OnPreparePrinting() override;
  void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override;
  bool HasPage(int page) override;
  bool OnPrintPage(int page) override;
  void OnEndPrinting() override;

  CCallListPrinter& Printer() { return m_printer; }

 private:
  void Prepare();

  CCallListPrinter m_printer;
  CPrintInfo m_info;
  bool m_bPrepared = false;
};

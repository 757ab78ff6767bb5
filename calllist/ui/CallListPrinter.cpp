#include "calllist/ui/CallListPrinter.h"

#include <algorithm>

#include "calllist/CallListPrint.h"
#include "platform/Clock.h"
#include "reports/ReportPeriod.h"

using namespace calllist;

CCallListPrinter::CCallListPrinter(CParvistoPDoc& doc, CallListModel& model)
    : m_doc(doc), m_model(model) {}

bool CCallListPrinter::Collated() const {
  return m_doc.Collate == 1 && IsCallListMode(m_doc.m_nDisplayMode);
}

void CCallListPrinter::OnBeginPrinting(wxDC& dc, const wxSize& page, CPrintInfo& info) {
  const int mode = m_doc.m_nDisplayMode;
  m_nCurrentPrintLine = 0;
  m_PrintFont = printing::MakeFont(dc, m_doc.ReportPoints);
  const wxFont old = dc.GetFont();
  dc.SetFont(m_PrintFont);
  const wxFontMetrics metrics = dc.GetFontMetrics();
  m_nLineHeight = std::max(1, metrics.height + metrics.externalLeading);
  if (old.IsOk()) dc.SetFont(old);

  m_nPrintUnit = std::max(1, page.x / 100);
  m_nLinesPerPage = calllist::LinesPerPage(page.y, m_nLineHeight, m_doc.ReportPoints);
  int pageCount = PageCount(static_cast<int>(m_model.LineCount()) * LinesPerRow(mode),
                            m_nLinesPerPage, LinesPerRow(mode));

  // A table of an earlier job must not decide this one's pages.
  m_PageTable.clear();
  m_RowLines.clear();
  // A long text that wraps makes its row taller: the pages then hold the rows as they are
  // measured, each whole.
  std::vector<std::pair<std::string, int>> measured;
  bool taller = false;
  dc.SetFont(m_PrintFont);
  if (!m_doc.m_bPrintContactAttempts)
    WalkRows([&] {
      const int lines = RowLines(dc);
      taller = taller || lines > LinesPerRow(mode);
      measured.emplace_back(RowClass(), lines);
    });
  if (old.IsOk()) dc.SetFont(old);
  bool capped = false;
  if (taller) {
    for (const auto& row : measured) m_RowLines.push_back(row.second);
    m_PageTable = BuildRowPages(measured, m_nLinesPerPage, LinesPerRow(mode), Collated(), &capped);
    pageCount = std::max<int>(1, static_cast<int>(m_PageTable.size()));
  }
  const PrintPages pages = ChoosePrintPages(info.m_nFromPage, info.m_nToPage, pageCount);
  for (const std::string& line : pages.log) m_doc.WriteLog(line);
  info.m_nMaxPage = pages.maxPage;

  if (Collated() && !taller) {
    std::vector<std::pair<std::string, int>> counts;
    const std::string sql =
        PageCountQuery(mode, m_doc.Filtersetup, m_doc.WSID, m_doc.SchID, m_doc.ShowCancelled == 1);
    if (!ReadClassCounts(m_doc.GetLocalSession(), sql, counts))
      m_doc.WriteLog("Printing: the count of rows per class failed: " + sql);
    m_PageTable = BuildPageTable(counts, m_nLinesPerPage, &capped);
    if (!m_PageTable.empty()) info.m_nMaxPage = static_cast<int>(m_PageTable.size());
  }
  if (capped)
    m_doc.WriteLog("Printing: more than " + std::to_string(kMaxPageTable) +
                   " pages needed - only the first " + std::to_string(kMaxPageTable) +
                   " are printed");
}

void CCallListPrinter::OnPrint(wxDC& dc, const CPrintInfo& info, int page) {
  // The same size on whatever DC the page goes to (the preview's is not the one measured).
  m_PrintFont = printing::MakeFont(dc, m_doc.ReportPoints);
  if (m_doc.m_bPrintContactAttempts) {
    PrintContactAttemptsHeading(dc, page);
    return;
  }
  switch (m_doc.m_nDisplayMode) {
    case kModeAbsenceReport: PrintHistoricActivityHeading(dc, page); break;
    case kModePersistentReport: PrintPupilReportHeading(dc, page, false); break;
    case kModePhoneCheck: PrintPupilReportHeading(dc, page, true); break;
    default: PrintActivityHeading(dc, page); break;
  }
  if (page >= info.m_nFromPage && page <= info.m_nToPage) PrintRows(dc, page);
}

void CCallListPrinter::OnEndPrinting() { m_PrintFont = wxFont(); }

std::string CCallListPrinter::RowClass() const {
  const RowRecord& row = m_model.Row();
  return m_doc.Filtersetup == 1 ? row.Reg : row.Yr_Reg;
}

void CCallListPrinter::WalkRows(const std::function<void()>& visit) {
  const int mode = m_doc.m_nDisplayMode;
  const bool collated = Collated();
  CTableObject* table =
      mode == kModeCurrentDay    ? static_cast<CTableObject*>(&m_doc.GetCurrentDayTable())
      : mode == kModePreviousDay ? static_cast<CTableObject*>(&m_doc.GetPreviousDayTable())
                                 : static_cast<CTableObject*>(&m_doc.GetReportWizardTable());
  auto moveNext = [&]() -> HRESULT {
    switch (mode) {
      case kModeCurrentDay: return m_doc.GetCurrentDayTable().MoveNext();
      case kModePreviousDay: return m_doc.GetPreviousDayTable().MoveNext();
      default: return m_doc.GetReportWizardTable().MoveNext();
    }
  };
  const std::string viewOrder = table->m_strOrderBy;
  if (collated)
    m_doc.SortCurrentTable(m_doc.Filtersetup == 1 ? "Reg DESC, Surname" : "Yr_Reg DESC, Surname");
  if (table->m_pSession != nullptr) {
    table->MoveFirst();
    HRESULT hr = table->m_hr;
    while (hr == S_OK) {
      m_model.CopyRecord(mode);
      const RowRecord& row = m_model.Row();
      if (!(IsCallListMode(mode) && m_doc.ShowCancelled == 1 && row.Status == "Cancelled by user "))
        visit();
      hr = moveNext();
    }
  }
  if (collated) m_doc.SortCurrentTable(viewOrder);
}

void CCallListPrinter::PrintRows(wxDC& dc, int page) {
  const wxFont old = dc.GetFont();
  dc.SetFont(m_PrintFont);
  dc.SetTextForeground(*wxBLACK);
  const int mode = m_doc.m_nDisplayMode;
  const bool collated = Collated();
  const bool tablePages = collated || !m_RowLines.empty();
  const auto range = PageLines(page, m_nLinesPerPage, tablePages ? &m_PageTable : nullptr);

  int printed = 0;
  int lineIndex = 0;
  size_t ordinal = 0;
  bool classKnown = false;
  std::string pageClass;
  WalkRows([&] {
    RowRecord& row = m_model.MutableRow();
    const int lines = ordinal < m_RowLines.size() ? m_RowLines[ordinal] : LinesPerRow(mode);
    ++ordinal;
    if (lineIndex >= range.first && lineIndex <= range.second) {
      bool print = true;
      if (collated) {
        if (m_doc.Filtersetup == 1) row.Yr_Reg = row.Reg;
        if (!classKnown) {
          pageClass = row.Yr_Reg;
          classKnown = true;
        }
        print = row.Yr_Reg == pageClass;
      }
      if (print) {
        if (IsCallListMode(mode))
          PrintCallRow(dc);
        else
          PrintPupilReportRow(dc);
        ++printed;
      }
    }
    lineIndex += lines;
  });
  if (printed == 0) Text(dc, m_nPrintUnit + 2, "No data found");
  if (old.IsOk()) dc.SetFont(old);
}

void CCallListPrinter::Text(wxDC& dc, int x, const std::string& text) {
  // Within its line, up to the right edge of the page's rules.
  printing::DrawLine(dc, wxString::FromUTF8(text),
                     wxRect(x, m_nCurrentPrintLine, 100 * m_nPrintUnit - x, m_nLineHeight), false);
}

int CCallListPrinter::Cells(wxDC& dc, const std::vector<RowCell>& cells, bool draw) {
  // A name shrinks no further than an office reads; the report's own size stands when the
  // office chose one smaller still.
  const double smallest =
      std::min(1.0, printing::kSmallestPrintPoints / std::max(1, m_doc.ReportPoints));
  int height = m_nLineHeight;
  for (const RowCell& cell : cells) {
    const wxRect rect(cell.x, m_nCurrentPrintLine, cell.right - cell.x - m_nPrintUnit / 2,
                      m_nLineHeight);
    height = std::max(
        height, printing::DrawFitted(dc, wxString::FromUTF8(cell.text), rect, smallest, draw));
  }
  return (height - 1) / m_nLineHeight;
}

int CCallListPrinter::RowLines(wxDC& dc) {
  const bool callRow = IsCallListMode(m_doc.m_nDisplayMode);
  return LinesPerRow(m_doc.m_nDisplayMode) +
         Cells(dc, callRow ? CallRowCells() : PupilRowCells(), false);
}

void CCallListPrinter::Rule(wxDC& dc) {
  dc.SetPen(*wxBLACK_PEN);
  dc.DrawLine(m_nPrintUnit + 2, m_nCurrentPrintLine, 99 * m_nPrintUnit - 2, m_nCurrentPrintLine);
}

void CCallListPrinter::RowRule(wxDC& dc) {
  m_nCurrentPrintLine += 10;
  Rule(dc);
  m_nCurrentPrintLine += 10;
}

std::vector<CCallListPrinter::RowCell> CCallListPrinter::CallRowCells() const {
  const RowRecord& row = m_model.Row();
  const int u = m_nPrintUnit;
  const ReasonParts reason = SplitReason(row.Response2, row.MsgPath, row.UnableCause);
  const bool dateExpected = m_doc.C[13] > 0;
  std::vector<RowCell> cells = {
      {u + 2, 15 * u, row.Surname},
      {15 * u, 27 * u, row.Forename},
      {27 * u, 32 * u, m_doc.Filtersetup == 1 && !row.Reg.empty() ? row.Reg : row.Yr_Reg},
      {32 * u, 42 * u, row.Session + " " + FormatEnglishTime("%d/%m/%Y", row.RowDate)},
      {42 * u, 55 * u, row.Status},
      {55 * u, 70 * u, row.Response1.empty() ? "-" : row.Response1},
      {70 * u, (dateExpected ? 89 : 99) * u, reason.reason}};
  if (dateExpected) cells.push_back({89 * u, 99 * u + m_nPrintUnit / 2, row.DateExpected});
  return cells;
}

std::vector<CCallListPrinter::RowCell> CCallListPrinter::PupilRowCells() const {
  const RowRecord& row = m_model.Row();
  const int u = m_nPrintUnit;
  return {{u + 2, 20 * u, row.Surname},
          {20 * u, 40 * u, row.Forename},
          {40 * u, 50 * u, row.Reg},
          {50 * u, 99 * u, std::to_string(row.CountTruants)}};
}

void CCallListPrinter::PrintCallRow(wxDC& dc) {
  const RowRecord& row = m_model.Row();
  const int u = m_nPrintUnit;
  RowRule(dc);
  // A cell that wraps makes the row taller: its second line goes below the wrapped text.
  const int extra = Cells(dc, CallRowCells(), true);
  m_nCurrentPrintLine += (1 + extra) * m_nLineHeight;
  const ReasonParts reason = SplitReason(row.Response2, row.MsgPath, row.UnableCause);
  const wxString further = wxString::FromUTF8(row.TextMessage + reason.note);
  if (m_doc.C[15] > 0) Text(dc, u + 2, "Further info: " + further.Left(100).utf8_string());
  if (m_doc.C[16] > 0) Text(dc, 71 * u, "Time added: " + row.TimeAdded);
  if (m_doc.C[17] > 0) Text(dc, 84 * u, "Time responded: " + row.TimeResponse);
  if (further.length() > 100 && m_doc.C[15] > 0) {
    m_nCurrentPrintLine += m_nLineHeight;
    Text(dc, u + 2, further.Mid(100).utf8_string());
  }
  m_nCurrentPrintLine += 3 * m_nLineHeight / 2;
}

void CCallListPrinter::PrintPupilReportRow(wxDC& dc) {
  RowRule(dc);
  const int extra = Cells(dc, PupilRowCells(), true);
  m_nCurrentPrintLine += extra * m_nLineHeight + 3 * m_nLineHeight / 2;
}

void CCallListPrinter::SetTitle(const std::string& title) { m_doc.SetTitle(title); }

int CCallListPrinter::PrintHeading(wxDC& dc, int page, const std::string& title,
                                   const std::string& dateLine,
                                   const std::vector<HeadingColumn>& columns) {
  const int u = m_nPrintUnit;
  const int lh = m_nLineHeight;
  SetTitle(title);
  const std::string pageText = "Page " + std::to_string(page);
  const wxString titleText = wxString::FromUTF8(title + dateLine);
  m_nCurrentPrintLine = 2 * lh;
  const wxFont old = dc.GetFont();
  dc.SetFont(m_PrintFont);
  dc.SetTextForeground(*wxBLACK);
  Text(dc, u + 2, m_doc.SchName);
  Text(dc, 99 * u - dc.GetTextExtent(pageText).x - 2, pageText);
  // A long school name leaves the title no room beside it: the title then takes the next
  // line, centred as ever.
  const int titleLeft = 50 * u - dc.GetTextExtent(titleText).x / 2;
  const int nameRight = u + 2 + dc.GetTextExtent(wxString::FromUTF8(m_doc.SchName)).x;
  if (!m_doc.SchName.empty() && nameRight + u > titleLeft) m_nCurrentPrintLine += lh;
  dc.DrawText(titleText, titleLeft, m_nCurrentPrintLine);
  m_nCurrentPrintLine += 3 * lh / 2;
  Rule(dc);
  m_nCurrentPrintLine += 3 * lh / 2;
  for (const HeadingColumn& column : columns)
    Text(dc, column.units == 0 ? u + 2 : column.units * u, column.text);
  m_nCurrentPrintLine += 3 * lh / 2;
  Rule(dc);
  if (old.IsOk()) dc.SetFont(old);
  m_nCurrentPrintLine += 3 * lh / 2;
  return m_nCurrentPrintLine;
}

namespace {

std::vector<std::pair<const char*, int>> ActivityColumns(bool dateExpected) {
  std::vector<std::pair<const char*, int>> columns = {
      {"Surname", 0}, {"Forename", 15}, {"Class", 27}, {"Session", 32},
      {"Status", 42}, {"Response", 55}, {"Reason", 70}};
  if (dateExpected) columns.push_back({"Date expected", 89});
  return columns;
}

}  // namespace

std::string CCallListPrinter::ReportPeriod() const {
  // The rows carry the period the service reported; a report without rows shows the
  // period that was chosen for it, kept from the wizard's last run when this run chose
  // none. The row record then still holds a row of another report or view.
  const RowRecord& row = m_model.Row();
  if (m_model.LineCount() > 0 && (row.DateFrom != 0 || row.DateTo != 0))
    return ReportDateLine(row.DateFrom, row.DateTo);
  std::int64_t from = m_doc.m_tReportFrom, to = m_doc.m_tReportTo;
  if (from == 0 && to == 0) reports::KeptReportPeriod(&from, &to);
  return ReportDateLine(static_cast<PvTime>(from), static_cast<PvTime>(to));
}

std::string CCallListPrinter::ReportTitle(const CParvistoPDoc& doc) {
  if (doc.m_bPrintContactAttempts) return "Parvisto Contact Attempts Report";
  switch (doc.m_nDisplayMode) {
    case kModeAbsenceReport: return "Historic Activity Report";
    case kModePersistentReport: return "Persistent Parvisto Report";
    case kModePhoneCheck: return "Check Phone Numbers Report";
    default: return "Parvisto Activity Report";
  }
}

int CCallListPrinter::PrintActivityHeading(wxDC& dc, int page) {
  std::vector<HeadingColumn> columns;
  for (const auto& c : ActivityColumns(m_doc.C[13] > 0)) columns.push_back({c.first, c.second});
  return PrintHeading(
      dc, page, ReportTitle(m_doc),
      ActivityDateLine(m_doc.m_nDisplayMode, static_cast<PvTime>(pv::GetClock().Now()),
                       m_model.Row().RowDate),
      columns);
}

int CCallListPrinter::PrintHistoricActivityHeading(wxDC& dc, int page) {
  std::vector<HeadingColumn> columns;
  for (const auto& c : ActivityColumns(m_doc.C[13] > 0)) columns.push_back({c.first, c.second});
  return PrintHeading(dc, page, ReportTitle(m_doc), ReportPeriod(), columns);
}

int CCallListPrinter::PrintPupilReportHeading(wxDC& dc, int page, bool phoneCheck) {
  return PrintHeading(
      dc, page, phoneCheck ? "Check Phone Numbers Report" : "Persistent Parvisto Report",
      ReportPeriod(), {{"Surname", 0}, {"Forename", 20}, {"Class", 40}, {"Frequency", 50}});
}

int CCallListPrinter::PrintContactAttemptsHeading(wxDC& dc, int page) {
  return PrintHeading(
      dc, page, ReportTitle(m_doc),
      ActivityDateLine(m_doc.m_nDisplayMode, static_cast<PvTime>(pv::GetClock().Now()),
                       m_model.Row().RowDate),
      {{"Telephone/Email", 0}, {"Time", 15}, {"Duration", 27}, {"Description", 32}});
}

CCallListPrintout::CCallListPrintout(CParvistoPDoc& doc, CallListModel& model)
    : CPvPrintout(wxString::FromUTF8(CCallListPrinter::ReportTitle(doc))), m_printer(doc, model) {}

void CCallListPrintout::Prepare() {
  if (m_bPrepared) return;
  m_info.m_nFromPage = RequestedFromPage();
  m_info.m_nToPage = RequestedToPage();
  WithDC([this](wxDC& dc) { m_printer.OnBeginPrinting(dc, ScaleToUnits(dc), m_info); });
  m_bPrepared = true;
}

void CCallListPrintout::OnPreparePrinting() { Prepare(); }

void CCallListPrintout::GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) {
  Prepare();
  *minPage = 1;
  *maxPage = m_info.m_nMaxPage;
  *fromPage = std::clamp(m_info.m_nFromPage, 1, m_info.m_nMaxPage);
  *toPage = std::clamp(m_info.m_nToPage, *fromPage, m_info.m_nMaxPage);
}

bool CCallListPrintout::HasPage(int page) { return page >= 1 && page <= m_info.m_nMaxPage; }

bool CCallListPrintout::OnPrintPage(int page) {
  wxDC* dc = GetDC();
  if (!dc) return false;
  Prepare();
  ScaleToUnits(*dc);
  m_printer.OnPrint(*dc, m_info, page);
  return true;
}

// The page set-up stays: the preview ends a "job" after every page it draws.
void CCallListPrintout::OnEndPrinting() { m_printer.OnEndPrinting(); }

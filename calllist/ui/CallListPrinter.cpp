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

  const int lines = static_cast<int>(m_model.LineCount()) * LinesPerRow(mode);
  m_nLinesPerPage = calllist::LinesPerPage(page.y, m_nLineHeight, m_doc.ReportPoints);
  const int pageCount = PageCount(lines, m_nLinesPerPage, LinesPerRow(mode));
  const PrintPages pages = ChoosePrintPages(info.m_nFromPage, info.m_nToPage, pageCount);
  for (const std::string& line : pages.log) m_doc.WriteLog(line);
  info.m_nMaxPage = pages.maxPage;

  // A table of an earlier job must not decide this one's pages.
  m_PageTable.clear();
  if (Collated()) {
    std::vector<std::pair<std::string, int>> counts;
    const std::string sql =
        PageCountQuery(mode, m_doc.Filtersetup, m_doc.WSID, m_doc.SchID, m_doc.ShowCancelled == 1);
    if (!ReadClassCounts(m_doc.GetLocalSession(), sql, counts))
      m_doc.WriteLog("Printing: the count of rows per class failed: " + sql);
    bool capped = false;
    m_PageTable = BuildPageTable(counts, m_nLinesPerPage, &capped);
    if (capped)
      m_doc.WriteLog("Printing: more than " + std::to_string(kMaxPageTable) +
                     " pages needed - only the first " + std::to_string(kMaxPageTable) +
                     " are printed");
    if (!m_PageTable.empty()) info.m_nMaxPage = static_cast<int>(m_PageTable.size());
  }
  m_nPrintUnit = std::max(1, page.x / 100);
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

void CCallListPrinter::PrintRows(wxDC& dc, int page) {
  const wxFont old = dc.GetFont();
  dc.SetFont(m_PrintFont);
  dc.SetTextForeground(*wxBLACK);
  const int mode = m_doc.m_nDisplayMode;
  const bool collated = Collated();
  const auto range = PageLines(page, m_nLinesPerPage, collated ? &m_PageTable : nullptr);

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
  // The per-class pages walk the rows class by class; the view's own order comes back
  // afterwards.
  const std::string viewOrder = table->m_strOrderBy;
  if (collated)
    m_doc.SortCurrentTable(m_doc.Filtersetup == 1 ? "Reg DESC, Surname" : "Yr_Reg DESC, Surname");

  int printed = 0;
  if (table->m_pSession != nullptr) {
    table->MoveFirst();
    HRESULT hr = table->m_hr;
    int lineIndex = 0;
    bool classKnown = false;
    std::string pageClass;
    while (hr == S_OK) {
      m_model.CopyRecord(mode);
      RowRecord& row = m_model.MutableRow();
      const bool inRange = lineIndex >= range.first && lineIndex <= range.second;
      if (IsCallListMode(mode)) {
        if (!(m_doc.ShowCancelled == 1 && row.Status == "Cancelled by user ")) {
          if (inRange) {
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
              PrintCallRow(dc);
              ++printed;
            }
          }
          lineIndex += 2;
        }
      } else {
        if (inRange) {
          PrintPupilReportRow(dc);
          ++printed;
        }
        lineIndex += 1;
      }
      hr = moveNext();
    }
  }
  if (collated) m_doc.SortCurrentTable(viewOrder);
  if (printed == 0) Text(dc, m_nPrintUnit + 2, "No data found");
  if (old.IsOk()) dc.SetFont(old);
}

void CCallListPrinter::Text(wxDC& dc, int x, const std::string& text) {
  // Within its line, up to the right edge of the page's rules.
  printing::DrawLine(dc, wxString::FromUTF8(text),
                     wxRect(x, m_nCurrentPrintLine, 100 * m_nPrintUnit - x, m_nLineHeight), false);
}

void CCallListPrinter::Cell(wxDC& dc, int x, int right, const std::string& text) {
  printing::DrawFitted(dc, wxString::FromUTF8(text),
                       wxRect(x, m_nCurrentPrintLine, right - x - m_nPrintUnit / 2, m_nLineHeight));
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

void CCallListPrinter::PrintCallRow(wxDC& dc) {
  const RowRecord& row = m_model.Row();
  const int u = m_nPrintUnit;
  RowRule(dc);
  Cell(dc, u + 2, 15 * u, row.Surname);
  Cell(dc, 15 * u, 27 * u, row.Forename);
  Cell(dc, 27 * u, 32 * u, m_doc.Filtersetup == 1 && !row.Reg.empty() ? row.Reg : row.Yr_Reg);
  Cell(dc, 32 * u, 42 * u, row.Session + " " + FormatEnglishTime("%d/%m/%Y", row.RowDate));
  Cell(dc, 42 * u, 55 * u, row.Status);
  Cell(dc, 55 * u, 70 * u, row.Response1.empty() ? "-" : row.Response1);
  const ReasonParts reason = SplitReason(row.Response2, row.MsgPath);
  const bool dateExpected = m_doc.C[13] > 0;
  Cell(dc, 70 * u, (dateExpected ? 89 : 99) * u, reason.reason);
  if (dateExpected) Cell(dc, 89 * u, 99 * u + m_nPrintUnit / 2, row.DateExpected);

  m_nCurrentPrintLine += m_nLineHeight;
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
  const RowRecord& row = m_model.Row();
  const int u = m_nPrintUnit;
  RowRule(dc);
  Cell(dc, u + 2, 20 * u, row.Surname);
  Cell(dc, 20 * u, 40 * u, row.Forename);
  Cell(dc, 40 * u, 50 * u, row.Reg);
  Cell(dc, 50 * u, 99 * u, std::to_string(row.CountTruants));
  m_nCurrentPrintLine += 3 * m_nLineHeight / 2;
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
  dc.DrawText(titleText, 50 * u - dc.GetTextExtent(titleText).x / 2, m_nCurrentPrintLine);
  Text(dc, 99 * u - dc.GetTextExtent(pageText).x - 2, pageText);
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

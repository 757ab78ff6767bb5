#include "controls/ui/PrintListCtrl.h"

#include <algorithm>

#include "controls/ui/PrintSupport.h"

namespace {

// Fixed places of the layout, in 1/600 inch.
constexpr int kTop = 130;
constexpr int kLeft = 50;
constexpr int kTitleTop = 150;
constexpr int kNameTop = 400;
constexpr int kDateTop = 525;
constexpr int kExtraWidth = 30;
constexpr int kCellCap = 1000;
constexpr int kColumnCap = 4000;

wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }

wxString HeaderText(wxListCtrl* list, int column) {
  wxListItem item;
  item.SetMask(wxLIST_MASK_TEXT);
  if (!list->GetColumn(column, item)) return wxString();
  return item.GetText().Left(255);
}

}  // namespace

class CPrintListCtrl::Printout : public printing::CPvPrintout {
 public:
  Printout(CPrintListCtrl& owner, const wxString& title) : CPvPrintout(title), m_owner(owner) {}

  void OnPreparePrinting() override {
    WithDC([this](wxDC& dc) { m_nPages = m_owner.LayOut(dc, ScaleToUnits(dc), 0); });
    m_bPrepared = true;
  }
  void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override {
    if (!m_bPrepared) OnPreparePrinting();
    *minPage = *fromPage = 1;
    *maxPage = *toPage = std::max(1, m_nPages);
  }
  bool HasPage(int page) override { return page >= 1 && page <= m_nPages; }
  bool OnPrintPage(int page) override {
    wxDC* dc = GetDC();
    if (!dc) return false;
    m_owner.LayOut(*dc, ScaleToUnits(*dc), page);
    return true;
  }

 private:
  CPrintListCtrl& m_owner;
  int m_nPages = 1;
  bool m_bPrepared = false;
};

CPrintListCtrl::CPrintListCtrl(pv::IPrompter& prompter, wxWindow* parent, LogFunction log)
    : m_prompter(prompter), m_pParent(parent), m_log(std::move(log)) {}

CPrintListCtrl::~CPrintListCtrl() = default;

bool CPrintListCtrl::Print(wxListCtrl* list, const std::string& title,
                           const std::string& studentName, const std::string& date, int mode) {
  if (!list || list->GetItemCount() == 0) return false;
  m_nMode = mode;
  m_pList = list;
  m_strTitle = title;
  m_strStudentName = studentName;
  m_strDate = date;
  auto* printout = new Printout(*this, Wx(title));
  // The dialog offers the one page it knows of; every row is printed once whatever it
  // answers.
  printout->SetRequestedPages(1, 1);
  const bool printed = printing::RunPrintJob(printout, m_prompter, m_pParent, m_log);
  m_pList = nullptr;
  m_ColumnWidths.clear();
  return printed;
}

int CPrintListCtrl::LayOut(wxDC& dc, const wxSize& page, int drawPage) {
  m_pDC = &dc;
  m_rectPage = wxRect(0, 0, page.x, page.y);
  m_nDrawPage = drawPage;
  m_nPage = 1;
  m_nCurrentLine = kTop;
  m_nInset = 5;
  m_TitleFont = printing::MakeFont(dc, 18);
  m_BodyFont = printing::MakeFont(dc, 10);
  m_MeasureFont = printing::MakeFont(dc, 12);
  m_ColumnWidths.assign(static_cast<size_t>(std::max(0, m_pList->GetColumnCount())), 0);
  PrintHeading(m_pList, m_strTitle, m_strStudentName, m_strDate);
  PrintItems(m_pList);
  m_pDC = nullptr;
  return m_nPage;
}

void CPrintListCtrl::NewPage() {
  ++m_nPage;
  m_nCurrentLine = kTop;
}

void CPrintListCtrl::Measure(const wxString& text) { m_TextSize = m_pDC->GetTextExtent(text); }

int CPrintListCtrl::GetHeadingHeight() {
  m_pDC->SetFont(m_TitleFont);
  const int a = m_pDC->GetTextExtent("Width").y;
  m_pDC->SetFont(m_MeasureFont);
  const int b = m_pDC->GetTextExtent("Width").y;
  return kTop + m_nInset + a + 3 * (b + 2 * m_nInset);
}

int CPrintListCtrl::GetColumnWidth(int column, wxListCtrl* list) {
  int width = 0;
  const wxString header = HeaderText(list, column);
  if (!header.empty()) {
    m_pDC->SetFont(m_MeasureFont);
    Measure(header);
    width = m_TextSize.x;
  }
  m_pDC->SetFont(m_BodyFont);
  for (long row = 0; row < list->GetItemCount(); ++row) {
    wxString text = list->GetItemText(row, column).Left(255);
    if (text.empty()) text = "E";
    Measure(text);
    int cell = m_TextSize.x;
    if (m_nMode == 2 && cell > kCellCap) cell = kCellCap;
    width = std::max(width, cell);
  }
  return width + kExtraWidth;
}

void CPrintListCtrl::PrintHeading(wxListCtrl* list, const std::string& title,
                                  const std::string& studentName, const std::string& date) {
  wxDC& dc = *m_pDC;
  const int inset = m_nInset;
  const int h0 = GetHeadingHeight();
  m_nCurrentLine = h0 + 3 * inset;
  const wxBrush grey(wxColour(220, 220, 220));
  dc.SetTextForeground(wxColour(114, 106, 16));
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetPen(*wxBLACK_PEN);

  int x = kLeft;
  int h = m_TextSize.y;
  // The columns fit the page: what they would take beyond its right edge comes off the
  // widest (its cells wrap), none narrower than a tenth of the page.
  const int right = m_rectPage.width - kLeft;
  int total = kLeft;
  for (int column = 0; column < list->GetColumnCount(); ++column) {
    if (list->GetColumnWidth(column) <= 0) continue;
    m_ColumnWidths[static_cast<size_t>(column)] =
        std::min(GetColumnWidth(column, list), kColumnCap);
    total += m_ColumnWidths[static_cast<size_t>(column)] + 2 * inset;
  }
  const int narrowest = (right - kLeft) / 10;
  m_ColumnNarrowed.assign(m_ColumnWidths.size(), false);
  while (total > right) {
    auto widest = std::max_element(m_ColumnWidths.begin(), m_ColumnWidths.end());
    if (widest == m_ColumnWidths.end() || *widest <= narrowest) break;
    const int cut = std::min(total - right, *widest - narrowest);
    *widest -= cut;
    total -= cut;
    m_ColumnNarrowed[static_cast<size_t>(widest - m_ColumnWidths.begin())] = true;
  }
  for (int column = 0; column < list->GetColumnCount(); ++column) {
    if (list->GetColumnWidth(column) <= 0) continue;
    const int w = m_ColumnWidths[static_cast<size_t>(column)];
    h = m_TextSize.y;
    if (Drawing()) {
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(x, m_nCurrentLine, w + 2 * inset, 4 * inset + h);
      dc.SetBrush(grey);
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.DrawRectangle(x + 2, m_nCurrentLine + 2, w + 2 * inset - 4, 4 * inset + h - 4);
      dc.SetPen(*wxBLACK_PEN);
      dc.SetFont(m_BodyFont);
      printing::DrawLine(dc, HeaderText(list, column),
                         wxRect(x + inset, m_nCurrentLine + inset, w, inset + h), true);
    }
    x += w + 2 * inset;
  }
  m_nCurrentLine += 4 * inset + h;

  // The heading's box holds its title, name and date whole, as wide as the page allows.
  dc.SetFont(m_BodyFont);
  int boxRight = x;
  for (const wxString& line :
       {studentName.empty() ? wxString() : "Student name: " + Wx(studentName), "Date: " + Wx(date)})
    boxRight = std::max(boxRight, kLeft + dc.GetTextExtent(line).x + 2 * inset);
  dc.SetFont(m_TitleFont);
  boxRight = std::max(boxRight, kLeft + dc.GetTextExtent(Wx(title)).x + 2 * inset);
  x = std::max(x, std::min(boxRight, right));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  if (Drawing()) dc.DrawRectangle(kLeft, kTop, x - kLeft, h0 - kTop);
  Measure(Wx(title));
  dc.SetTextForeground(wxColour(0, 0, 255));
  if (Drawing()) {
    printing::DrawLine(dc, Wx(title), wxRect(kLeft, kTitleTop + inset, x - kLeft, m_TextSize.y),
                       true);
    dc.SetFont(m_BodyFont);
    if (!studentName.empty())
      printing::DrawLine(dc, "Student name: " + Wx(studentName),
                         wxRect(kLeft, kNameTop, x - kLeft, h0 - kNameTop), false);
    printing::DrawLine(dc, "Date: " + Wx(date), wxRect(kLeft, kDateTop, x - kLeft, h0 - kDateTop),
                       false);
  }
}

void CPrintListCtrl::PrintItems(wxListCtrl* list) {
  wxDC& dc = *m_pDC;
  const int inset = m_nInset;
  dc.SetFont(m_BodyFont);
  dc.SetTextForeground(*wxBLACK);
  // After the heading the text size is the title's: rows are spaced by it.
  const int h = m_TextSize.y;
  const size_t limit = m_nMode == 2 ? 50 : 100;
  for (long row = 0; row < list->GetItemCount(); ++row) {
    if (m_nCurrentLine + 4 * inset + h > m_rectPage.height) NewPage();
    int x = kLeft;
    int bottom = m_nCurrentLine + 2 * inset + h;
    for (int column = 0; column < list->GetColumnCount(); ++column) {
      if (list->GetColumnWidth(column) <= 0) continue;
      const int w = m_ColumnWidths[static_cast<size_t>(column)];
      wxRect cell(x + inset, m_nCurrentLine + inset, w, inset + h);
      const wxString text = list->GetItemText(row, column);
      // A short text wraps too where its column was narrowed to fit the page.
      if (text.length() < limit &&
          !(m_ColumnNarrowed[static_cast<size_t>(column)] && dc.GetTextExtent(text).x > w)) {
        if (Drawing()) printing::DrawLine(dc, text, cell, false);
      } else {
        const std::vector<wxString> lines = printing::WrapText(dc, text, w);
        const int lineHeight = dc.GetCharHeight();
        if (!lines.empty()) {
          // The row grows by a line; a text that needs more keeps all of its lines, and
          // one taller than the rest of the page goes on over the next.
          int y = cell.y;
          bool broke = false;
          for (const wxString& line : lines) {
            if (y + lineHeight > m_rectPage.height && y > kTop) {
              NewPage();
              y = kTop;
              broke = true;
            }
            if (Drawing()) printing::DrawLine(dc, line, wxRect(cell.x, y, w, lineHeight), false);
            y += lineHeight;
          }
          if (!broke) {
            m_nCurrentLine = cell.GetBottom() + 1 + 2 * inset;
            cell.height = std::max(m_nCurrentLine + 4 * inset + h, y) - cell.y;
          } else {
            if (m_log && m_nDrawPage == 0)
              m_log("Printed list: row " + std::to_string(row + 1) + " goes on over page " +
                    std::to_string(m_nPage));
            m_nCurrentLine = kTop;
            cell = wxRect(cell.x, kTop, w, y - kTop);
          }
        }
      }
      bottom = cell.GetBottom() + 1;
      x += w + 2 * inset;
    }
    m_nCurrentLine = bottom + 2 * inset;
  }
}

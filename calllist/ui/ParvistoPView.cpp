#include "calllist/ui/ParvistoPView.h"

#include <algorithm>

#include <wx/dcmemory.h>
#include <wx/renderer.h>
#include <wx/weakref.h>

#include "calllist/DaySummary.h"
#include "calllist/UnableReason.h"
#include "calllist/ui/CallListPrinter.h"
#include "controls/ui/PrintSupport.h"
#include "core/SettingsKeys.h"
#include "core/ui/MainFrame.h"
#include "platform/OdbcSession.h"

namespace {
constexpr int kTimerId = 101;
constexpr int kTimerMs = 2000;
}  // namespace

CParvistoPView::CParvistoPView(wxWindow* parent, CParvistoPDoc& doc)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES),
      m_doc(doc),
      m_model(doc),
      m_commands(m_model),
      m_timer(this, kTimerId) {
  // Columns go in their shown order: the list cannot reorder them here.
  for (int position = 0; position < calllist::kColumnCount; ++position) {
    const calllist::ColumnState& column = m_model.Column(LogicalColumn(position));
    InsertColumn(position, wxString::FromUTF8(column.title), wxLIST_FORMAT_LEFT, column.width);
  }
  m_model.SetSelectionSource([this] { return SelectedIndexes(); });
  m_model.SetFillListener([this] { SyncWithModel(); });

  Bind(wxEVT_LIST_COL_CLICK, &CParvistoPView::OnColumnClickEvent, this);
  Bind(wxEVT_LIST_KEY_DOWN, &CParvistoPView::OnKeyDownEvent, this);
  Bind(wxEVT_LIST_ITEM_ACTIVATED, &CParvistoPView::OnActivated, this);
  Bind(wxEVT_LIST_ITEM_SELECTED, &CParvistoPView::OnSelected, this);
  // The rows take the mouse in a window of their own.
  GetMainWindowOfCompositeControl()->Bind(wxEVT_RIGHT_DOWN, &CParvistoPView::OnRightDown, this);
  GetMainWindowOfCompositeControl()->Bind(wxEVT_MOTION, &CParvistoPView::OnMotion, this);
  Bind(wxEVT_CONTEXT_MENU, &CParvistoPView::OnContextMenu, this);
  Bind(wxEVT_MENU, &CParvistoPView::OnMenu, this);
  Bind(wxEVT_UPDATE_UI, &CParvistoPView::OnUpdateMenu, this);
  Bind(wxEVT_TIMER, &CParvistoPView::OnTimer, this, kTimerId);
  // The room the columns may grow into follows the window's width.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (GetClientSize().x != m_nLaidOutWidth) {
      m_nLaidOutWidth = GetClientSize().x;
      ApplyColumns();
    }
  });
  // Its ticks keep the idle pass, and with it the document's update handlers, running.
  m_timer.Start(kTimerMs);

  m_background = std::make_unique<CCallListBackground>(*this);
  UpdateBackgroundImage();
  SetSortArrow();
  FillList("");

  // The File menu's print commands reach the view; the caption follows the document's
  // title, which the printed reports set.
  if (auto* frame = dynamic_cast<CMainFrame*>(wxGetTopLevelParent(parent))) {
    frame->SetCommandHandler(ID_FILE_PRINT, [this] { OnFilePrint(); });
    frame->SetCommandHandler(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    frame->SetCommandHandler(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    frame->SetListBackgroundUpdater([this] { UpdateBackgroundImage(); });
    // The document may outlive the window (and the other way round in tests): the
    // caption is set only while the window is there, and the view leaves the document alone
    // when it goes.
    m_doc.m_fnTitleChanged = [window = wxWeakRef<wxFrame>(frame)](const std::string& title) {
      if (window) window->SetTitle(title.empty() ? wxString("Parvisto")
                                                 : wxString::FromUTF8(title) + " - Parvisto");
    };
  }
}

CParvistoPView::~CParvistoPView() {
  m_timer.Stop();
  if (auto* frame = dynamic_cast<CMainFrame*>(wxGetTopLevelParent(this)))
    frame->SetListBackgroundUpdater(nullptr);
  m_model.SetFillListener(nullptr);
  m_model.SetSelectionSource(nullptr);
}

void CParvistoPView::UpdateBackgroundImage() { m_background->Show(m_doc.ShowBG != 0); }

void CParvistoPView::OnFilePrint() {
  printing::RunPrintJob(new CCallListPrintout(m_doc, m_model), m_doc.Prompter(), this,
                        [this](const std::string& line) { m_doc.WriteLog(line); });
}

void CParvistoPView::OnFilePrintPreview() {
  printing::ShowPrintPreview(new CCallListPrintout(m_doc, m_model),
                             new CCallListPrintout(m_doc, m_model), wxGetTopLevelParent(this),
                             "Print Preview");
}

void CParvistoPView::OnFilePrintSetup() { printing::RunPrintSetup(wxGetTopLevelParent(this)); }

int CParvistoPView::LogicalColumn(int position) {
  return calllist::kDisplayOrder[static_cast<size_t>(position)];
}

wxString CParvistoPView::OnGetItemText(long item, long column) const {
  if (item < 0 || static_cast<size_t>(item) >= m_model.LineCount() || column < 0 ||
      column >= calllist::kColumnCount)
    return wxString();
  return wxString::FromUTF8(
      m_model.Lines()[static_cast<size_t>(item)].cells[static_cast<size_t>(LogicalColumn(column))]);
}

void CParvistoPView::ApplyColumns() {
  // Widths measured in another font are measured again.
  const wxString font = GetFont().GetNativeFontInfoDesc();
  if (font != m_strMeasuredFont) {
    m_textWidths.clear();
    m_headingWidths.clear();
    m_strMeasuredFont = font;
  }
  // Columns grow to fit their texts only into the room the window has beyond their base
  // widths (the layout's, no narrower than the headings) up to the parents' replies
  // (Further Info): what the office reads last in a row
  // stays in sight. The date expected and the replies take their room first; the other
  // columns share the rest in proportion to what each asked. Columns after the replies
  // grow freely: they are past the edge whatever is done. Where there is no room to grow,
  // the layout's widths themselves give way (ShrinkToRoom).
  int widths[calllist::kColumnCount];
  const int last = calllist::DisplayPosition(calllist::kColFurtherInfo);
  long long room = GetClientSize().x;
  for (int position = 0; position < calllist::kColumnCount; ++position) {
    const calllist::ColumnState& column = m_model.Column(LogicalColumn(position));
    widths[position] = FittedWidth(position, column);
    if (position <= last) room -= BaseWidth(position);
  }
  auto layout = [&](int position) { return BaseWidth(position); };
  const bool shrunk = room < 0;
  if (shrunk) {
    ShrinkToRoom(widths, -room);
    room = 0;
  }
  auto growth = [&](int position) { return std::max(0, widths[position] - layout(position)); };
  auto give = [&](int position, long long share) {
    widths[position] = layout(position) + static_cast<int>(share);
  };
  for (const int first : {calllist::kColDateExpected, calllist::kColFurtherInfo}) {
    if (shrunk) break;
    const int position = calllist::DisplayPosition(first);
    const long long share = std::min<long long>(growth(position), room);
    room -= share;
    give(position, share);
  }
  long long asked = 0;
  for (int position = 0; position <= last; ++position)
    if (LogicalColumn(position) != calllist::kColDateExpected &&
        LogicalColumn(position) != calllist::kColFurtherInfo)
      asked += growth(position);
  if (asked > room && !shrunk) {
    for (int position = 0; position <= last; ++position) {
      if (LogicalColumn(position) == calllist::kColDateExpected ||
          LogicalColumn(position) == calllist::kColFurtherInfo)
        continue;
      give(position, growth(position) * room / asked);
    }
  }
  for (int position = 0; position < calllist::kColumnCount; ++position) {
    const calllist::ColumnState& column = m_model.Column(LogicalColumn(position));
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT);
    GetColumn(position, item);
    const wxString title = wxString::FromUTF8(column.title);
    if (item.GetText() != title) {
      item.SetText(title);
      SetColumn(position, item);
    }
    const int width = widths[position];
    if (GetColumnWidth(position) != width) SetColumnWidth(position, width);
  }
}

// Where the base widths up to the replies pass the window's edge, the columns still at
// their layout width (other than the date expected, which is no wider than its heading)
// give up the overflow: first down to their headings, in proportion to what each
// has above its heading, then, on a window narrower still, in proportion to their widths.
// The replies stay in sight, shortened, rather than past the edge. Widths set in the
// column-widths dialog stay as set.
void CParvistoPView::ShrinkToRoom(int* widths, long long overflow) const {
  // Below its heading a column still keeps a sliver: at 0 it would be hidden.
  constexpr int kLeast = 16;
  const int last = calllist::DisplayPosition(calllist::kColFurtherInfo);
  int floors[calllist::kColumnCount] = {};
  bool shrinks[calllist::kColumnCount] = {};
  long long slack = 0, total = 0;
  for (int position = 0; position <= last; ++position) {
    const int logical = LogicalColumn(position);
    const calllist::ColumnState& column = m_model.Column(logical);
    widths[position] = BaseWidth(position);
    if (logical == calllist::kColDateExpected || column.width <= 0 ||
        column.width != kFixedColumnWidths[logical])
      continue;
    shrinks[position] = true;
    floors[position] = std::min(widths[position], HeadingWidth(position));
    slack += widths[position] - floors[position];
    total += widths[position] - std::min(widths[position], kLeast);
  }
  const bool toHeadings = overflow <= slack;
  const long long base = toHeadings ? slack : total;
  if (base <= 0) return;
  long long left = std::min(overflow, base);
  for (int position = 0; position <= last && left > 0; ++position) {
    if (!shrinks[position]) continue;
    const long long own =
        widths[position] - (toHeadings ? floors[position] : std::min(widths[position], kLeast));
    const long long cut = std::min(left, (own * std::min(overflow, base) + base - 1) / base);
    widths[position] -= static_cast<int>(cut);
    left -= cut;
  }
}

// The layout's widths are pixels of another platform's smaller font, and some are narrower
// than their headings here ("Session" in 50): such a column starts from its heading's width,
// so that no heading is cut while the window has room for them all.
int CParvistoPView::BaseWidth(int position) const {
  const int logical = LogicalColumn(position);
  const int width = m_model.Column(logical).width;
  if (width <= 0 || width != kFixedColumnWidths[logical]) return std::max(0, width);
  return std::max(width, HeadingWidth(position));
}

// As the header's renderer measures it: the heading's text, its margins and, on the sorted
// column, the arrow.
int CParvistoPView::HeadingWidth(int position) const {
  const std::string& title = m_model.Column(LogicalColumn(position)).title;
  const bool sorted = position == calllist::DisplayPosition(m_model.SortColumn());
  const std::string key = (sorted ? "^" : "-") + title;
  const auto known = m_headingWidths.find(key);
  if (known != m_headingWidths.end()) return known->second;
  wxWindow* header = nullptr;
  const void* wanted = m_headerWin;
  for (wxWindow* child : GetChildren())
    if (static_cast<const void*>(child) == wanted) header = child;
  // Without a header there is no heading to show whole; the text's own margin then.
  constexpr int kTextMargin = 12;
  int width = TextWidth(title) + kTextMargin;
  if (header != nullptr) {
    constexpr int kMeasureWidth = 600, kMeasureHeight = 40;
    wxBitmap canvas(kMeasureWidth, kMeasureHeight);
    wxMemoryDC dc(canvas);
    dc.SetFont(header->GetFont());
    wxHeaderButtonParams params;
    params.m_labelText = wxString::FromUTF8(title);
    params.m_labelFont = header->GetFont();
    const wxHeaderSortIconType arrow =
        !sorted ? wxHDR_SORT_ICON_NONE
                : (m_model.SortDirection() > 0 ? wxHDR_SORT_ICON_UP : wxHDR_SORT_ICON_DOWN);
    // Drawn off screen: the renderer gives the width that shows the label unabbreviated.
    width = wxRendererNative::Get().DrawHeaderButton(
        header, dc, wxRect(0, 0, kMeasureWidth, kMeasureHeight), 0, arrow, &params);
  }
  m_headingWidths.emplace(key, width);
  return width;
}

// The layout's widths are pixels of another platform's smaller font: a shown column still
// at its layout width grows to fit its heading and the texts of the list (up to a limit),
// so that nothing the office needs is cut. A width set in the column-widths dialog stays.
int CParvistoPView::FittedWidth(int position, const calllist::ColumnState& column) const {
  const int logical = LogicalColumn(position);
  if (column.width <= 0 || column.width != kFixedColumnWidths[logical]) return column.width;
  constexpr int kCellPadding = 16, kHeadingPadding = 32, kMostWidth = 360, kLinesMeasured = 500;
  int width = TextWidth(column.title) + kHeadingPadding;
  const size_t lines = std::min(m_model.LineCount(), static_cast<size_t>(kLinesMeasured));
  for (size_t i = 0; i < lines && width < kMostWidth; ++i) {
    const std::string& cell = m_model.Lines()[i].cells[static_cast<size_t>(logical)];
    if (!cell.empty()) width = std::max(width, TextWidth(cell) + kCellPadding);
  }
  return std::clamp(width, column.width, std::max(column.width, kMostWidth));
}

int CParvistoPView::TextWidth(const std::string& text) const {
  const auto known = m_textWidths.find(text);
  if (known != m_textWidths.end()) return known->second;
  const int width = GetTextExtent(wxString::FromUTF8(text)).x;
  // Bounded: a day's list holds far fewer texts than this, but filters and edits over a
  // long day could keep adding.
  if (m_textWidths.size() >= 50000) m_textWidths.clear();
  m_textWidths.emplace(text, width);
  return width;
}

void CParvistoPView::SetSortArrow() {
  m_model.SetSortArrow();
  ShowSortIndicator(calllist::DisplayPosition(m_model.SortColumn()), m_model.SortDirection() > 0);
}

void CParvistoPView::FillList(const std::string& filter) { m_model.FillList(filter); }

void CParvistoPView::SyncWithModel() {
  const long count = static_cast<long>(m_model.LineCount());
  // The lines are new: an old selection would name other rows.
  for (long i = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
       i = GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    SetItemState(i, 0, wxLIST_STATE_SELECTED);
  SetItemCount(count);
  m_nTipKey = 0;
  ApplyColumns();
  ShowSortIndicator(calllist::DisplayPosition(m_model.SortColumn()), m_model.SortDirection() > 0);
  if (count > 0) RefreshItems(0, count - 1);
  Refresh();
  // Whatever refilled the day's list, the status bar's counts agree with it.
  if (m_doc.m_nDisplayMode == kModeCurrentDay) ShowDaySummary(false);
}

void CParvistoPView::ShowDaySummary(bool afterSendReceive) {
  // Without the day's table (before the log-in, while the database is away) nothing
  // can be counted: the last summary stands.
  const OdbcSession* session = m_doc.GetCurrentDayTable().m_pSession;
  if (session == nullptr || !session->IsOpen()) return;
  const calllist::DaySummary day = calllist::ReadDaySummary(m_doc);
  // A file held elsewhere (a command waited for it and was cancelled): the line stays.
  if (!day.complete) return;
  // What the last search added is said until the next command.
  const std::string text = calllist::DaySummaryText(day, afterSendReceive, m_doc.m_strSearchNote);
  if (text != m_strDaySummary) m_doc.WriteLog(text);
  m_strDaySummary = text;
  m_bReasonShown = false;
  if (auto* frame = dynamic_cast<wxFrame*>(wxGetTopLevelParent(this)))
    frame->SetStatusText(wxString::FromUTF8(text), 0);
}

// A right-click acts on the row under the pointer, as the context menu's commands read
// the selection: a row outside the selection becomes the only one selected before the
// list's own handling of the click (which would add it to the rows already selected).
void CParvistoPView::OnRightDown(wxMouseEvent& event) {
  event.Skip();
  int flags = 0;
  const long index = HitTest(event.GetPosition(), flags);
  if (index < 0 || index >= GetItemCount() || (flags & wxLIST_HITTEST_ONITEM) == 0) return;
  if (GetItemState(index, wxLIST_STATE_SELECTED) != 0) return;
  for (const long selected : SelectedIndexes()) SetItemState(selected, 0, wxLIST_STATE_SELECTED);
  SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

wxString CParvistoPView::TipAt(const wxPoint& point) {
  int flags = 0;
  const long index = HitTest(point, flags);
  if (index < 0 || static_cast<size_t>(index) >= m_model.LineCount() ||
      (flags & wxLIST_HITTEST_ONITEM) == 0)
    return wxString();
  // The row is the one hit; the column is told by the cell's left and right edges (the
  // toolkit gives them as the lines' window has them, its top below the heading).
  wxRect cell;
  if (!GetSubItemRect(index, calllist::DisplayPosition(calllist::kColStatus), cell) ||
      point.x < cell.x || point.x >= cell.x + cell.width)
    return wxString();
  const CallListLine& line = m_model.Lines()[static_cast<size_t>(index)];
  const std::string& status = line.cells[calllist::kColStatus];
  if (line.key <= 0 || status.compare(0, 6, "UNABLE") != 0) return wxString();
  // Asked once a row while the pointer stays on it.
  if (line.key != m_nTipKey) {
    m_nTipKey = line.key;
    m_strTipReason = calllist::UnableReasonOfRow(m_doc, line.cells[0], line.key);
  }
  if (m_strTipReason.empty()) return wxString();
  return wxString::FromUTF8(status + ": " + m_strTipReason);
}

void CParvistoPView::OnMotion(wxMouseEvent& event) {
  event.Skip();
  const wxString tip = TipAt(event.GetPosition());
  if (tip == m_strTip) return;
  m_strTip = tip;
  wxWindow* lines = GetMainWindowOfCompositeControl();
  if (tip.empty())
    lines->UnsetToolTip();
  else
    lines->SetToolTip(tip);
}

// A row that cannot be called says why in the status bar.
void CParvistoPView::OnSelected(wxListEvent& event) {
  event.Skip();
  const long index = event.GetIndex();
  if (index < 0 || static_cast<size_t>(index) >= m_model.LineCount()) return;
  const CallListLine& line = m_model.Lines()[static_cast<size_t>(index)];
  auto* frame = dynamic_cast<wxFrame*>(wxGetTopLevelParent(this));
  const std::string why =
      line.key <= 0 || line.cells[calllist::kColStatus].compare(0, 6, "UNABLE") != 0
          ? std::string()
          : calllist::UnableReasonOfRow(m_doc, line.cells[0], line.key);
  if (why.empty()) {
    // Another row's reason would be read as this row's: the day's line comes back.
    if (m_bReasonShown && frame != nullptr)
      frame->SetStatusText(wxString::FromUTF8(m_strDaySummary), 0);
    m_bReasonShown = false;
    return;
  }
  m_doc.WriteLog("UNABLE reason shown for RecID " + line.cells[0] + ": " + why);
  if (frame != nullptr) frame->SetStatusText(wxString::FromUTF8(line.cells[1] + ": " + why), 0);
  m_bReasonShown = true;
}

void CParvistoPView::OnSetColumnWidths() {
  m_model.OnSetColumnWidths();
  ApplyColumns();
}

void CParvistoPView::SetScriptColumnWidth(int width) {
  m_model.SetScriptColumnWidth(width);
  ApplyColumns();
}

std::vector<long> CParvistoPView::SelectedIndexes() const {
  std::vector<long> selected;
  for (long i = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
       i = GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    selected.push_back(i);
  return selected;
}

void CParvistoPView::OnSelectAll() {
  for (long i = 0; i < GetItemCount(); ++i)
    SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  if (GetItemCount() > 0) RefreshItems(0, GetItemCount() - 1);
}

void CParvistoPView::ShowLine(long line) {
  if (line < 0 || line >= GetItemCount()) return;
  SetItemState(line, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  RefreshItems(std::max(0L, line - 1), std::min<long>(GetItemCount() - 1, line + 1));
  EnsureVisible(line);
}

wxMenu* CParvistoPView::BuildContextMenu() const {
  auto* menu = new wxMenu;
  for (const calllist::ContextMenuItem& item : m_commands.ContextMenu()) {
    menu->Append(CMainFrame::ToWxId(item.id), item.text);
    menu->Enable(CMainFrame::ToWxId(item.id), item.enabled);
  }
  return menu;
}

void CParvistoPView::HandleKey(int keyCode) {
  switch (keyCode) {
    case WXK_F2: {
      const std::vector<long> selected = SelectedIndexes();
      m_commands.OnNextScript();
      if (!selected.empty()) RefreshItem(selected.front());
      break;
    }
    case WXK_F5: FillList(""); break;
    case WXK_DELETE: {
      const long last = m_commands.OnDeleteKey();
      if (GetItemCount() > 0) RefreshItems(0, GetItemCount() - 1);
      ShowLine(last);
      break;
    }
    default: break;
  }
}

void CParvistoPView::HandleColumnClick(int position) {
  if (position < 0 || position >= calllist::kColumnCount) return;
  m_model.OnColumnClick(LogicalColumn(position));
}

void CParvistoPView::HandleDoubleClick(long line) { ShowLine(m_commands.OnDoubleClick(line)); }

void CParvistoPView::HandleCommand(int command) {
  if (command == calllist::ID_SELECT_ALL) {
    OnSelectAll();
    return;
  }
  if (m_commands.RunCommand(command) && GetItemCount() > 0) RefreshItems(0, GetItemCount() - 1);
}

void CParvistoPView::OnColumnClickEvent(wxListEvent& event) {
  HandleColumnClick(event.GetColumn());
}

void CParvistoPView::OnKeyDownEvent(wxListEvent& event) {
  HandleKey(event.GetKeyCode());
  event.Skip();
}

void CParvistoPView::OnActivated(wxListEvent& event) { HandleDoubleClick(event.GetIndex()); }

void CParvistoPView::OnContextMenu(wxContextMenuEvent& event) {
  wxMenu* menu = BuildContextMenu();
  wxPoint point = event.GetPosition();
  point = point == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(point);
  PopupMenu(menu, point);
  delete menu;
}

void CParvistoPView::OnMenu(wxCommandEvent& event) {
  const int command = CMainFrame::FromWxId(event.GetId());
  switch (command) {
    case calllist::ID_STOP_CALL:
    case calllist::ID_SEND_CALL_AGAIN:
    case calllist::ID_GET_CALL_ATTEMPTS:
    case calllist::ID_SEND_LETTER_ITEM:
    case calllist::ID_SELECT_ALL:
    case calllist::ID_SEND_TEXT_MESSAGE:
    case calllist::ID_CHANGE_SESSION:
    case calllist::ID_UPDATE_THE_SCREEN:
    case calllist::ID_SET_COLUMN_WIDTHS:
    case calllist::ID_VIEW_NOTHING: HandleCommand(command); break;
    default: event.Skip(); break;
  }
}

// The popup's items follow the model's enabling, not the main window's command table.
void CParvistoPView::OnUpdateMenu(wxUpdateUIEvent& event) {
  const int command = CMainFrame::FromWxId(event.GetId());
  for (const calllist::ContextMenuItem& item : m_commands.ContextMenu()) {
    if (item.id == command) {
      event.Enable(item.enabled);
      return;
    }
  }
  event.Skip();
}

void CParvistoPView::OnTimer(wxTimerEvent& event) { event.Skip(); }

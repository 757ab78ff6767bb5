#include "reports/ui/TextMessageWnds.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "controls/ui/PrintListCtrl.h"
#include "controls/ui/ShortDatePicker.h"
#include "controls/ui/SortListCtrl.h"
#include "core/ParvistoPDoc.h"
#include "core/ui/MainFrame.h"
#include "platform/Opener.h"
#include "platform/ProfileStore.h"

namespace {

wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }

// The window chosen to own the list may have gone while the service was asked (a
// please-wait window in front as the list was asked for): the main window owns it then.
// Owners are top-level windows (the window in front, or another of these lists); one that
// has gone is compared by address only.
wxWindow* StillOpen(wxWindow* parent) {
  if (parent == nullptr) return nullptr;
  for (wxWindow* window : wxTopLevelWindows)
    if (window == parent && !window->IsBeingDeleted()) return parent;
  return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// Where the office last put the start-up's window, from the main window's corner.
constexpr const char* kLeftKey = "TextMessagesInLeft";
constexpr const char* kTopKey = "TextMessagesInTop";
// The main window's size when the place was kept: a place beside a window of another size
// (another screen) is not the office's place there. The same main window given the same
// size comes out with or without its window manager's border and title bar inside that
// size, as the toolkit has or has not yet learnt them from the window manager (a busy
// machine tells it late): sizes that differ by no more than such a frame are the same.
constexpr const char* kFrameWidthKey = "TextMessagesInFrameWidth";
constexpr const char* kFrameHeightKey = "TextMessagesInFrameHeight";
constexpr int kNotKept = -100000;
constexpr int kFrameLeeway = 40;  // pixels, more than any border and title bar

std::string PickerDate(CShortDatePicker* picker) {
  return picker->GetDate().Format("%Y-%m-%d").utf8_string();
}

}  // namespace

CSMSReplyWnd::CSMSReplyWnd(wxWindow* parent, CParvistoPDoc& doc, CSMSReplyDlg& reply)
    : wxDialog(parent, wxID_ANY, "Respond back to text message", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_doc(doc),
      m_reply(reply) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_pStudent = new wxStaticText(this, 1514, "");
  top->Add(m_pStudent, 0, wxALL, 8);
  m_pList = new CSortListCtrl(this, 1492, wxDefaultPosition, wxSize(520, 180));
  m_pList->SetHeadings(CSMSReplyDlg::kHeadings);
  m_pList->LoadColumnInfo();
  top->Add(m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
  m_pFurther = new wxTextCtrl(this, 1513, "", wxDefaultPosition, wxSize(520, 60),
                              wxTE_MULTILINE | wxTE_READONLY);
  top->Add(m_pFurther, 0, wxEXPAND | wxALL, 8);
  m_pPrompt = new wxStaticText(this, 1522, "");
  top->Add(m_pPrompt, 0, wxLEFT | wxRIGHT, 8);
  m_pReply = new wxTextCtrl(this, 1002, "", wxDefaultPosition, wxSize(520, 80), wxTE_MULTILINE);
  top->Add(m_pReply, 0, wxEXPAND | wxALL, 8);
  auto* counts = new wxBoxSizer(wxHORIZONTAL);
  m_pCount = new wxStaticText(this, 1518, "0");
  m_pBilling = new wxStaticText(this, 1519, "");
  counts->Add(new wxStaticText(this, wxID_ANY, "Characters:"), 0, wxRIGHT, 4);
  counts->Add(m_pCount, 0, wxRIGHT, 16);
  counts->Add(m_pBilling);
  top->Add(counts, 0, wxLEFT | wxRIGHT, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* help = new wxButton(this, 1153, "Help");
  auto* print = new wxButton(this, 1461, "Print");
  auto* exportButton = new wxButton(this, 1001, "Export");
  m_pSend = new wxButton(this, 1520, "Send");
  auto* close = new wxButton(this, wxID_OK, "Close");
  for (wxButton* b : {help, print, exportButton, m_pSend, close}) buttons->Add(b, 0, wxALL, 4);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
  SetSizerAndFit(top);

  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
    // The list may be sorted: the row is found by its time and text.
    const long item = e.GetIndex();
    for (size_t i = 0; i < m_reply.m_Rows.size(); ++i)
      if (Wx(m_reply.m_Rows[i][CSMSReplyDlg::kTime]) == m_pList->GetItemText(item, 0) &&
          Wx(m_reply.m_Rows[i][CSMSReplyDlg::kFurtherInfo]) == m_pList->GetItemText(item, 3)) {
        m_reply.OnHistoryRowSelected(static_cast<int>(i));
        break;
      }
    m_pFurther->ChangeValue(Wx(m_reply.m_strFurtherInfo));
    m_pPrompt->SetLabel(Wx(m_reply.m_strPrompt));
  });
  m_pReply->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    m_reply.UpdateBilling(m_pReply->GetValue().utf8_string());
    m_pCount->SetLabel(Wx(m_reply.m_strCount));
    m_pBilling->SetLabel(Wx(m_reply.m_strBilling));
  });
  m_pSend->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_reply.SendReply();
    Refresh();
  });
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (m_reply.OnCloseButton()) EndModal(wxID_OK);
  });
  print->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_doc.WriteLog("Print button pressed in SMSReplyDlg");
    CPrintListCtrl printer(m_doc.Prompter(), this,
                           [this](const std::string& line) { m_doc.WriteLog(line); });
    printer.Print(m_pList, m_reply.PrintTitle(), m_reply.m_strPupilName, "", 1);
  });
  exportButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_reply.OnExport(); });
  help->Bind(wxEVT_BUTTON,
             [this](wxCommandEvent&) { m_doc.WriteLog("Help button pressed in SMSReplyDlg"); });
  Refresh();
}

void CSMSReplyWnd::Refresh() {
  m_pStudent->SetLabel(Wx(m_reply.m_strStudent));
  m_pList->DeleteAllItems();
  for (const CSMSReplyDlg::Row& row : m_reply.m_Rows)
    m_pList->AddItem(std::vector<std::string>(row.begin(), row.end()));
  if (!m_reply.m_Rows.empty()) {
    m_pList->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pList->SetFocus();
  }
  m_pFurther->ChangeValue(Wx(m_reply.m_strFurtherInfo));
  m_pPrompt->SetLabel(Wx(m_reply.m_strPrompt));
  m_pReply->ChangeValue(Wx(m_reply.m_strReply));
  m_pCount->SetLabel(Wx(m_reply.m_strCount));
  m_pBilling->SetLabel(Wx(m_reply.m_strBilling));
  m_pReply->Enable(m_reply.m_bCanReply);
  m_pSend->Enable(m_reply.m_bCanReply);
}

int CSMSReplyWnd::Run(wxWindow* parent, CParvistoPDoc& doc, CUnallolcatedSMSDlg* source) {
  CSMSReplyDlg reply;
  reply.Init(&doc, source);
  reply.OnInitDialog();
  CSMSReplyWnd wnd(StillOpen(parent), doc, reply);
  wnd.ShowModal();
  return IDOK;
}

CUnallocatedSMSWnd::CUnallocatedSMSWnd(wxWindow* parent, CParvistoPDoc& doc,
                                       CUnallolcatedSMSDlg& texts)
    : wxDialog(parent, wxID_ANY, "Text Messages In", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_doc(doc),
      m_texts(texts) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* note =
      new wxStaticText(this, 1198, Wx(texts.m_strNote), wxDefaultPosition, wxSize(620, -1));
  note->SetForegroundColour(*wxRED);
  note->SetFont(note->GetFont().Bold());
  note->Wrap(620);
  top->Add(note, 0, wxALL, 8);
  auto* dates = new wxBoxSizer(wxHORIZONTAL);
  wxDateTime from, to;
  from.ParseISODate(Wx(texts.m_strFrom));
  to.ParseISODate(Wx(texts.m_strTo));
  // Dates as the call list shows them, whatever the locale's form.
  m_pFrom = new CShortDatePicker(this, 1064, from, true);
  m_pTo = new CShortDatePicker(this, 1065, to, true);
  auto* refresh = new wxButton(this, 1493, "Refresh");
  dates->Add(new wxStaticText(this, wxID_ANY, "From"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  dates->Add(m_pFrom, 0, wxRIGHT, 8);
  dates->Add(new wxStaticText(this, wxID_ANY, "To"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  dates->Add(m_pTo, 0, wxRIGHT, 8);
  dates->Add(refresh);
  top->Add(dates, 0, wxLEFT | wxRIGHT, 8);
  m_pList = new CSortListCtrl(this, 1492, wxDefaultPosition, wxSize(640, 240));
  m_pList->SetSingleStyle(wxLC_SINGLE_SEL);
  m_pList->SetHeadings(CUnallolcatedSMSDlg::kHeadings);
  m_pList->LoadColumnInfo();
  top->Add(m_pList, 1, wxEXPAND | wxALL, 8);
  // No texts is said in one line where the list stands, not cut into its columns.
  m_pNoTexts =
      new wxStaticText(this, wxID_ANY, Wx(texts.NoTextsLine()), wxDefaultPosition, wxSize(640, 240),
                       wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE | wxBORDER_SIMPLE);
  m_pNoTexts->SetBackgroundColour(m_pList->GetBackgroundColour());
  m_pNoTexts->Hide();
  top->Add(m_pNoTexts, 1, wxEXPAND | wxALL, 8);
  auto* dontShow = new wxCheckBox(this, 1494, "Dont Show this when Parvisto Starts");
  dontShow->SetValue(texts.m_bDontShow);
  top->Add(dontShow, 0, wxLEFT | wxRIGHT, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* help = new wxButton(this, 1153, "Help");
  auto* print = new wxButton(this, 1419, "Print");
  for (wxButton* b : {help, print, new wxButton(this, wxID_OK, "Close")})
    buttons->Add(b, 0, wxALL, 4);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
  SetSizerAndFit(top);
  FillList();

  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
    const std::string id =
        m_pList->GetItemText(e.GetIndex(), CUnallolcatedSMSDlg::kMsgID).utf8_string();
    const std::string date =
        m_pList->GetItemText(e.GetIndex(), CUnallolcatedSMSDlg::kDate).utf8_string();
    for (size_t i = 0; i < m_texts.m_Rows.size(); ++i)
      if (m_texts.m_Rows[i][CUnallolcatedSMSDlg::kMsgID] == id &&
          m_texts.m_Rows[i][CUnallolcatedSMSDlg::kDate] == date)
        m_texts.m_nSelected = static_cast<int>(i);
  });
  m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED,
                [this](wxListEvent&) { CSMSReplyWnd::Run(this, m_doc, &m_texts); });
  refresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_texts.m_strFrom = PickerDate(m_pFrom);
    m_texts.m_strTo = PickerDate(m_pTo);
    m_texts.OnRefresh();
    FillList();
  });
  dontShow->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_texts.OnDontShow(e.IsChecked()); });
  print->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_texts.m_strFrom = PickerDate(m_pFrom);
    m_texts.m_strTo = PickerDate(m_pTo);
    CPrintListCtrl printer(m_doc.Prompter(), this,
                           [this](const std::string& line) { m_doc.WriteLog(line); });
    printer.Print(m_pList, "Unallocated Text Messages", "", m_texts.PrintDates(), 1);
  });
  help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_doc.Opener().Open(m_texts.HelpURL()); });
}

void CUnallocatedSMSWnd::FillList() {
  m_pList->DeleteAllItems();
  m_texts.m_nSelected = -1;
  // The list keeps its rows (Print prints them) when it is not shown.
  for (const CUnallolcatedSMSDlg::Row& row : m_texts.m_Rows)
    m_pList->AddItem(std::vector<std::string>(row.begin(), row.end()));
  const bool none = m_texts.NoTexts();
  m_pList->Show(!none);
  m_pNoTexts->Show(none);
  Layout();
}

CUnallocatedSMSWnd::~CUnallocatedSMSWnd() {
  m_settle.Stop();
  RememberPlace();
}

bool CUnallocatedSMSWnd::BothOnScreen() const {
  const auto framed = [](const wxWindow* window) {
    return window->IsShown() && !window->IsBeingDeleted() &&
           !wxPendingDelete.Member(const_cast<wxWindow*>(window));
  };
  return !m_bClosing && m_pFrame != nullptr && framed(this) && framed(m_pFrame);
}

void CUnallocatedSMSWnd::KeepPlaceNow() {
  m_bMoved = true;
  m_offset = GetPosition() - m_pFrame->GetPosition();
  m_keptBeside = m_pFrame->GetSize();
}

void CUnallocatedSMSWnd::RememberPlace() {
  // Closed on screen: beside the main window as it stands now. Closed with the main
  // window around it: as it stood at the office's last move.
  if (m_bPlaced && BothOnScreen()) {
    if (GetPosition() != m_placedAt) KeepPlaceNow();
    m_keptBeside = m_pFrame->GetSize();
  }
  if (!m_bMoved) return;
  m_bMoved = false;
  pv::WriteProfileInt("Settings", kLeftKey, m_offset.x);
  pv::WriteProfileInt("Settings", kTopKey, m_offset.y);
  pv::WriteProfileInt("Settings", kFrameWidthKey, m_keptBeside.x);
  pv::WriteProfileInt("Settings", kFrameHeightKey, m_keptBeside.y);
}

wxPoint CUnallocatedSMSWnd::StartUpPosition(const StartUpRoom& room, const wxSize& size,
                                            const wxPoint* wanted) {
  auto clear = [&room, &size](const wxPoint& at) {
    const wxRect placed(at, size);
    if (!room.screen.Contains(placed)) return false;
    for (const wxRect& kept : room.keepClear)
      if (placed.Intersects(kept)) return false;
    return true;
  };
  if (wanted != nullptr && clear(*wanted)) return *wanted;
  // Above the status bar, clear of the list's right edge; the list's first columns (the
  // pupils' names and their status) and its first lines stay in view. On a small screen
  // the window keeps to the screen, but its top never goes above the list's lines.
  constexpr int kMargin = 30;
  wxPoint at(room.lines.GetRight() + 1 - size.x - kMargin / 2,
             room.lines.GetBottom() + 1 - size.y - kMargin);
  at.x = std::min(at.x, room.screen.GetRight() + 1 - size.x);
  at.y = std::min(at.y, room.screen.GetBottom() + 1 - size.y);
  at.x = std::max({at.x, room.lines.x, room.screen.x});
  at.y = std::max({at.y, room.lines.y, room.screen.y});
  return at;
}

CUnallocatedSMSWnd::StartUpRoom CUnallocatedSMSWnd::RoomIn(wxWindow* frame) {
  StartUpRoom room;
  const int display = wxDisplay::GetFromWindow(frame);
  room.screen =
      wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  room.lines = frame->GetScreenRect();
  if (auto* main = dynamic_cast<wxFrame*>(frame)) {
    if (main->GetMenuBar()) room.keepClear.push_back(main->GetMenuBar()->GetScreenRect());
    if (main->GetToolBar()) room.keepClear.push_back(main->GetToolBar()->GetScreenRect());
  }
  if (auto* main = dynamic_cast<CMainFrame*>(frame))
    if (wxWindow* list = main->CallList()) {
      // The lines are the list's inner window across its middle; the column headings
      // stand above them.
      const wxRect whole = list->GetScreenRect();
      room.lines = whole;
      for (wxWindow* child : list->GetChildren()) {
        const wxRect inner = child->GetScreenRect();
        if (child->IsShown() && inner.Contains(whole.GetPosition() + whole.GetSize() / 2))
          room.lines = inner;
      }
      room.keepClear.emplace_back(whole.x, whole.y, whole.width,
                                  std::max(0, room.lines.y - whole.y));
    }
  return room;
}

void CUnallocatedSMSWnd::StartBesideTheList(wxWindow* frame) {
  m_pFrame = frame;
  const int left = pv::GetProfileInt("Settings", kLeftKey, kNotKept);
  const int top = pv::GetProfileInt("Settings", kTopKey, kNotKept);
  const wxSize keptBeside(pv::GetProfileInt("Settings", kFrameWidthKey, kNotKept),
                          pv::GetProfileInt("Settings", kFrameHeightKey, kNotKept));
  const bool kept = left != kNotKept && top != kNotKept;
  auto place = [this, kept, left, top, keptBeside] {
    const wxPoint wanted = m_pFrame->GetPosition() + wxPoint(left, top);
    const wxSize off = keptBeside - m_pFrame->GetSize();
    const bool here =
        kept && std::abs(off.x) <= kFrameLeeway && std::abs(off.y) <= kFrameLeeway;
    return StartUpPosition(RoomIn(m_pFrame), GetSize(), here ? &wanted : nullptr);
  };
  Move(place());
  wxWindow* focus = wxWindow::FindFocus();
  ShowWithoutActivating();
  if (focus) focus->SetFocus();
  // A window manager may place a new window where it likes and give it the keys once it
  // is on screen, and the main window takes its final size only once it is shown: until
  // both have stood still a moment the window goes back to its place in the list as it
  // is then, and the keys back to the list (a slow start maps it late).
  auto ticks = std::make_shared<int>(0);
  auto still = std::make_shared<int>(0);
  // Positions are the windows' own (their frames' corners), as Move sets them.
  m_settle.SetOwner(this);
  Bind(wxEVT_TIMER, [this, focus = wxWeakRef<wxWindow>(focus), place, ticks, still](wxTimerEvent&) {
    const wxPoint at = place();
    if (GetPosition() != at || !IsShownOnScreen() || !m_pFrame->IsShownOnScreen()) {
      *still = 0;
      Move(at);
    } else {
      ++*still;
    }
    if (IsActive()) {
      m_pFrame->Raise();
      if (focus) focus->SetFocus();
    }
    constexpr int kStillTicks = 2, kMostTicks = 50;
    if (*still >= kStillTicks || ++*ticks >= kMostTicks) {
      m_settle.Stop();
      m_bPlaced = true;
      m_placedAt = GetPosition();
    }
  });
  m_settle.Start(150);
  // Where the office moves it is where the next start puts it; the moves of a window
  // being closed are its frame's removal, not the office's.
  Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
    event.Skip();
    if (m_bPlaced && BothOnScreen()) KeepPlaceNow();
  });
}

int CUnallocatedSMSWnd::Run(wxWindow* parent, CParvistoPDoc& doc, int startUp) {
  if (startUp == 1 && parent != nullptr) {
    auto texts = std::make_unique<CUnallolcatedSMSDlg>();
    texts->Init(&doc, startUp);
    texts->OnInitDialog();
    // It belongs to the main window and stands in it, whichever window was in front.
    wxWindow* frame = dynamic_cast<CMainFrame*>(doc.GetMainFrame());
    if (frame == nullptr || StillOpen(frame) != frame)
      frame = wxGetTopLevelParent(StillOpen(parent));
    auto* wnd = new CUnallocatedSMSWnd(frame, doc, *texts);
    wnd->m_pOwnTexts = std::move(texts);
    // Lower than from the menu: the day's texts are few, and the list above stays in view.
    constexpr int kStartUpListHeight = 110;
    wnd->m_pList->SetMinSize(wxSize(wnd->m_pList->GetMinSize().x, kStartUpListHeight));
    wnd->m_pNoTexts->SetMinSize(wxSize(wnd->m_pNoTexts->GetMinSize().x, kStartUpListHeight));
    wnd->GetSizer()->SetSizeHints(wnd);
    // Close (and the window's own close box) end the window, which nothing waits for.
    auto close = [wnd] {
      wnd->m_settle.Stop();
      wnd->RememberPlace();
      wnd->m_bClosing = true;
      wnd->Destroy();
    };
    wnd->Bind(
        wxEVT_BUTTON, [close](wxCommandEvent&) { close(); }, wxID_OK);
    wnd->Bind(wxEVT_CLOSE_WINDOW, [close](wxCloseEvent&) { close(); });
    wnd->StartBesideTheList(frame);
    return IDOK;
  }
  CUnallolcatedSMSDlg texts;
  texts.Init(&doc, startUp);
  texts.OnInitDialog();
  CUnallocatedSMSWnd wnd(StillOpen(parent), doc, texts);
  wnd.ShowModal();
  return IDOK;
}

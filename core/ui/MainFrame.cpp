#include "core/ui/MainFrame.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/menu.h>

#include "calllist/ui/ParvistoPView.h"
#include "platform/Opener.h"
#include "platform/Prompter.h"

namespace {

constexpr int kSideBarWidth = 100;
constexpr int kMinPaneSize = 10;

// "\t[F5]" names a key as a hint only; the key is not an accelerator of the window.
wxString MenuLabel(const std::string& text) {
  wxString label = wxString::FromUTF8(text);
  const int tab = label.Find('\t');
  if (tab != wxNOT_FOUND && label.Mid(tab + 1).StartsWith("["))
    label = label.Left(tab) + "  " + label.Mid(tab + 1);
  return label;
}

constexpr int kCommandBase = 32768, kCommandRange = 1000, kCommandWxBase = 10000;
constexpr int kFrameworkBase = 57344, kFrameworkRange = 4096, kFrameworkWxBase = 20000;

wxMenu* BuildMenu(const std::vector<MenuEntry>& entries) {
  auto* menu = new wxMenu;
  for (const MenuEntry& e : entries) {
    if (e.id == 0)
      menu->AppendSeparator();
    else if (e.id < 0)
      menu->AppendSubMenu(BuildMenu(e.children), MenuLabel(e.text));
    else
      menu->Append(CMainFrame::ToWxId(e.id), MenuLabel(e.text),
                   wxString::FromUTF8(CommandPrompt(e.id)));
  }
  return menu;
}

wxRect MainWindowRect() {
  const wxRect screen = wxDisplay(0u).GetGeometry();
  return wxRect(0, 0, screen.width, screen.height - 50);
}

}  // namespace

CMainFrame::CMainFrame(CParvistoPDoc& doc, CallListFactory callList)
    : wxFrame(nullptr, wxID_ANY, "Parvisto", MainWindowRect().GetPosition(),
              MainWindowRect().GetSize(), wxDEFAULT_FRAME_STYLE),
      m_doc(doc) {
  BuildMenus();

  m_pToolBar = new CMyTB(this);
  m_pToolBar->Build();
  SetToolBar(m_pToolBar);

  // A line longer than its pane ends in "..." and shows whole as the pane's tooltip.
  m_pStatusBar = CreateStatusBar(4, wxSTB_DEFAULT_STYLE | wxSTB_SHOW_TIPS | wxSTB_ELLIPSIZE_END);
  {
    wxClientDC dc(m_pStatusBar);
    dc.SetFont(m_pStatusBar->GetFont());
    m_nSchoolPaneMost = dc.GetTextExtent(kSchoolNamePaneSample).x;
  }
  FitPanes();
  m_pStatusBar->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    FitPanes();
  });

  m_pSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxSP_3D | wxSP_LIVE_UPDATE);
  m_pSplitter->SetMinimumPaneSize(kMinPaneSize);
  m_pQuickLaunch = new CSplitterWndTestView6(m_pSplitter, doc);
  m_pCallList = callList ? callList(m_pSplitter, doc) : nullptr;
  if (!m_pCallList) m_pCallList = new CParvistoPView(m_pSplitter, doc);
  m_pSplitter->SplitVertically(m_pQuickLaunch, m_pCallList, kSideBarWidth);
  m_pSplitter->SetSashGravity(0.0);

  // The document refreshes its second view; the Quick Launch pane is the first.
  doc.AddView(m_pQuickLaunch);
  if (auto* view = dynamic_cast<IDocView*>(m_pCallList)) doc.AddView(view);
  doc.SetMainFrame(this);

  wxAcceleratorEntry keys[1];
  keys[0].Set(wxACCEL_NORMAL, WXK_F1, ToWxId(ID_HELP_F1));
  SetAcceleratorTable(wxAcceleratorTable(1, keys));

  Bind(wxEVT_MENU, &CMainFrame::OnCommand, this);
  Bind(wxEVT_TOOL, &CMainFrame::OnCommand, this);
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommand, this);
  Bind(wxEVT_CHOICE, &CMainFrame::OnViewModeChosen, this, ID_VIEW_MODE_COMBO);
  Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);

  m_handlers[ID_VIEW_CURRENT_DAY] = [this] {
    SetViewModeCombo(0);
    SelectViewMode(0);
  };
  m_handlers[ID_VIEW_LAST_DAY_USED] = [this] {
    SetViewModeCombo(1);
    SelectViewMode(1);
  };
  m_handlers[ID_VIEW_CURRENT_REPORT] = [this] {
    SetViewModeCombo(2);
    SelectViewMode(2);
  };
  m_handlers[ID_REMOTE_ASSISTANCE_TEAMVIEWER] = [this] { OnRemoteAssistanceTeamViewer(); };
  m_handlers[ID_REMOTE_ASSISTANCE_MIKOGO] = [this] { OnRemoteAssistanceMikogo(); };
  m_handlers[ID_HELP_F1] = [] {};
  m_handlers[ID_APP_EXIT] = [this] { Close(); };
  IdlePass();
}

CMainFrame::~CMainFrame() {
  if (m_doc.GetMainFrame() == this) m_doc.SetMainFrame(nullptr);
}

void CMainFrame::BuildMenus() {
  auto* bar = new wxMenuBar;
  for (const TopMenu& top : MainMenu()) bar->Append(BuildMenu(top.entries), MenuLabel(top.title));
  SetMenuBar(bar);
}

int CMainFrame::ToWxId(int command) {
  if (command >= kCommandBase && command < kCommandBase + kCommandRange)
    return command - kCommandBase + kCommandWxBase;
  if (command >= kFrameworkBase && command < kFrameworkBase + kFrameworkRange)
    return command - kFrameworkBase + kFrameworkWxBase;
  return command;
}

int CMainFrame::FromWxId(int id) {
  if (id >= kCommandWxBase && id < kCommandWxBase + kCommandRange)
    return id - kCommandWxBase + kCommandBase;
  if (id >= kFrameworkWxBase && id < kFrameworkWxBase + kFrameworkRange)
    return id - kFrameworkWxBase + kFrameworkBase;
  return id;
}

bool CMainFrame::IsCommandAvailable(int id) const {
  return m_handlers.count(id) != 0 && IsCommandEnabled(m_doc, id);
}

void CMainFrame::OnCommand(wxCommandEvent& event) {
  const int command = FromWxId(event.GetId());
  auto it = m_handlers.find(command);
  if (it == m_handlers.end() || !IsCommandEnabled(m_doc, command)) {
    event.Skip();
    return;
  }
  it->second();
}

void CMainFrame::OnUpdateCommand(wxUpdateUIEvent& event) {
  const int command = FromWxId(event.GetId());
  // The upload lock is read on idle passes: this workstation watches another's heartbeat
  // on its own clock, so that a press can say whether that upload still works. Each read
  // locks and unlocks the shared file, and the menu, the toolbar and the side bar each ask
  // on every pass (and a command's please-wait window makes many passes), so it is read at
  // most four times a second, a pace far within the heartbeat's quiet period, and not while
  // this program's own command runs, which keeps its own state of the lock and refuses a
  // second press.
  if (command == ID_SEND_RECEIVE && !m_doc.IsBusy() && m_lockReadPace.Due())
    m_doc.OnUpdateSendReceive();
  // Only the program's commands; the windows' own ids are left to them.
  if (command != event.GetId() || m_handlers.count(command))
    event.Enable(IsCommandAvailable(command));
  else
    event.Skip();
}

void CMainFrame::OnViewModeChosen(wxCommandEvent& event) { SelectViewMode(event.GetSelection()); }

void CMainFrame::SelectViewMode(int index) {
  std::pair<bool, int> report{true, 0};
  if (index >= 2) report = m_reportProbe ? m_reportProbe() : ProbeCurrentReport(m_doc);
  m_doc.m_nDisplayMode = DisplayModeForViewIndex(index, report.first, report.second);
  m_doc.RefreshViews();
}

void CMainFrame::SetViewModeCombo(int index) {
  // SetSelection raises no selection event, so the choice is not acted on again.
  if (wxChoice* combo = m_pToolBar->ViewModeCombo()) combo->SetSelection(index);
}

void CMainFrame::ToggleSideBar() {
  if (m_pSplitter->IsSplit()) {
    const bool focusInSideBar = m_pQuickLaunch->IsDescendant(wxWindow::FindFocus());
    m_pSplitter->Unsplit(m_pQuickLaunch);
    if (focusInSideBar) m_pCallList->SetFocus();
  } else {
    m_pQuickLaunch->Show();
    m_pSplitter->SplitVertically(m_pQuickLaunch, m_pCallList, kSideBarWidth);
  }
}

void CMainFrame::RefreshQuickLaunch() { m_pQuickLaunch->FillQuickLaunch(); }

void CMainFrame::UpdateListBackground() {
  if (m_backgroundUpdater) m_backgroundUpdater();
}

bool CMainFrame::PumpMessages() {
  if (m_bCloseRequested) return false;
  ++m_nPumpDepth;
  wxTheApp->Yield(true);
  // Let the update handlers run as the idle pass would; bounded so that a handler that
  // keeps asking for more cannot hold the operation. A loop pumps for every row, and the
  // handlers (one reads the upload lock from the database) would cost more than the rows,
  // so they run at most every 100 ms; a click on Cancel is seen at every pump all the same.
  const auto now = std::chrono::steady_clock::now();
  if (now - m_lastIdlePass >= std::chrono::milliseconds(100)) {
    m_lastIdlePass = now;
    for (int i = 0; i < 10 && wxTheApp->ProcessIdle(); ++i) {
    }
  }
  --m_nPumpDepth;
  return !m_bCloseRequested;
}

void CMainFrame::SetPaneText(int pane, const std::string& text) {
  const wxString value = wxString::FromUTF8(text);
  if (m_pStatusBar->GetStatusText(pane) == value) return;
  m_pStatusBar->SetStatusText(value, pane);
  if (pane >= 1) FitPanes();
}

namespace {
// About the longest line the first pane gives (the day's counts, what a search added and
// what to do next): the other panes leave it this much room where the bar has it.
const char* const kFirstPaneSample =
    "Today: 300 to call, 300 sent, 0 results back, 30 unable. 300 absent pupils added. "
    "Next: press Send/Receive.";
}  // namespace

void CMainFrame::FitPanes() {
  if (m_pStatusBar->GetFieldsCount() != 4) return;
  wxClientDC dc(m_pStatusBar);
  dc.SetFont(m_pStatusBar->GetFont());
  constexpr int kPanePadding = 16;
  auto width = [&dc](const wxString& text) { return dc.GetTextExtent(text).x + kPanePadding; };
  int widths[4] = {-1, 0, 0, 0};
  // The counters as wide as what they show, and no narrower than a count of three digits.
  widths[2] = std::max(width(m_pStatusBar->GetStatusText(2)),
                       width(wxString::FromUTF8(ReadyToCallPaneText(999))));
  // The last pane also holds the window's size grip.
  constexpr int kGrip = 24;
  widths[3] = std::max(width(m_pStatusBar->GetStatusText(3)),
                       width(wxString::FromUTF8(CountPaneText(999)))) +
              kGrip;
  // The school's name takes what it needs up to the sample's width, and no more than the
  // first pane leaves it: a long name ends in "..." and shows whole as the pane's tooltip.
  const int room = m_pStatusBar->GetClientSize().x - widths[2] - widths[3] -
                   dc.GetTextExtent(kFirstPaneSample).x - kPanePadding;
  widths[1] = std::min({m_nSchoolPaneMost, width(m_pStatusBar->GetStatusText(1)),
                        std::max(2 * kPanePadding, room)});
  for (int i = 1; i < 4; ++i)
    if (widths[i] != m_pStatusBar->GetStatusWidth(i)) {
      m_pStatusBar->SetStatusWidths(4, widths);
      return;
    }
}

void CMainFrame::IdlePass() {
  m_doc.FinishBackgroundDownload();
  SetPaneText(1, SchoolNamePaneText(m_doc));
  SetPaneText(2, ReadyToCallPaneText(m_doc.m_nReadyToCall));
  SetPaneText(3, CountPaneText(m_doc.m_nListedPupils));
  // The window is hidden while the start-up reads the settings and logs in: who may
  // see the Administrator menu is only known once it is shown. Only that menu goes,
  // never whatever stands at its place after it.
  wxMenuBar* bar = GetMenuBar();
  if (bar && IsShown() && static_cast<int>(bar->GetMenuCount()) > kAdministratorMenuPosition &&
      bar->GetMenuLabelText(kAdministratorMenuPosition) == "Administrator" &&
      ShouldRemoveAdministratorMenu(m_doc))
    delete bar->Remove(kAdministratorMenuPosition);
}

void CMainFrame::OnIdle(wxIdleEvent& event) {
  IdlePass();
  if (m_bCloseRequested && m_nPumpDepth == 0) Close(true);
  event.Skip();
}

void CMainFrame::OnClose(wxCloseEvent& event) {
  if (m_nPumpDepth > 0 && event.CanVeto()) {
    // A long operation is waiting in PumpMessages: it stops first, then the window closes.
    m_bCloseRequested = true;
    event.Veto();
    return;
  }
  m_doc.CloseWait();
  m_doc.SetMainFrame(nullptr);
  if (!m_doc.IsDocumentClosed()) m_doc.OnCloseDocument();
  Destroy();
}

void CMainFrame::CloseMainWindow() {
  // After the command's own messages: a close asked for while a long operation pumps
  // messages waits for it (OnClose).
  CallAfter([this] { Close(); });
}

void CMainFrame::OnRemoteAssistanceTeamViewer() {
  m_doc.MessageBox(kRemoteAssistanceNotice, "Parvisto", MB_OK);
  m_doc.Opener().Open(RemoteSupportDownloadPage(m_doc));
}

void CMainFrame::OnRemoteAssistanceMikogo() { m_doc.Opener().Open(ScreenSharingJoinPage(m_doc)); }

int CMainFrame::FindMenuItem(wxMenu* menu, const wxString& text) {
  if (!menu) return -1;
  const wxMenuItemList& items = menu->GetMenuItems();
  int position = 0;
  for (const wxMenuItem* item : items) {
    if (item->GetItemLabel() == text) return position;
    ++position;
  }
  return -1;
}

// The program's main window: menu bar, toolbar with the view-mode list, status bar with
// the school's name and two counters, and a splitter with the Quick Launch pane on the
// left and the call list on the right.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <utility>

#include <wx/frame.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>

#include "core/MainFrameModel.h"
#include "core/ParvistoPDoc.h"
#include "core/WaitPace.h"
#include "core/ui/MyTB.h"
#include "core/ui/QuickLaunchPane.h"

class CMainFrame : public wxFrame, public IMainFrame {
 public:
  // Makes the call list's window in the splitter; without one the frame makes the
  // call-list view.
  using CallListFactory = std::function<wxWindow*(wxWindow* parent, CParvistoPDoc& doc)>;
  // The ReportWizard table's state for the "Current Report" choice: in error, and the
  // CountResponses of its first row.
  using ReportProbe = std::function<std::pair<bool, int>()>;

  explicit CMainFrame(CParvistoPDoc& doc, CallListFactory callList = nullptr);
  ~CMainFrame() override;

  // Commands other subsystems handle are wired in here; a command without a handler is
  // greyed.
  void SetCommandHandler(int id, std::function<void()> handler) {
    m_handlers[id] = std::move(handler);
  }
  void SetReportProbe(ReportProbe probe) { m_reportProbe = std::move(probe); }
  void SetListBackgroundUpdater(std::function<void()> updater) {
    m_backgroundUpdater = std::move(updater);
  }

  // IMainFrame
  void ToggleSideBar() override;
  void SetViewModeCombo(int index) override;
  void RefreshQuickLaunch() override;
  void UpdateListBackground() override;
  bool PumpMessages() override;
  void CloseMainWindow() override;

  void SelectViewMode(int index);
  // What every idle pass does: the status panes and the Administrator menu.
  void IdlePass();
  bool IsCommandAvailable(int id) const;
  // The window ids of the program's commands: wx takes ids below 0x7FFF only, so the
  // command numbers above it are moved into a free range at this edge.
  static int ToWxId(int command);
  static int FromWxId(int id);
  // The position of the first item of `menu` whose text equals `text` exactly; -1 if none.
  static int FindMenuItem(wxMenu* menu, const wxString& text);

  CMyTB* ToolBar() const { return m_pToolBar; }
  wxSplitterWindow* Splitter() const { return m_pSplitter; }
  CSplitterWndTestView6* QuickLaunch() const { return m_pQuickLaunch; }
  wxWindow* CallList() const { return m_pCallList; }

 private:
  void BuildMenus();
  void OnCommand(wxCommandEvent& event);
  void OnUpdateCommand(wxUpdateUIEvent& event);
  void OnViewModeChosen(wxCommandEvent& event);
  void OnIdle(wxIdleEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnRemoteAssistanceTeamViewer();
  void OnRemoteAssistanceMikogo();
  void SetPaneText(int pane, const std::string& text);
  // The panes after the first take the width their texts need (the school's name up to the
  // sample's): the first pane, which says what to do next, keeps the rest on a small screen.
  void FitPanes();
  int m_nSchoolPaneMost = 0;

  CParvistoPDoc& m_doc;
  CMyTB* m_pToolBar = nullptr;
  wxStatusBar* m_pStatusBar = nullptr;
  wxSplitterWindow* m_pSplitter = nullptr;
  CSplitterWndTestView6* m_pQuickLaunch = nullptr;
  wxWindow* m_pCallList = nullptr;
  std::map<int, std::function<void()>> m_handlers;
  ReportProbe m_reportProbe;
  std::function<void()> m_backgroundUpdater;
  int m_nPumpDepth = 0;
  std::chrono::steady_clock::time_point m_lastIdlePass;
  bool m_bCloseRequested = false;
  // Paces the idle reads of the upload lock (see OnUpdateCommand).
  CWaitPace m_lockReadPace{std::chrono::milliseconds(250)};
};

// The main window's call list: a virtual report list drawn from the call list's model,
// its 19 columns shown with "House" sixth, the sort arrow of the display mode's group,
// the context menu, the keys F2, F5 and Delete, the double-click on a line and the
// view's commands. The model decides; this class only draws and passes input on.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include "calllist/CallListCommands.h"
#include "calllist/CallListModel.h"
#include "calllist/ColumnWidthView.h"
#include "calllist/ui/CallListBackground.h"
#include "core/ParvistoPDoc.h"

class CParvistoPView : public wxListCtrl, public IDocView, public IColumnWidthView {
 public:
  CParvistoPView(wxWindow* parent, CParvistoPDoc& doc);
  ~CParvistoPView() override;

  // IDocView
  void FillList(const std::string& filter) override;
  std::vector<CallListLine> SelectedLines() const override { return m_model.SelectedLines(); }
  // The Contact details window reads the line it was opened on from here.
  bool LineAt(long index, CallListLine* line) const override {
    return m_model.LineAt(index, line);
  }

  // Widths of C0 to C18 (command 32862), and of the script column alone.
  void OnSetColumnWidths() override;
  void SetScriptColumnWidth(int width) override;
  int GetListColumnWidth(int column) const override {
    return column >= 0 && column < calllist::kColumnCount ? m_model.Column(column).width : -1;
  }
  // Shows or removes the picture behind the lines by the "Show Background Image" setting.
  void UpdateBackgroundImage();
  const CCallListBackground& Background() const { return *m_background; }
  void SetSortArrow();
  void OnSelectAll();
  // The day's counts and what to do next in the status bar, and in the day log when they
  // change; `afterSendReceive` words an empty day as Send/Receive does.
  void ShowDaySummary(bool afterSendReceive);
  // The tooltip at a point of the lines' window (their own coordinates): over the status of a row that cannot be
  // called, its status and why, which the column is too narrow to show; "" elsewhere.
  wxString TipAt(const wxPoint& point);

  // "&Print...", "Print Pre&view" and "P&rint Setup..." of the File menu: the shown
  // display mode with its report's heading (CCallListPrinter).
  void OnFilePrint();
  void OnFilePrintPreview();
  void OnFilePrintSetup();

  calllist::CallListModel& Model() { return m_model; }
  calllist::CallListCommands& Commands() { return m_commands; }
  // The column index shown at a position, and the selected line indexes in list order.
  static int LogicalColumn(int position);
  std::vector<long> SelectedIndexes() const;
  // The context menu of the current selection (the caller owns it).
  wxMenu* BuildContextMenu() const;
  // What a key, a heading click and a double-click on a line do (the event handlers call
  // these; tests may too).
  void HandleKey(int keyCode);
  void HandleColumnClick(int position);
  void HandleDoubleClick(long line);
  void HandleCommand(int command);

 protected:
  wxString OnGetItemText(long item, long column) const override;

 private:
  void OnSelected(wxListEvent& event);
  void OnRightDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  // The width a column is shown with: its model width, or wider to fit its texts.
  int FittedWidth(int position, const calllist::ColumnState& column) const;
  // The width a column starts from before it grows or gives way: its model width, raised
  // to its heading's where the model's is narrower.
  int BaseWidth(int position) const;
  // The width at which the header shows the heading at a position whole.
  int HeadingWidth(int position) const;
  void ShrinkToRoom(int* widths, long long overflow) const;
  // The width of a text in the list's font, each text measured once for the font that
  // ApplyColumns last found.
  int TextWidth(const std::string& text) const;
  void ApplyColumns();
  // Shows the model's new lines, titles, widths and arrow after a fill.
  void SyncWithModel();
  void ShowLine(long line);
  void OnColumnClickEvent(wxListEvent& event);
  void OnKeyDownEvent(wxListEvent& event);
  void OnActivated(wxListEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnMenu(wxCommandEvent& event);
  void OnUpdateMenu(wxUpdateUIEvent& event);
  void OnTimer(wxTimerEvent& event);

  CParvistoPDoc& m_doc;
  calllist::CallListModel m_model;
  calllist::CallListCommands m_commands;
  wxTimer m_timer;
  std::unique_ptr<CCallListBackground> m_background;
  std::string m_strDaySummary;  // the last one shown
  bool m_bReasonShown = false;  // a selected row's reason is in its place
  wxString m_strTip;            // the lines' tooltip shown
  long m_nTipKey = 0;           // the row whose reason m_strTipReason holds
  std::string m_strTipReason;
  // Each refill fits the columns to their texts again, and most texts are the same as in
  // the fill before; measuring one is a trip through the text layout, so the widths are
  // kept for the font they were measured in.
  mutable std::unordered_map<std::string, int> m_textWidths;
  mutable std::unordered_map<std::string, int> m_headingWidths;  // the same, of headings
  wxString m_strMeasuredFont;
  int m_nLaidOutWidth = -1;
};

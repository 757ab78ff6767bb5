// What the call list's context menu, keys, double-click and own commands do, without a
// display: which items are enabled, which lines each acts on, what it passes to the
// document's call-status operations and dialogs, and how the lines are brought up to date.
#pragma once

#include <string>
#include <vector>

#include "calllist/CallListModel.h"

namespace calllist {

// Commands of the list's context menu (menu 194), in their order.
enum CallListCommand {
  ID_STOP_CALL = 32815,
  ID_SEND_CALL_AGAIN = 32817,
  ID_GET_CALL_ATTEMPTS = 32867,
  ID_SEND_LETTER_ITEM = 32870,
  ID_SELECT_ALL = 32874,
  ID_SEND_TEXT_MESSAGE = 32879,
  ID_CHANGE_SESSION = 32880,
  ID_UPDATE_THE_SCREEN = 32878,
  ID_SET_COLUMN_WIDTHS = 32862,
  ID_VIEW_NOTHING = 32805
};

struct ContextMenuItem {
  int id;
  const char* text;
  bool enabled;
};

// The seven items with their enabling, from the first selected line's status and date
// cells (empty with none selected) and today's date "%d/%m/%Y". While the document is busy
// the items that change rows are greyed.
std::vector<ContextMenuItem> ContextMenuItems(int displayMode, bool hasSelection,
                                              const std::string& status,
                                              const std::string& dateCell, const std::string& today,
                                              bool busy);

class CallListCommands {
 public:
  explicit CallListCommands(CallListModel& model) : m_model(model), m_doc(model.Doc()) {}

  // The context menu of the current selection.
  std::vector<ContextMenuItem> ContextMenu() const;
  // Delete: cancels Ready and UNABLE lines, puts cancelled and not-expected ones back to
  // Ready, editing the lines in place. Returns the last selected line to show again, or -1.
  long OnDeleteKey();
  // F2: the first selected line moves to the next call script.
  void OnNextScript();
  void OnStopCall();
  void OnSendCallAgain();
  void OnChangeSession();
  // Double-click on a line (-1: none under the cursor); returns the line to select
  // afterwards, or -1.
  long OnDoubleClick(long line);
  void OnUpdateTheScreen() { m_model.FillList(""); }
  // Runs a command of the context menu; false for one the document handles.
  bool RunCommand(int id);

 private:
  // Refuses (logged) while a long operation holds the document.
  bool RefusedWhileBusy(const char* command);

  CallListModel& m_model;
  CParvistoPDoc& m_doc;
};

}  // namespace calllist

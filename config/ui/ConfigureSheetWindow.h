// The windows of the Configure sheet and its side dialogs: the sheet with its eleven
// pages, the Connection page run alone, the column widths, and the user accounts. Each
// shows its model (config/) and hands the user's actions to it.
#pragma once

#include <map>
#include <string>

#include <wx/window.h>

#include "platform/ui/WxPrompter.h"

class CParvistoPDoc;
class CMyPropertySheet2;

// Sets the sheet's runner and registers "CSettingsPage", "CColumnWidths", "CEditUserDlg"
// and "CAddNewUserDlg" with the program's prompter.
void RegisterConfigDialogs(pv::CWxPrompter& prompter, CParvistoPDoc& doc);

// The sheet's window on page `page`, not yet shown (the caller destroys it).
wxWindow* CreateConfigureSheetWindow(wxWindow* parent, CMyPropertySheet2& sheet, int page);
// One side dialog's window by its prompter name, not yet shown; nullptr for another name.
wxWindow* CreateConfigDialogWindow(wxWindow* parent, CParvistoPDoc& doc, const std::string& name,
                                   std::map<std::string, std::string>& fields);

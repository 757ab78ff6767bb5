// What the main window shows and decides without a display: its menus, toolbar, status
// pane texts, the Quick Launch items, which commands are greyed, and the display mode a
// choice of the view-mode list gives. The wx frame only builds controls from these.
#pragma once

#include <string>
#include <vector>

class CParvistoPDoc;

// The main window as the document reaches it.
class IMainFrame {
 public:
  virtual ~IMainFrame() = default;
  // Hides the Quick Launch column when nothing is hidden, shows it again when it is.
  virtual void ToggleSideBar() = 0;
  // Selects an entry of the view-mode list without acting on the choice.
  virtual void SetViewModeCombo(int index) = 0;
  virtual void RefreshQuickLaunch() = 0;
  virtual void UpdateListBackground() = 0;
  // Lets waiting window messages through; false once the program is closing.
  virtual bool PumpMessages() = 0;
  // Closes the main window, and with it the program, once the running command returns.
  virtual void CloseMainWindow() {}
};

// Command ids of the menus, toolbar, accelerators and status panes.
enum FrameCommand {
  ID_SEND_RECEIVE = 32772,
  ID_SEND_RECEIVE_NO_LOCK = 32771,
  ID_REPORT_WIZARD = 32821,
  ID_GET_ABSENT = 32834,
  ID_GET_LATE = 32784,
  ID_SELECT_STUDENTS = 32830,
  ID_CLEAR_SCREEN = 32868,
  ID_GET_TEXT_MESSAGES_IN = 32873,
  ID_SEARCH_PHONE_NUMBER = 32820,
  ID_VIEW_LOG_FILE = 32842,
  ID_NEWS_UPDATES = 32822,
  ID_EXPORT_DATA = 32788,
  ID_SEND_LETTER = 32870,
  ID_FILE_PRINT = 57607,
  ID_FILE_PRINT_PREVIEW = 57609,
  ID_FILE_PRINT_SETUP = 57606,
  ID_APP_EXIT = 57665,
  ID_VIEW_CURRENT_DAY = 32875,
  ID_VIEW_LAST_DAY_USED = 32876,
  ID_VIEW_CURRENT_REPORT = 32877,
  ID_REFRESH_SCREEN = 32864,
  ID_CONFIGURE = 32812,
  ID_RECHECK_CONTACTS = 32836,
  ID_STOP_ALL_CALLS = 32839,
  ID_GET_LAST_DAY_USED_REPORT = 32785,
  ID_FORCE_NEW_DAY = 32833,
  ID_COMPACT_DATABASE = 32840,
  ID_DELETE_SETTINGS_FILE = 32787,
  ID_SET_ALL_AVAILABLE = 32790,
  ID_GET_LAST_ABSENT_REPORT = 32791,
  ID_AMEND_ATTENDANCE_CODES = 32792,
  ID_IMPORT_BLOCKED_NUMBERS = 32818,
  ID_UPDATE_PARENT_CACHE = 32793,
  ID_UNGREY_SEND_RECEIVE = 32861,
  ID_HELP_TOPICS = 32794,
  ID_QUICKSTART_GUIDE = 32838,
  ID_ONLINE_KNOWLEDGEBASE = 32774,
  ID_REMOTE_ASSISTANCE_TEAMVIEWER = 32823,
  ID_REMOTE_ASSISTANCE_MIKOGO = 32881,
  ID_VIEW_EMERGENCY_CONTACT = 32859,
  ID_GET_CALL_WAIT_TIME = 32860,
  ID_APP_ABOUT = 57664,
  ID_USERS = 32819,
  ID_HELP_F1 = 57670,
  ID_INDICATOR_SCHOOL_NAME = 105,
  ID_INDICATOR_READY_TO_CALL = 59143,
  ID_INDICATOR_COUNT = 59142,
  ID_VIEW_MODE_COMBO = 1123,
};

// One menu entry: an item (id > 0), a separator (id 0, no text) or a sub-menu (id -1,
// items in `children`).
struct MenuEntry {
  int id;
  std::string text;
  std::vector<MenuEntry> children;
};

struct TopMenu {
  std::string title;
  std::vector<MenuEntry> entries;
};

// The main menu bar, left to right; the Administrator menu is the fifth.
const std::vector<TopMenu>& MainMenu();
constexpr int kAdministratorMenuPosition = 4;

struct ToolbarButton {
  int id;
  const char* text;  // the blanks widen the buttons
};
// The six labelled buttons; the seventh position holds the view-mode list.
const std::vector<ToolbarButton>& ToolbarButtons();
// The status-bar prompt of a menu or toolbar command, "" for one without.
std::string CommandPrompt(int id);
// The entries of the view-mode list.
const std::vector<std::string>& ViewModeNames();

// Status pane texts.
std::string SchoolNamePaneText(const CParvistoPDoc& doc);
std::string ReadyToCallPaneText(int readyToCall);
std::string CountPaneText(int listed);
// Texts whose width sizes the panes.
extern const char* const kSchoolNamePaneSample;

// Whether a command is enabled; true for commands that have no rule of their own.
bool IsCommandEnabled(const CParvistoPDoc& doc, int id);
// Whether the Administrator menu goes; lower-cases the logged-in user name in place, as
// the check always has.
bool ShouldRemoveAdministratorMenu(CParvistoPDoc& doc);

// The display mode of the "Current Report" choice: the ReportWizard table's last result
// and the CountResponses of its first row (0 when it has none).
int CurrentReportDisplayMode(bool tableInError, int countResponses);
// The whole text of the About box: the interface line (AboutInterfaceLine) and the build.
std::string AboutBoxText(int interfaceType);
// What the Current Report choice reads: whether the ReportWizard table object's last
// result is an error, and the CountResponses of its first row (0 without rows).
std::pair<bool, int> ProbeCurrentReport(CParvistoPDoc& doc);
// The display mode of an entry of the view-mode list; any index past 1 is the current
// report.
int DisplayModeForViewIndex(int index, bool tableInError, int countResponses);

struct QuickLaunchItem {
  const char* text;
  const char* tip;
  int icon;  // the icon's resource number
  // The page a click opens; empty for an item that opens nothing.
  std::string target;
};
// The shown items in order, by the settings ShowPV, ShowTV and ShowQNE of the document.
std::vector<QuickLaunchItem> VisibleQuickLaunchItems(const CParvistoPDoc& doc);

// Pages of the remote-assistance commands.
std::string RemoteSupportDownloadPage(const CParvistoPDoc& doc);
std::string ScreenSharingJoinPage(const CParvistoPDoc& doc);
extern const char* const kRemoteAssistanceNotice;

#include "core/MainFrameModel.h"

#include "core/MyCommandLineInfo.h"
#include "core/ReportWizardTable.h"

#include <cctype>

#include "core/ParvistoPDoc.h"

const char* const kSchoolNamePaneSample = "School name goes here..............................";
// Said before the remote-assistance program is fetched: what the office does with it here,
// where the download is not run from a prompt of the browser.
const char* const kRemoteAssistanceNotice =
    "Parvisto support's remote-assistance program is downloaded now.\n\nOnce it has arrived, "
    "open it to allow Parvisto support to assist you.";

const std::vector<TopMenu>& MainMenu() {
  static const std::vector<TopMenu> menu = {
      {"&File",
       {{ID_SEND_RECEIVE, "&Send/Receive\tCtrl+S", {}},
        {ID_REPORT_WIZARD, "Report &Wizard\tCtrl+W", {}},
        {ID_GET_ABSENT, "Get &Absent Students\tCtrl+A", {}},
        {ID_GET_LATE, "Get Late Students", {}},
        {ID_SELECT_STUDENTS, "Se&lect Students\tCtrl+L", {}},
        {ID_CLEAR_SCREEN, "Clear Screen", {}},
        {ID_GET_TEXT_MESSAGES_IN, "Get Text Messages In", {}},
        {ID_SEARCH_PHONE_NUMBER, "S&earch for a phone number", {}},
        {ID_VIEW_LOG_FILE, "View Log &File", {}},
        {ID_NEWS_UPDATES, "News Updates", {}},
        {ID_EXPORT_DATA, "Export &Data", {}},
        {ID_SEND_LETTER, "Send Letter", {}},
        {0, "", {}},
        {ID_FILE_PRINT, "&Print...\tCtrl+P", {}},
        {ID_FILE_PRINT_PREVIEW, "Print Pre&view", {}},
        {ID_FILE_PRINT_SETUP, "P&rint Setup...", {}},
        {0, "", {}},
        {ID_APP_EXIT, "E&xit", {}}}},
      {"&View",
       {{ID_VIEW_CURRENT_DAY, "Current Day", {}},
        {ID_VIEW_LAST_DAY_USED, "Last Day Used", {}},
        {ID_VIEW_CURRENT_REPORT, "Current Report", {}},
        {0, "", {}},
        {ID_REFRESH_SCREEN, "Refresh Scree&n\t[F5]", {}}}},
      {"&Settings",
       {{ID_CONFIGURE, "&Configure", {}},
        {ID_RECHECK_CONTACTS, "&Re-check parent contacts", {}},
        {ID_STOP_ALL_CALLS, "&Stop All Phone calls", {}},
        {-1,
         "Default settings",
         {{ID_GET_LAST_DAY_USED_REPORT, "Get 'Last Day Used' Report", {}},
          {ID_FORCE_NEW_DAY, "Force &New Day", {}},
          {ID_COMPACT_DATABASE, "Compact Parvisto database", {}},
          {ID_DELETE_SETTINGS_FILE, "Delete Settings File", {}},
          {ID_SET_ALL_AVAILABLE, "Set all students as available", {}},
          {ID_GET_LAST_ABSENT_REPORT, "Get 'Last Absent' Report", {}},
          {ID_AMEND_ATTENDANCE_CODES, "Amend attendance codes", {}},
          {ID_IMPORT_BLOCKED_NUMBERS, "Import blocked numbers from old version", {}},
          {ID_UPDATE_PARENT_CACHE, "Update parent cache", {}},
          {ID_UNGREY_SEND_RECEIVE, "Un Grey Send/Receive button", {}}}}}},
      {"&Help",
       {{ID_HELP_TOPICS, "&Help Topics", {}},
        {ID_QUICKSTART_GUIDE, "&Quickstart Guide", {}},
        {ID_ONLINE_KNOWLEDGEBASE, "&Online Knowledgebase", {}},
        {ID_REMOTE_ASSISTANCE_TEAMVIEWER, "Remote Assistance (Teamviewer)", {}},
        {ID_REMOTE_ASSISTANCE_MIKOGO, "Remote Assistance (Mikogo)", {}},
        {ID_VIEW_EMERGENCY_CONTACT, "&View Emergency Contact", {}},
        {ID_GET_CALL_WAIT_TIME, "Get &Call Wait Time", {}},
        {0, "", {}},
        {ID_APP_ABOUT, "&About Interface", {}}}},
      {"Administrator", {{ID_USERS, "Users", {}}}},
  };
  return menu;
}

const std::vector<ToolbarButton>& ToolbarButtons() {
  static const std::vector<ToolbarButton> buttons = {
      {ID_SEND_RECEIVE, "  Send/Receive   "},  {ID_REPORT_WIZARD, "  Report Wizard  "},
      {ID_GET_ABSENT, "Get Absent Students"},  {ID_GET_LATE, "Get Late Students"},
      {ID_SELECT_STUDENTS, "Select Students"}, {ID_HELP_TOPICS, "  Online Help   "},
  };
  return buttons;
}

std::string CommandPrompt(int id) {
  switch (id) {
    case ID_GET_ABSENT: return "Get absent students from your Management Information System";
    case ID_GET_LATE: return "Get Late Students from your Management Information System";
    case ID_SELECT_STUDENTS: return "Manually select students";
    case ID_RECHECK_CONTACTS: return "Re-check/Update parent contacts";
    case ID_NEWS_UPDATES: return "Read messages sent from Parvisto Support";
    default: return "";
  }
}

const std::vector<std::string>& ViewModeNames() {
  static const std::vector<std::string> names = {"Current Day", "Last Day Used", "Current Report"};
  return names;
}

std::string SchoolNamePaneText(const CParvistoPDoc& doc) { return doc.SchName; }

std::string ReadyToCallPaneText(int readyToCall) {
  return "RTC: " + std::to_string(readyToCall) + " ";
}

std::string CountPaneText(int listed) { return "Count: " + std::to_string(listed) + " "; }

bool IsCommandEnabled(const CParvistoPDoc& doc, int id) {
  switch (id) {
    case ID_GET_ABSENT: return doc.DisableRefresh != 1 && doc.m_bBusy != 1;
    case ID_RECHECK_CONTACTS: return doc.InterfaceType != 6;
    // Greyed only while this workstation's own upload holds the lock: a press while
    // another workstation's does says which one and since when.
    case ID_SEND_RECEIVE: return !(doc.m_nLastDbBusy == 1 && doc.m_bLastDbBusyOwn == 1);
    case ID_UPDATE_PARENT_CACHE: return false;
    // Commands that change rows wait for a long operation: the transports let window
    // messages through, and a row changed while its batch goes up would come back as sent.
    case ID_CLEAR_SCREEN:
    case ID_STOP_ALL_CALLS:
    case ID_SEND_LETTER: return !doc.IsBusy();
    default: return true;
  }
}

bool ShouldRemoveAdministratorMenu(CParvistoPDoc& doc) {
  if (doc.UserAccounts == 0) return true;
  if (doc.UserAccounts != 1) return false;
  for (char& c : doc.m_strUserName)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return doc.m_strUserName != "admin";
}

std::string AboutBoxText(int interfaceType) {
  return AboutInterfaceLine(interfaceType) + "\nParvisto\nBuild ref : 4.104";
}

int CurrentReportDisplayMode(bool tableInError, int countResponses) {
  if (tableInError) return kModeAbsenceReport;
  if (countResponses == 11) return kModePersistentReport;
  if (countResponses != 0) return kModePhoneCheck;
  return kModeAbsenceReport;
}

std::pair<bool, int> ProbeCurrentReport(CParvistoPDoc& doc) {
  CReportWizardTable& table = doc.GetReportWizardTable();
  if (FAILED(table.m_hr)) return {true, 0};
  table.MoveFirst();  // clears the record first: no row reads 0
  return {false, table.m_bEOF ? 0 : static_cast<int>(table.CountResponses)};
}

int DisplayModeForViewIndex(int index, bool tableInError, int countResponses) {
  if (index == 0 || index == 1) return index;
  return CurrentReportDisplayMode(tableInError, countResponses);
}

std::vector<QuickLaunchItem> VisibleQuickLaunchItems(const CParvistoPDoc& doc) {
  std::vector<QuickLaunchItem> items;
  if (doc.ShowPV != 0)
    items.push_back({"Parvisto",
                     "Parvisto - Allows automatic contacting of parents of pupils absent from "
                     "school, by phone, text message and email. Parents can respond using the "
                     "same methods",
                     321, ""});
  if (doc.ShowTV != 0)
    items.push_back({"Tavrel",
                     "Tavrel - General messaging system to allow a school to send any message to "
                     "any group of parents via automated phone calls, text message and emails to "
                     "parents",
                     319, "https://" + doc.m_strTavrelHost + "/"});
  if (doc.ShowQNE != 0)
    items.push_back({"Solvane",
                     "Solvane - offers pupils the chance to text, email or call 24/7 to report "
                     "incidents of bullying, crime, theft or any unwanted behaviour",
                     320, "https://" + doc.m_strSolvaneHost + "/login.cfm"});
  return items;
}

std::string RemoteSupportDownloadPage(const CParvistoPDoc& doc) {
  return "https://" + doc.m_strRemoteSupportHost + "/download/TeamViewerQS_en.exe";
}

std::string ScreenSharingJoinPage(const CParvistoPDoc& doc) {
  return "https://" + doc.m_strScreenSharingHost + "/";
}

#include "core/ui/ParvistoPApp.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/menu.h>

#include "config/SetupCommands.h"
#include "config/ui/SetupWindows.h"
#include "core/MainFrameModel.h"
#include "cmis/ui/RelationsDlg.h"
#include "controls/ui/AutoRichEditCtrl.h"
#include "config/UserAccounts.h"
#include "config/ui/ConfigureSheetWindow.h"
#include "controls/ui/PrintSupport.h"
#include "misimport/ui/AttCodesDlg.h"
#include "misimport/ui/WriteBackDialogs.h"
#include "misimport/ui/WriteBackMarksPage.h"
#include "calllist/UnableReason.h"
#include "calllist/ui/ParvistoPView.h"
#include "core/ui/FrontWindow.h"
#include "core/ui/Wait.h"
#include "core/ui/MainFrame.h"
#include "platform/ProfileStore.h"
#include "platform/Prompter.h"
#include "pupildialogs/ui/PupilDialogWindows.h"
#include "core/ui/MessageBox.h"
#include "core/ui/StartupDialogs.h"
#include "reports/UnallocatedSMSDlg.h"
#include "reports/ui/ReportDialogsUi.h"

bool CParvistoPApp::ChoosePrompter() {
  const char* script = std::getenv("PV_SCRIPTED_PROMPTS");
  if (!script || !*script) {
    m_pDoc->SetPrompter(&m_prompter);
    return true;
  }
  m_pScripted = std::make_unique<CScriptedPromptFile>();
  std::string error;
  if (!m_pScripted->Load(script, &error)) {
    std::fprintf(stderr, "PV_SCRIPTED_PROMPTS: %s\n", error.c_str());
    return false;
  }
  m_pScripted->SetWindows(&m_prompter);
  m_pDoc->SetPrompter(m_pScripted.get());
  return true;
}

void CParvistoPApp::ConnectCommands(CMainFrame& frame) {
  CParvistoPDoc* doc = m_pDoc.get();
  const struct {
    int id;
    void (CParvistoPDoc::*command)();
  } commands[] = {
      {ID_COMPACT_DATABASE, &CParvistoPDoc::OnCompactDatabase},
      {ID_FORCE_NEW_DAY, &CParvistoPDoc::OnForceNewDay},
      {ID_UNGREY_SEND_RECEIVE, &CParvistoPDoc::OnUngreySendReceive},
      {ID_SEND_RECEIVE, &CParvistoPDoc::OnSendReceive},
      {ID_SEND_RECEIVE_NO_LOCK, &CParvistoPDoc::OnUpdateScreen},
      {ID_REFRESH_SCREEN, &CParvistoPDoc::OnRefreshScreen},
      {ID_VIEW_LOG_FILE, &CParvistoPDoc::OnViewLogFile},
      {ID_ONLINE_KNOWLEDGEBASE, &CParvistoPDoc::OnOnlineKnowledgebase},
      {ID_VIEW_EMERGENCY_CONTACT, &CParvistoPDoc::OnViewEmergencyContact},

      {ID_GET_CALL_WAIT_TIME, &CParvistoPDoc::OnGetCallWaitTime},
      {ID_HELP_TOPICS, &CParvistoPDoc::OnHelpTopics},
      {ID_SEARCH_PHONE_NUMBER, &CParvistoPDoc::OnSearchPhoneNumber},
      {ID_IMPORT_BLOCKED_NUMBERS, &CParvistoPDoc::OnImportBlockedNumbers},
      {ID_DELETE_SETTINGS_FILE, &CParvistoPDoc::OnDeleteSettingsFile},
      {ID_GET_ABSENT, &CParvistoPDoc::OnGetAbsentStudents},
      {ID_GET_LATE, &CParvistoPDoc::OnGetLateStudents},
      {ID_SELECT_STUDENTS, &CParvistoPDoc::OnSelectStudents},
      {ID_RECHECK_CONTACTS, &CParvistoPDoc::OnRecheckParentContacts},
      {ID_SET_ALL_AVAILABLE, &CParvistoPDoc::OnSetAllStudentsAvailable},
      {ID_GET_LAST_ABSENT_REPORT, &CParvistoPDoc::OnGetLastAbsentReport},
      {ID_CLEAR_SCREEN, &CParvistoPDoc::OnClearScreen},
      {ID_SEND_LETTER, &CParvistoPDoc::OnSendLetter},
      {ID_GET_TEXT_MESSAGES_IN, &CParvistoPDoc::OnGetTextMessagesIn},
      {ID_STOP_ALL_CALLS, &CParvistoPDoc::StopAllCalls},
      {ID_EXPORT_DATA, &CParvistoPDoc::OnExportData},
      {ID_REPORT_WIZARD, &CParvistoPDoc::OnReportWizard},
      {ID_GET_LAST_DAY_USED_REPORT, &CParvistoPDoc::OnGetLastDayUsedReport},
      {ID_AMEND_ATTENDANCE_CODES, &CParvistoPDoc::OnAmendAttendanceCodes},
      {ID_CONFIGURE, &CParvistoPDoc::OnConfigure},
  };
  // After each command the status bar says where the day stands and what to do next,
  // whichever list is shown (Send/Receive words an empty day its own way).
  CMainFrame* window = &frame;
  for (const auto& c : commands) {
    const auto command = c.command;
    const bool sendReceive = c.id == ID_SEND_RECEIVE;
    frame.SetCommandHandler(c.id, [doc, command, window, sendReceive] {
      doc->m_strSearchNote.clear();
      (doc->*command)();
      if (doc->IsDocumentClosed()) return;
      if (auto* view = dynamic_cast<CParvistoPView*>(window->CallList()))
        view->ShowDaySummary(sendReceive);
    });
  }
  frame.SetCommandHandler(ID_USERS, [doc] { CEditUserDlg(nullptr).DoModal(doc); });
  frame.SetCommandHandler(ID_NEWS_UPDATES, [doc] { OnNewsUpdates(*doc); });
  frame.SetCommandHandler(ID_QUICKSTART_GUIDE, [doc] { OnQuickstartGuide(*doc); });
  frame.SetCommandHandler(ID_APP_EXIT, [&frame] { frame.Close(); });
  frame.SetCommandHandler(ID_APP_ABOUT, [doc] {
    doc->MessageBox(AboutBoxText(pv::GetProfileInt("Settings", "InterfaceType", 0)),
                    "About Parvisto", MB_OK | MB_ICONINFORMATION);
  });
}

namespace {
int processArgc = 0;

// The window as the screen shows it, once the pending paints are done, as a PNG file.
void SaveScreenshot(wxFrame& frame, const std::string& path) {
  for (int i = 0; i < 30; ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  frame.Update();
  const wxRect rect = frame.GetScreenRect();
  wxBitmap shot(rect.width, rect.height);
  {
    wxScreenDC screen;
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  }
  if (!shot.SaveFile(path, wxBITMAP_TYPE_PNG))
    std::fprintf(stderr, "PV_SCREENSHOT_AFTER_START: cannot write %s\n", path.c_str());
}
char** processArgv = nullptr;

// Selects the pupil's line of the call list and opens it as a double-click does.
void OpenRow(CMainFrame& frame, const std::string& recId) {
  auto* view = dynamic_cast<CParvistoPView*>(frame.CallList());
  if (!view) return;
  const auto& lines = view->Model().Lines();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].cells[calllist::kColRecID] != recId) continue;
    const long line = static_cast<long>(i);
    view->SetItemState(line, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, view->GetId());
    event.m_itemIndex = line;
    event.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(event);
    return;
  }
  std::fprintf(stderr, "PV_OPEN_ROW_AFTER_START: no line of %s\n", recId.c_str());
}
}  // namespace

void CParvistoPApp::KeepProcessArguments(int argc, char** argv) {
  processArgc = argc;
  processArgv = argv;
}

bool CParvistoPApp::Initialize(int& argc, wxChar** argv) {
  if (!wxApp::Initialize(argc, argv)) return false;
  m_toolkitArgc = argc;
  m_toolkitArgv = argv;
  return true;
}

void CParvistoPApp::HidePasswordArguments() {
  HidePasswordInArguments(processArgc, processArgv);
  HidePasswordInArguments(m_toolkitArgc, m_toolkitArgv);
  // The application's argv holds its own strings; they are written over in place.
  auto& kept = const_cast<wxArrayString&>(argv.GetArguments());
  for (wxString& word : kept) {
    const size_t start = PasswordStartInArgument(static_cast<const wchar_t*>(word.wc_str()));
    if (start == static_cast<size_t>(-1)) continue;
    for (auto c = word.begin() + start; c != word.end(); ++c) *c = '*';
  }
}

bool CParvistoPApp::OnInit() {
  SetAppName("Parvisto");
  wxInitAllImageHandlers();

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(argv[i].ToStdString(wxConvUTF8));
  m_cmdInfo.ParseCommandLine(args);
  for (std::string& word : args) WipeString(word);
  HidePasswordArguments();

  m_pDoc = std::make_unique<CParvistoPDoc>();
  m_pPages = std::make_unique<CPageWindowOpener>(*m_pDoc);
  m_pDoc->SetOpener(m_pPages.get());
  // Tests of several real workstations on one folder shorten the upload lock's heartbeat
  // and the quiet time after which a holder counts as stopped.
  if (const char* beat = std::getenv("PV_TEST_LOCK_BEAT_MS"))
    m_pDoc->m_nLockBeatMs = std::max(50, std::atoi(beat));
  if (const char* quiet = std::getenv("PV_TEST_LOCK_QUIET_SEC"))
    m_pDoc->m_UploadLockWatch.SetQuietSeconds(std::max(1, std::atoi(quiet)));
  if (!ChoosePrompter()) return false;
  m_pDoc->SetWaitWindow(&m_waitWindow);
  m_prompter.RegisterDialog("CMessageBox", &CMessageBox::RunFromFields);
  RegisterStartupDialogs(m_prompter, *m_pDoc);
  RegisterSetupDialogs(m_prompter, *m_pDoc);
  RegisterPupilDialogs(m_prompter, *m_pDoc);
  printing::RegisterPrintDialog(m_prompter);
  RegisterRichEditDialogs(m_prompter);
  RegisterCMISDialogs(m_prompter, *m_pDoc);
  RegisterReportDialogs(m_prompter, *m_pDoc);
  RegisterAttCodesDialogs(m_prompter, *m_pDoc);
  RegisterWriteBackDialogs(m_prompter, *m_pDoc);
  RegisterWriteBackMarksPage(m_prompter, *m_pDoc);
  RegisterConfigDialogs(m_prompter, *m_pDoc);

  // The window exists, hidden, while the start-up runs, as the start-up may change it.
  auto* frame = new CMainFrame(*m_pDoc);
  ConnectCommands(*frame);
  // Every box, dialog and please-wait window belongs to the window in front when it opens,
  // so that a window manager stacks it on top; a message box may sit on the please-wait
  // window itself. Before the main window shows, the start-up's windows stand alone.
  CWxWaitWindow* wait = &m_waitWindow;
  auto front = [frame, wait](bool box) -> wxWindow* {
    if (!frame->IsShown()) return nullptr;
    return FrontWindow(frame, box ? nullptr : wait->Window());
  };
  m_prompter.SetParentFinder(front);
  m_waitWindow.SetParentFinder([front] { return front(false); });

  m_pDoc->SetCommandLine(m_cmdInfo);
  m_pDoc->ConnectStartupServices();
  const int started = m_cmdInfo.m_nShellCommand == CMyCommandLineInfo::FileOpen
                          ? m_pDoc->OnOpenDocument(m_cmdInfo.m_strFileName)
                          : m_pDoc->OnNewDocument();
  // The password is needed no longer than the start-up.
  m_cmdInfo.WipePassword();
  m_pDoc->m_CommandLine.WipePassword();
  m_pDoc->m_CommandLine = CMyCommandLineInfo();
  // A start-up that ended the program (Force New Day from the first installation) ends
  // it here as well.
  if (!started || m_pDoc->IsDocumentClosed()) {
    // The start-up has shown its own messages.
    frame->Destroy();
    m_pDoc->CloseWait();
    return false;
  }

  // The list's first fill with the database open, as the view's initial update.
  m_pDoc->RefreshViews();
  m_prompter.SetParent(frame);
  frame->Show(true);
  SetTopWindow(frame);
  if (wxMenuBar* bar = frame->GetMenuBar()) bar->Refresh();

  // Unattended runs (the demo's scripts, the program's tests) name a pupil whose line of
  // the call list to open once the window is up, as a double-click on it does, one menu
  // command to run then, as if it had been chosen from the menu, a file to picture the
  // window in once the command is done, and whether to close then. They run one after
  // the other in one step, after the texts that matched no pupil: a modal window pumps
  // messages, and a step queued on its own would run in the middle of it (closing the
  // window under an open dialog).
  const char* rowAfterStart = std::getenv("PV_OPEN_ROW_AFTER_START");
  const std::string row = rowAfterStart ? rowAfterStart : "";
  // One command, or several separated by commas, run one after the other; before each
  // one after the first, a file named by PV_BETWEEN_COMMANDS_FILE, when set, must exist
  // (the office away from the screen while the line is down, say).
  const char* commandAfterStart = std::getenv("PV_COMMAND_AFTER_START");
  std::vector<int> commands;
  if (commandAfterStart) {
    std::istringstream list(commandAfterStart);
    for (std::string item; std::getline(list, item, ',');)
      if (std::atoi(item.c_str()) > 0) commands.push_back(std::atoi(item.c_str()));
  }
  const char* betweenFile = std::getenv("PV_BETWEEN_COMMANDS_FILE");
  const std::string between = betweenFile ? betweenFile : "";
  const char* screenshotAfterStart = std::getenv("PV_SCREENSHOT_AFTER_START");
  const std::string screenshot = screenshotAfterStart ? screenshotAfterStart : "";
  // And a file to write, once the commands are done, why each row of the day that
  // cannot be called cannot be (the unattended day's summary gives it).
  const char* unableAfterStart = std::getenv("PV_UNABLE_REASONS_AFTER_START");
  const std::string unableFile = unableAfterStart ? unableAfterStart : "";
  const char* exitAfterStart = std::getenv("PV_EXIT_AFTER_START");
  const bool exit = exitAfterStart && std::atoi(exitAfterStart) == 1;
  if (exit) m_pDoc->WriteLog("Start-up complete - closing as asked");
  CParvistoPDoc* doc = m_pDoc.get();
  CallAfter([frame, doc, row, commands, between, screenshot, unableFile, exit] {
    // The texts that matched no pupil, once the window is up: it also fetches the school's
    // dedicated number, which replies from the call list go from, on a day without texts
    // as on any other.
    // The office starts on the call list: the keys are its, and the texts' window opens
    // beside it without taking them.
    if (wxWindow* list = frame->CallList()) list->SetFocus();
    if (doc->CallMode >= 2 && doc->ShowSMSDlg == 0) {
      std::map<std::string, std::string> fields{{"StartUp", "1"}};
      doc->Prompter().RunDialog("CUnallolcatedSMSDlg", fields);
    }
    if (!row.empty() || !commands.empty()) {
      // The window is mapped and drawn first, as when someone chooses the command, so
      // that the command's windows open over it.
      for (int i = 0; i < 20; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
      }
    }
    if (!row.empty()) OpenRow(*frame, row);
    for (size_t i = 0; i < commands.size() && !doc->IsDocumentClosed(); ++i) {
      const int command = commands[i];
      while (i > 0 && !between.empty() && !std::filesystem::exists(between)) {
        wxTheApp->Yield(true);
        wxMilliSleep(50);
      }
      wxCommandEvent event(wxEVT_MENU, CMainFrame::ToWxId(command));
      event.SetEventObject(frame);
      const auto start = std::chrono::steady_clock::now();
      frame->GetEventHandler()->ProcessEvent(event);
      // How long the command took from the menu to the refreshed list, for the
      // benchmarks that run the program unattended.
      char took[96];
      std::snprintf(
          took, sizeof took, "Start-up command %d done in %.3f s", command,
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      if (!doc->IsDocumentClosed()) doc->WriteLog(took);
    }
    // A command that ended the program (Force New Day) has closed the window already.
    if (doc->IsDocumentClosed()) return;
    if (!screenshot.empty()) SaveScreenshot(*frame, screenshot);
    if (!unableFile.empty()) {
      std::ofstream out(unableFile, std::ios::trunc);
      for (const std::string& line : calllist::UnableReasonsOfDay(*doc)) out << line << "\n";
    }
    if (exit) frame->Close();
  });
  return true;
}

int CParvistoPApp::OnExit() {
  if (m_pDoc) m_pDoc->CloseWait();
  m_pDoc.reset();
  return wxApp::OnExit();
}

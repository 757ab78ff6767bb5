// The one document of the program: every setting, the local database objects, the server
// session, the records that readers fill and views show, and the services (log, please-wait
// window, SQL runner, server requests, settings save) that dialogs and readers call.
//
// The class is declared here once; its methods live in the .cpp files of the subsystem they
// belong to (core/Doc*.cpp, server/Doc*.cpp, calllist/Doc*.cpp, ...). The declaration is a
// table of contents grouped by subsystem.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/DocSettings.h"
#include "core/SharedRecords.h"

namespace pv {
class IPrompter;
class IOpener;
class IProcessRunner;
class IMachineFacts;
}  // namespace pv
class CDayLog;
class CPlainFile;

// The views of the document as the document sees them; the GUI implements it and the
// tests leave it out.
class IDocView {
 public:
  virtual ~IDocView() = default;
  virtual void FillList(const std::string& filter) = 0;
};

// Display modes of the call list.
enum DisplayMode { kModeCurrentDay = 0, kModePreviousDay = 1, kModeAbsenceReport = 2,
                   kModePersistentReport = 3, kModePhoneCheck = 4 };

class CParvistoPDoc : public CDocSettings {
 public:
  CParvistoPDoc();
  ~CParvistoPDoc();
  CParvistoPDoc(const CParvistoPDoc&) = delete;
  CParvistoPDoc& operator=(const CParvistoPDoc&) = delete;

  // ---- Outside effects (set by the application or by tests) ----
  void SetPrompter(pv::IPrompter* prompter) { m_pPrompter = prompter; }
  void SetOpener(pv::IOpener* opener) { m_pOpener = opener; }
  void SetProcessRunner(pv::IProcessRunner* runner) { m_pProcessRunner = runner; }
  void SetMachineFacts(pv::IMachineFacts* facts) { m_pMachineFacts = facts; }
  pv::IPrompter& Prompter();
  pv::IOpener& Opener();
  pv::IProcessRunner& ProcessRunner();
  pv::IMachineFacts& MachineFacts();
  int MessageBox(const std::string& text, const std::string& caption, unsigned style);

  // ---- Document object (core/ParvistoPDoc.cpp) ----
  void OnCloseDocument();
  void CloseDatabase();
  void AddView(IDocView* view) { m_Views.push_back(view); }
  void RefreshViews();
  void ClearPupilContact();
  void ClearCallResult();
  void ClearDetailRewriteRules();
  std::string GetSystemCode() const;
  std::string GetAppPath() const { return m_strProgramFolder; }
  void SetProgramFolder(const std::string& folder) { m_strProgramFolder = folder; }

  // ---- Settings (core/DocSettings.cpp, core/DocSettingsFiles.cpp) ----
  void ReadLocalSettings();
  int ReadCentralSettings();
  int LoadSettings(int nLoad);
  void SaveSettings(int nOnlyIfMissing);
  void WriteCentralSettings();
  void WriteLocalSettings();
  void ReadLegacySettings();
  std::string ReadINIString(const std::string& key, const std::string& def,
                            const std::string& file, const std::string& section = "SETTINGS");
  int ReadINIInt(const std::string& key, int def, const std::string& file,
                 const std::string& section = "SETTINGS");
  int WriteINIString(const std::string& key, const std::string& value, const std::string& file,
                     const std::string& section = "SETTINGS");
  int WriteINIInt(const std::string& key, int value, const std::string& file,
                  const std::string& section = "SETTINGS");
  std::string ScramblePassword(const std::string& text) const;
  std::string UnscramblePassword(const std::string& text) const;
  void LogAppDataFolder();
  std::string GetLocalSettingsPath() const;
  std::string GetCentralSettingsPath() const;
  std::string GetCentralSettingsFolder() const;
  // Whether the shared database can be reached; restores it from its backup when needed.
  int RestoreDatabaseFromBackup();

  // ---- Day log (core/DocLog.cpp) ----
  // Opens the day's file in LogFilePath (the start-up does so once the settings are read).
  void OpenLog();
  int WriteLog(const std::string& text);
  int WriteLogAndShow(const std::string& text);
  void LogSettings();
  void DeleteOldFiles();
  void CloseFiles();

  // ---- Text, date and path helpers (core/DocHelpers.cpp) ----
  std::string CleanString(const std::string& text, int mode) const;
  // The date "%d/%m/%Y" and time "%H:%M:%S" as a time value; 0 and a failure code in
  // *result when they do not parse.
  std::int64_t ParseDateText(const std::string& date, const std::string& time,
                             std::int32_t* result = nullptr) const;
  // Splits a service date-time into the document's last date and time.
  TwoStringRecord SplitXMLDateTime(const std::string& text);
  // The side files; each returns the file's length, or -1 when it cannot be opened.
  std::int64_t OpenDetailRewriteFile();
  std::int64_t OpenLessonMappingFile();
  std::int64_t OpenAttCodesFile(const std::string& folder);
  std::int64_t CreateNoParentsFile(const std::string& folder);

  // ---- Attendance-code and lesson-mapping files (core/DocCodeFiles.cpp) ----
  int ReadINIAttendanceCodes();
  void ReadLessonMappingINI();
  void ClearLessonMappings();
  int m_nLessonMappingFlag = 0;

  // ---- Local database (core/DocDatabase*.cpp) ----
  // (section kept by the local database code; its members are in the Database block below)

  // ---- Server exchange (server/) ----
  // (section kept by the server exchange; its members are in the Server state below)
  int AddToCallXML();
  int AddOtherCallRecords();
  int UploadMotherTongue();
  void AdvInstallOK();
  void AdvisePVOfWriteBackSetting();
  int CheckCallIDs();
  int CheckForEmergencyContact();
  int SetEmergencyContact(const std::string& mobile, const std::string& email);
  int GetLanguageInfo();
  int GetMotherTongue();
  int GetLastAbsent();
  int GetLastAbsentMSXML();
  int GetResponsesXML(int method, const std::string& from, const std::string& to);
  int GetResponseXML(int method, const std::string& from, const std::string& to);
  int GetVersionXML(const std::string& kind);
  void OnSendReceive();
  void OnUpdateScreen();
  int SendReceive();
  void OnGetCallWaitTime();
  void OnGetLastAbsentReport();
  void OnViewEmergencyContact();
  // The object path of a web method: WsUrl and the method's name; "" for a number without
  // a method. The report methods set the display mode.
  std::string GetServerURL(unsigned number);
  // The internet session and its HTTP connection to `server` (which may carry ":port");
  // true when the connection exists afterwards.
  bool CreateInternetSession(const std::string& server, const std::string& user,
                             const std::string& password, unsigned short port);
  void DeleteInternetSession();
  class CMyInternetSession* GetInternetSession();
  // 1: on line (there is no dial-up to force on this platform).
  int AutoDial();
  // First transport: the reply on status 200 ("OK!" when it is empty), "" on any failure.
  // flag 1: numbered problem 336 on failure and the status texts logged.
  std::string PostXMLData(const std::string& path, const std::string& body,
                          const std::string& verb, int flag);
  // Second transport to the service host: the request after it was sent, whatever came of
  // it; the caller reads its status and reply text.
  class CXmlHttpRequest PostXMLDataMSXML(const std::string& path, const std::string& body,
                                         const std::string& verb, int flag);
  class CXmlDocument CreateXMLDocument();
  // 0 when the root of BaseUrl answers 200, else 1; leaves the internet session in place.
  int TestInternetConnection();
  bool IsUserAdmin();
  // Appends OtherInfo (school, calling mode, priority, version, SIMS 7, late texts) to the
  // upload document's root element.
  CXmlDocument& AddOtherInfo(CXmlDocument& document);
  // Writes the call identifiers of an upload reply into CurrentDay: 0 every record
  // applied, 1 stopped by a failure. Mode 0 raises a smaller CallID, any other mode
  // only fills a CallID of 0.
  int ApplyCallIDs(const CXmlDocument& reply, int mode);
  // Fetches `object` over the connection into `path`: 1 when the file is complete, 0
  // otherwise, -1 when the local file cannot be made; only a complete file is left.
  int ReceiveFile(const std::string& path, class HttpConnection& connection,
                  const std::string& object, int showProgress);
  // One object of the web host into localPath: the path, or "" on any failure.
  std::string DownloadFile(const std::string& localPath, const std::string& remotePath,
                           int showProgress);
  // A recording of the audio host: the local path, or "" on any failure. Without a
  // connection the operation makes its own.
  std::string DownloadVoiceFile(const std::string& remotePath, const std::string& localPath,
                                HttpConnection* connection = nullptr);
  std::string DownloadTestMessage(int number, const std::string& remotePath, int showProgress);
  // The connection to the audio host that Send/Receive fetches all recordings over.
  std::unique_ptr<HttpConnection> CreateAudioConnection();
  // The document's download object (its state is m_nDownloadState).
  class CMyDownloadClass& GetDownloader();
  class CServerState& Server();

  // ---- Please-wait window, message box and numbered problems (core/DocWait.cpp,
  //      core/DocErrors.cpp) ----
  // The window seam (platform/WaitWindow.h) and the main window (core/MainFrameModel.h)
  // are set by the program; without them the document keeps the wait state and shows
  // nothing.
  void SetWaitWindow(class IWaitWindow* window) { m_pWaitWindow = window; }
  void ShowWait(const std::string& text, bool showProgress = false, bool showCancel = false);
  void UpdateWait(const std::string& line1, bool showProgress, bool showCancel,
                  const std::string& line2);
  void SetWaitRange(int upper, int lower);
  void SetWaitPos(int position);
  void CloseWait();
  // The second line of an open window (the internet session's status texts).
  void SetWaitStatusLine(const std::string& line2);
  bool IsWaitOpen() const { return m_bWaitOpen; }
  // 1 once Cancel or a close request was seen in the open window.
  int IsWaitCancelled() const;
  // 1 when the user answered Yes, else 0 (also for a number without an entry).
  int ShowErrorMessage(int number, const std::string& detail = "", const std::string& title = "");
  void ShowSystemError(const std::string& operation);
  static std::string GetLastErrorText();
  void SetMainFrame(class IMainFrame* frame) { m_pMainFrame = frame; }
  IMainFrame* GetMainFrame() const { return m_pMainFrame; }
  // FALSE when the program is closing; TRUE without a main window.
  int PumpMessages();
  void SetViewModeCombo(int index);
  void RefreshQuickLaunch();
  void UpdateListBackground();
  // Hosts of the knowledge base, the other products' pages and the remote-support pages.
  std::string m_strHelpHost = "www.parvisto.net";
  std::string m_strTavrelHost = "www.tavrel.net";
  std::string m_strSolvaneHost = "www.solvane.net";
  std::string m_strRemoteSupportHost = "download.teamviewer.com";
  std::string m_strScreenSharingHost = "join.mikogo.com";
  // How long Yes on a help problem holds the program after opening the page.
  int m_nHelpPageWaitMs = 5000;
  IWaitWindow* m_pWaitWindow = nullptr;
  IMainFrame* m_pMainFrame = nullptr;
  bool m_bWaitOpen = false;
  std::string m_strWaitLine1, m_strWaitLine2;

  // ---- Call list (calllist/) ----
  std::string GetCallStatusText(const std::string& statusCode, int sent, bool addedToday,
                                const std::string& textCode);
  std::string GetResponseText(const std::string& responseCode, const std::string& textCode);
  int CountSentCalls();
  int GetStudentData();
  void ValidateData();
  int ReadLDetailRewriteINI();
  void OnGetAbsentStudents();
  void OnGetLateStudents();
  void OnSelectStudents();
  void OnRecheckParentContacts();
  void OnClearScreen();
  void OnSendLetter();
  void StopAllCalls();

  // ---- MIS import and mark write-back (misimport/) ----
  int CreateAttCodeArray();
  int OpenCMISDatabase();
  int CountTemp2();
  int LogTemp2Count();
  void FillFilterList(const std::string& column);
  int GetMISStudentCount();
  int GetRelationshipCodesSIMS7();
  void SetupLanguageData();
  void OnSetAllStudentsAvailable();

  // ---- Reports (reports/) ----
  int GetLastUsedReport();
  void OnReportWizard();
  void OnGetLastDayUsedReport();

  // ---- State ----
  // Database
  // Paths
  std::string m_strProgramFolder;
  std::vector<std::string> m_FilterLists[4];

  // User interface state
  int m_nDisplayMode = kModeCurrentDay;
  int m_bBusy = 0;
  int m_nSendReceiveState[3] = {0, 0, 0};
  int m_nResultCounter = 0;
  int m_nListedPupils = 0;
  int m_nReadyToCall = 0;
  int m_bNewDayRequested = 0;
  std::string m_strUserName;
  int m_bSettingsWritten = 0;
  int m_nSettingsWriteErrors = 0;

  // Server
  int m_bLogInternetStatus = 0;
  std::atomic<int> m_nDownloadState{0};
  std::string m_strAnnouncedVersion;
  int m_bUpdate3HandOffMade = 0;
  // Hosts that no setting names yet: the service host of the second transport, the web
  // host of downloads, the audio host of recordings and the Tavrel service's XML host.
  // Each may carry ":port".
  std::string m_strServiceHost = "services.parvisto.net";
  std::string m_strWebHost = "www.parvisto.net";
  std::string m_strAudioHost = "audio.parvisto.net";
  std::string m_strTavrelXmlHost = "xml.tavrel.net";
  struct ServerStateDeleter {
    void operator()(CServerState* state) const;
  };
  std::unique_ptr<CServerState, ServerStateDeleter> m_pServer;

  // MIS
  long m_nSIMSLoginHandle = 0;
  int m_nSIMSState[2] = {0, 0};
  std::string m_strCMISAMStart, m_strCMISAMEnd, m_strCMISPMStart, m_strCMISPMEnd;

  // Records
  TwoStringRecord m_LastXMLDateTime;
  PupilContactRecord m_PupilContact;
  ParentContactRecord m_ParentContact;
  ThreeStringRecord m_ContactGroups[kContactGroupCapacity];
  TwoStringRecord m_ParentRecIDs;
  EmergencyContact m_EmergencyContact;
  AttendanceCodeEntry m_AttCodes[kAttendanceCodeCapacity];
  TwoStringRecord m_LessonMappings[kLessonMappingCapacity];
  int m_nMaxLessons = 0;
  DetailRewriteRule m_DetailRewriteRules[kDetailRewriteCapacity];
  CallResultRecord m_CallResult;
  ThreeStringRecord m_SIMSPhones[kSimsPhoneCapacity];
  LanguageEntry m_Languages[kLanguageCapacity];
  int m_nLanguageCount = 0;
  std::string m_strReportParams[4];

 private:
  pv::IPrompter* m_pPrompter = nullptr;
  pv::IOpener* m_pOpener = nullptr;
  pv::IProcessRunner* m_pProcessRunner = nullptr;
  pv::IMachineFacts* m_pMachineFacts = nullptr;
  std::vector<IDocView*> m_Views;
  std::unique_ptr<CDayLog> m_pLog;
  std::unique_ptr<CPlainFile> m_pAttCodesFile;
  std::unique_ptr<CPlainFile> m_pNoParentsFile;
  std::unique_ptr<CPlainFile> m_pDetailRewriteFile;
};

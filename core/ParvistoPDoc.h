// The one document of the program: every setting, the local database objects, the server
// session, the records that readers fill and views show, and the services (log, please-wait
// window, SQL runner, server requests, settings save) that dialogs and readers call.
//
// The class is declared here once; its methods live in the .cpp files of the subsystem they
// belong to (core/Doc*.cpp, server/Doc*.cpp, calllist/Doc*.cpp, ...). The declaration is a
// table of contents grouped by subsystem.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/CMISDatabase.h"
#include "core/CurrentDayTable.h"
#include "core/DateTable.h"
#include "core/DocDatabaseHooks.h"
#include "core/DocSettings.h"
#include "core/PreviousDayTable.h"
#include "core/ReportWizardTable.h"
#include "platform/OdbcParam.h"
#include "platform/OdbcSession.h"
#include "platform/ProcessIdentity.h"
#include "core/SharedRecords.h"
#include "core/MyCommandLineInfo.h"
#include "core/StartupHooks.h"
#include "core/UploadLimits.h"
#include "core/UploadLockWatch.h"

namespace pv {
class IPrompter;
class IOpener;
class IProcessRunner;
class IMachineFacts;
}  // namespace pv
class CDayLog;
class CUploadLockBeat;
class CPlainFile;
class CSIMS;
enum class LoginVerdict;

// One line of the call list as the commands read it: the cells by column index and the
// local identifier (DOSRecID) of the CurrentDay row it shows, 0 for a line of another table.
constexpr int kCallListColumns = 19;
struct CallListLine {
  std::array<std::string, kCallListColumns> cells;
  long long key = 0;
};

// The views of the document as the document sees them; the GUI implements it and the
// tests leave it out.
class IDocView {
 public:
  virtual ~IDocView() = default;
  virtual void FillList(const std::string& filter) = 0;
  // The selected lines of the call list in list order; none for other views.
  virtual std::vector<CallListLine> SelectedLines() const { return {}; }
  // The line at `index` of the call list; false past its end and for other views.
  virtual bool LineAt(long index, CallListLine* line) const {
    (void)index;
    (void)line;
    return false;
  }
};

// Display modes of the call list.
enum DisplayMode {
  kModeCurrentDay = 0,
  kModePreviousDay = 1,
  kModeAbsenceReport = 2,
  kModePersistentReport = 3,
  kModePhoneCheck = 4
};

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
  // The office's message box (core/DocMessages.cpp). One that only informs (OK alone),
  // raised while this workstation holds the shared database, waits until it is given
  // back: every other workstation's write would wait behind the box the office reads.
  int MessageBox(const std::string& text, const std::string& caption, unsigned style);
  // The boxes kept back while the database was held, each once, when it no longer is.
  void ShowDeferredMessages();
  // True while this workstation holds the shared database for writing (a command's
  // write lock, or a transaction of the local session or of the ADO connection).
  bool HoldsDatabase();

  // ---- Document object (core/ParvistoPDoc.cpp) ----
  // Closes the database and ends the program: the main window closes once the running
  // command has returned. Closing the main window runs it when nothing else has.
  void OnCloseDocument();
  // Stands for a text that is always empty, whatever the path.
  std::string GetEmptyText(const std::string& path) const {
    (void)path;
    return std::string();
  }
  // Logs where the data sources of the local database and of the MIS point.
  void LogODBCPaths();
  bool IsDocumentClosed() const { return m_bDocumentClosed; }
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
  // LogFilePath and AudioPath from `file`, with defaults derived from DataFilePath.
  void ReadLogAndAudioFolders(const std::string& file);
  std::string ReadINIString(const std::string& key, const std::string& def, const std::string& file,
                            const std::string& section = "SETTINGS");
  int ReadINIInt(const std::string& key, int def, const std::string& file,
                 const std::string& section = "SETTINGS");
  int WriteINIString(const std::string& key, const std::string& value, const std::string& file,
                     const std::string& section = "SETTINGS");
  int WriteINIInt(const std::string& key, int value, const std::string& file,
                  const std::string& section = "SETTINGS");
  // The keys (name, value) of one save written together: one rewrite of the file.
  int WriteINIKeys(const std::vector<std::pair<std::string, std::string>>& keys,
                   const std::string& file, const std::string& section = "SETTINGS");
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
  // Writes the text into the open Attcodes.ini: false when none is open or it failed.
  bool WriteAttCodesFile(const std::string& text);
  void ReadLessonMappingINI();
  void ClearLessonMappings();
  int m_nLessonMappingFlag = 0;

  // ---- Local database (core/DocDatabase*.cpp) ----
  // Table objects: 1 opened; OpenCurrentDay also -1 no table, -2 a column missing,
  // -3 data source failure, 0 other failure; the others 0 on any failure.
  int OpenCurrentDay(const std::string& dataSource);
  int OpenPreviousDay(const std::string& dataSource);
  int OpenReportWizard(const std::string& dataSource);
  int OpenDateTable(const std::string& dataSource);
  void SetCurrentDayFilter(const std::string& filter);
  void SetPreviousDayFilter(const std::string& filter);
  void SetReportWizardFilter(const std::string& filter);
  void SortCurrentTable(const std::string& sort);
  CCurrentDayTable& GetCurrentDayTable() { return m_CurrentDayTable; }
  CPreviousDayTable& GetPreviousDayTable() { return m_PreviousDayTable; }
  CReportWizardTable& GetReportWizardTable() { return m_ReportWizardTable; }
  CDateTable& GetDateTable() { return m_DateTable; }
  CCMISDatabase& GetCMISDatabase() { return m_CMISDatabase; }
  // The session the table objects share, or nullptr when the database is not open.
  OdbcSession* GetLocalSession();
  // A second connection to the same database on which every statement fails at once,
  // rather than waiting, while another connection holds the file: for what the window
  // reads only to show (the toolbar, the status bar). Null while the database is closed.
  OdbcSession* GetNoWaitSession();

  // The uploads' connection: 1 open, 0 failed (logged). The uploads run their SELECT
  // through SaveADORecordset (rows in the XML persistence format) and the application
  // of call identifiers its UPDATEs through ExecuteADOCommand; both E_POINTER without
  // a connection.
  int OpenADOConnection(const std::string& dataSource);
  HRESULT ExecuteADOCommand(const std::string& sql, const std::vector<OdbcParam>& params = {});
  HRESULT SaveADORecordset(const std::string& sql, std::string* xml,
                           const std::vector<OdbcParam>& params = {});
  OdbcSession* GetADOConnection() { return m_pADOConnection.get(); }

  // Schema upgrade and table checks (1: the table can be read afterwards).
  void UpdateDatabaseSchema();
  int CheckTemp2Table();
  int CheckDBBusyTable();
  int CheckPreviousDayTable();
  int CheckCMISRelationsTable();
  int CheckAddressTable();
  int CheckSEEMISParentTable();
  int LoadLanguages();

  // First run of the day and the new-day rollover. FirstTimeRunToday: 1 the start goes
  // on, 0 the day could not be loaded, or kDayClockWrong when this computer's clock shows
  // a day the school's shared day may not move to (said; nothing was changed).
  enum { kDayClockWrong = 3 };
  int FirstTimeRunToday();
  std::string GetStoredDate();
  // 1 rolled over, 0 failed (yesterday's day and rows stay), kNewDaySetUpElsewhere when
  // another workstation set the day up first, or kDayClockWrong when it set up a later
  // day than this computer's date meanwhile.
  enum { kNewDaySetUpElsewhere = 2 };
  int NewDay();
  // Maintenance statements: 0 done, 1 failed.
  int AddDate(const std::string& day);
  int DeleteDateTable();
  // After a failed load of the day: forgets the stored day, so that the next start loads
  // it again, unless calls went out today (that start's new-day rollover would clear
  // today's list); logs which, after `what`. True when the day was forgotten.
  bool ForgetDayUnlessCallsSent(const std::string& what);
  int DeleteTempTable();
  int TruncateUpdateCall();
  int DeleteCMISRelations();
  int DeleteCurrentDay();
  int DeleteAddresses();
  int DeleteSEEMISParent();
  int DeleteAgents();
  int DeleteEmails();
  int DeleteTeachers();
  int DeleteTelephones();
  int DeletePreviousDayTable(const std::string& schoolId);
  int DeleteReportWizard();
  void OnForceNewDay();
  int DeleteSettingsFiles();
  // Takes the local settings file at `path` away, so that the next start runs the set-up:
  // a damaged one is kept beside it under a name of its own (the newest
  // kKeptDamagedSettings of those copies stay), a sound one is deleted. Returns the
  // copy's path, "" when none was made; *removed says whether the file is gone.
  std::string RemoveLocalSettingsFile(const std::string& path, bool* removed);
  static constexpr size_t kKeptDamagedSettings = 5;
  void OnDeleteSettingsFile() { DeleteSettingsFiles(); }

  // Upload lock. IsDbBusy: 1 taken by any workstation, 0 free; every read is also seen by
  // m_UploadLockWatch. SetDbBusy(1) takes it for this process and returns 1 only when
  // this process won it, and keeps its heartbeat going until SetDbBusy(0), which
  // releases it only when this process holds it (1 when it is free afterwards): a lock
  // with this workstation's number that another copy of the program took is not its own.
  int IsDbBusy();
  int SetDbBusy(int busy);
  // Clears the lock whoever holds it (the user's un-grey command and the new day's
  // rollover), holding the calls its holder had marked as a take-over does.
  int ForceClearDbBusy();
  // Clears another workstation's lock that this workstation, at its last read, judged
  // stale (its heartbeat seen standing still for the quiet period), or a lock with this
  // workstation's number whose process on this computer has ended, only while it is
  // still exactly as seen, holding the calls its holder had marked; 1 when it cleared one.
  int ClearStaleDbBusy();
  // Before a request of an upload goes: 1 when this workstation still holds the lock it
  // took, 0 when it no longer does (taken over, cleared or free meanwhile), -1 when the
  // lock could not be read or written. With `batch`, a connection whose transaction holds
  // the request's marks, the heartbeat is moved on in that transaction too, so that the
  // marks' commit carries it; without, the lock is only read (right before the request).
  int ConfirmDbBusy(OdbcSession* batch = nullptr);
  // Before a Send/Receive: true when the lock lets it run (free, this workstation's, or
  // stale and so to be taken over); otherwise says to the office and the log which
  // workstation holds it and since when.
  bool UploadLockLetsSendReceiveRun();
  // Says who holds the lock, as above.
  void SayUploadLockHolder();
  // Whether Send/Receive is enabled (greyed only while this workstation's own upload
  // holds the lock: a press while another's does says who holds it); caches the lock in
  // m_nLastDbBusy.
  bool OnUpdateSendReceive();
  void OnUngreySendReceive();
  // The lock as this workstation has watched it.
  CUploadLockWatch m_UploadLockWatch;
  // The pace of this workstation's heartbeat while it holds the lock.
  int m_nLockBeatMs = kUploadLockBeatSeconds * 1000;
  // The lock's beat file beside the local database, found when the database is opened:
  // the lock is looked at on every idle pass, and the data source's path need not be
  // looked up again for each look ("" until then: looked up each time).
  std::string m_strLockBeatFile;
  // 1 when the lock last read (m_nLastDbBusy) was this workstation's own, its upload at
  // work (a hold whose release did not take waits for the next press).
  int m_bLastDbBusyOwn = 0;
  // The hold this process took with SetDbBusy(1) (holder 0 when none).
  UploadLockState m_OwnUploadLock;
  // This computer as the lock's beat file names it (an empty host name for the system's
  // own; tests of several computers in one process set it).
  pv::ComputerIdentity m_LockComputer;
  // Whether the log has said that this workstation's record of the lock cannot be kept.
  bool m_bLockRecordNotKeptSaid = false;

  // Call results of the report requests.
  void AddReportWizardRow(CallResultRecord record);
  void AddReportWizardRow2(CallResultRecord record);
  void StoreReportWizardResult(CallResultRecord record);
  void StorePreviousDayResult(CallResultRecord record);

  // Compaction command of the Settings menu (the dialog through the prompter).
  void OnCompactDatabase();

  // ---- Server exchange (server/) ----
  // (section kept by the server exchange; its members are in the Server state below)
  int GetLastAbsent();
  int GetLastAbsentMSXML();
  void OnGetLastAbsentReport();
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
  std::string PostXMLData(const std::string& path, const std::string& body, const std::string& verb,
                          int flag);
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

  // ---- Send/Receive and its steps (server/DocSendReceive.cpp, server/DocUploads.cpp,
  //      server/DocCallResults.cpp, server/DocVersion.cpp, server/DocVoiceMessages.cpp) ----
  // Call results and server reports for the window from..to (time values): the number of
  // records stored, which is all of the reply's or none: -1 when the database could not
  // take them, -2 when an error stopped the download (its message shown); 0 when nothing
  // readable came back. GetResponsesXML hands over to GetResponseXML when XMLMode is 1.
  int GetResponsesXML(std::int64_t from, std::int64_t to, int school, int method,
                      const std::string& group, const std::string& param, int number);
  int GetResponseXML(std::int64_t from, std::int64_t to, int school, int method,
                     const std::string& group, const std::string& param, int number);
  // Applies one record of a method-1 reply to the call-list row of its call.
  void UpdateCallFromResponse(const CallResultRecord& record);
  // Command 32772 (under the upload lock and the busy flag) and command 32771 (neither).
  void OnSendReceive();
  void OnUpdateScreen();
  void SendReceive();
  // The steps: 0 success, 1 failure, 2 (version report, amended reports) a library error.
  int UpdateVersionOnServer();
  int UpdateReports();
  int AddToCallXML();
  int AddOtherCallRecords(int repUnable, int repCancelled);
  int CheckCallIDs(int mode);
  void DownloadVoiceMessages();
  // The service's latest build into m_strAnnouncedVersion (the result: 0 asked, -1 no
  // reply, 3 Timeout not above 0, 2 and 1 exceptions).
  int GetVersionXML(const std::string& kind);
  int GetVersionXMLMSXML(const std::string& kind);
  void AdvInstallOK();
  // The call of the record that the running results download applied last.
  int m_nLastCallID = 0;
  // 1 while the call identifiers of an upload are unconfirmed: no new uploads then.
  int m_nRetryFlag = 0;
  // Set by a results download whose reply could not be read (nothing of it written);
  // Send/Receive clears it when it starts and tells the office once when it ends.
  bool m_bResultsUnreadable = false;
  // The upload lock as this workstation last read it (m_bBusy is the document's own
  // busy flag).
  int m_nLastDbBusy = 0;
  // The pause before a test message is fetched again.
  int m_nTestMessageWaitMs = 2000;
  // 1 while the call uploads post: a request whose reply was lost is never sent again
  // behind the program's back.
  int m_bPostNeverResent = 0;
  // Stands for the system's automatic dial-up when set (tests make it fail).
  std::function<int()> m_fnAutoDial;

  // ---- Home languages, language list, write-back reports, emergency contact, service
  //      status and log upload (server/DocHomeLanguages.cpp, server/DocLanguageList.cpp,
  //      server/DocWriteBackReports.cpp, server/DocEmergencyContact.cpp,
  //      server/DocServiceStatus.cpp, server/DocLogUpload.cpp) ----
  // Scope 1: the one pupil recIds[0] of the table shown; any other scope: the pupils of
  // Temp2 (those listed, or all with a RecID). 0 sent, 1 nothing could be sent.
  int UploadMotherTongue(const std::vector<std::string>& recIds, int scope);
  // 1 when the last UploadMotherTongue's reply carried the code 0 (the service took them).
  int m_bMotherTongueAccepted = 0;
  // 1 when a reply was applied to Temp2, else 0.
  int GetMotherTongue();
  // The number of Language elements processed; Languages is replaced only by a reply
  // that lists languages.
  int GetLanguageInfo();
  // 1 when nothing could be sent, else 0.
  int AdvisePVOfWriteBackSetting();
  // -1 no reply, 1 a reply was read, 2 an exception; 0 with XMLMode 1.
  int AddWritebackInfo(const std::string& attMark, const std::string& dateExpected,
                       const std::string& comment, const std::string& minsLate,
                       const std::string& misId);
  // 0 no reply, 1 a reply was read, 2 an exception.
  int AddWritebackInfoMSXML(const std::string& attMark, const std::string& dateExpected,
                            const std::string& comment, const std::string& minsLate,
                            const std::string& misId);
  // -1 failed, 0 no contact on file, 1 amended within 90 days, 2 longer ago.
  int CheckForEmergencyContact();
  // 0 sent (or both values empty, nothing sent), -1 failed.
  int SetEmergencyContact(const std::string& mobile, const std::string& email);
  void OnViewEmergencyContact();
  // 1 when the wait and status were shown, else 0.
  int GetServiceStatus();
  void OnGetCallWaitTime();
  // A file of the log folder, named without any folder: true when every piece was sent.
  bool UploadLogFile(const std::string& fileName);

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
  // The please-wait window's first line.
  const std::string& WaitText() const { return m_strWaitLine1; }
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
  // How long Yes on a help problem holds the program after opening the page.
  int m_nHelpPageWaitMs = 5000;
  IWaitWindow* m_pWaitWindow = nullptr;
  IMainFrame* m_pMainFrame = nullptr;
  bool m_bDocumentClosed = false;
  bool m_bWaitOpen = false;
  std::string m_strWaitLine1, m_strWaitLine2;

  // ---- Call list (calllist/) ----
  std::string GetCallStatusText(const std::string& statusCode, int sent, bool addedToday,
                                const std::string& textCode);
  std::string GetResponseText(const std::string& responseCode, const std::string& textCode);
  int CountSentCalls();
  int GetStudentData();
  void ValidateData();
  // Reads DetailRewrite.INI into the rule table and applies its Temp2 rules; returns the
  // number of rules kept.
  int ReadLDetailRewriteINI();
  // Applies the CurrentDay rules of the table to the school's rows.
  void ApplyDetailRewriteRules();
  void OnGetAbsentStudents();
  void OnGetLateStudents();
  void OnSelectStudents();
  void OnRecheckParentContacts();
  // Absence retrieval (calllist/DocAbsenceSearch.cpp): the search of mode 0 (absences)
  // or 1 (lates) through the MIS's reader; AddStudent is every reader's door to the list.
  // Adds the newly absent (or late) pupils to the call list; returns how many.
  int SearchAttendanceData(int mode = 0);
  int AddStudent(const std::string& recId, const std::string& session, const std::string& mark);
  // The SIMS search (both routes) with its SIMS 7 session- and lesson-mark readers, and the
  // Integris G2 search: the number of pupils added (SIMS .net: -1 when a row walk stopped).
  int GetAbsentStudentsSIMS(int mode);
  int GetSIMSSessionMarks(int mode);
  int GetSIMSLessonMarks(int lesson, int mode);
  int GetAbsentG2Students(int mode);
  // The SIMS 7 contact reader of one pupil: update 0 inserts the pupil's CurrentDay row,
  // any other value rewrites its contact columns.
  void GetParentDataAndSave(const std::string& recId, const std::string& surname,
                            const std::string& forename, const std::string& yrReg,
                            const std::string& yr, const std::string& reg,
                            const std::string& session, const std::string& marks,
                            const std::string& parRecId, int update, const std::string& house,
                            const std::string& language, const std::string& motherTongue);
  // Descriptions of the five numbers and the e-mail (out[0..5]); returns 0.
  int MakePhoneDescription(const std::string& name1, const std::string& name2, int homeLength,
                           int mobile1Length, int mobile2Length, int work1Length, int work2Length,
                           int email1, int email2, int email3, int email4, std::string out[6]);
  // Pupil list and contact re-reads (calllist/DocPupilList.cpp, calllist/DocRecheck.cpp).
  void RecheckData();
  void RereadPupilContacts(const std::string& recId, const std::string& surname,
                           const std::string& forename, const std::string& yrReg,
                           const std::string& yr, const std::string& reg,
                           const std::string& session, const std::string& mark,
                           const std::string& parentRecId, const std::string& house,
                           const std::string& language, const std::string& homeLanguage);
  void ClearContactData();
  void ResetReadyCallIDs();
  void OnClearScreen();
  void OnSendLetter();
  void StopAllCalls();
  // Call-status changes and stopping calls (calllist/DocCallStatus.cpp,
  // calllist/DocStopCalls.cpp). `rowKey` names the one CurrentDay row (DOSRecID) that a
  // line of the list shows; 0 acts on every row of the pupil at this school. The changes
  // return 0 done, 1 failed.
  int CountReadyCalls();
  int CancelReadyCalls();
  int CancelCall(const std::string& recId, const std::string& response2, std::int64_t expected,
                 const std::string& furtherInfo, int minsLate, long long rowKey = 0);
  int ChangeCallToLate(const std::string& recId, const std::string& response2,
                       const std::string& furtherInfo, int minsLate, const std::string& session,
                       long long rowKey = 0);
  // The row's status afterwards ("" when no row was found).
  std::string SendCallAgain(const std::string& recId, const std::string& response2,
                            std::int64_t when, long long rowKey = 0);
  // The new script id of the row.
  int NextScript(int languageId, const std::string& recId, long long rowKey = 0);
  // 0 when the service stopped the call, else 1.
  int StopCall(const std::string& recId, int callId, const std::string& reason,
               std::int64_t expected, const std::string& furtherInfo, int minsLate);
  // The document's commands of the list's context menu (32867, 32879).
  void OnGetCallAttempts();
  void OnSendTextMessage();
  // The call-list view (the document's last view), or nullptr.
  IDocView* GetCallListView() const { return m_Views.empty() ? nullptr : m_Views.back(); }

  // ---- MIS import and mark write-back (misimport/) ----
  int CreateAttCodeArray();
  // The codes of the SIMS .net reply into the table, each also written into the open
  // Attcodes.ini when `writeFile` (misimport/DocAttCodesMIS.cpp).
  void ParseAttendanceCodesXML(const std::string& xml, bool writeFile);
  // The codes of the Progresso helper's AttendanceCodes.xml, the helper run first when the
  // file is missing.
  void LoadAttendanceCodesXML();
  // The SIMS 7 Lesson Monitor settings into the log; sets the number of lesson periods.
  void GetLMSettingsSIMS7();
  // The SIMS server folder the user picks, or "-1".
  std::string BrowseForSIMSFolder();
  int ReadINIAttendanceCodesSkipping();
  void CloseAttCodesFile();
  int OpenCMISDatabase();
  // Pupil staging services (misimport/DocStaging.cpp).
  int SetStudentSelected(const std::string& recId, int selected);
  int DeselectAllStudents();
  int CountTemp2();
  int LogTemp2Count();
  int IsStudentInTemp2(const std::string& recId);
  void FillFilterList(const std::string& column);
  std::string GetParentRecIDList(const std::string& recId);
  int IsRelationSelected(const std::string& relationName, const std::string& kind);
  // The entered reason code as code + " - " + description, or "" (misimport/DocAttCodes.cpp).
  std::string ValidateReasonCode(const std::string& entered);
  // Command 32792: the attendance-code editor (through the prompter's "CAttCodesDlg").
  void OnAmendAttendanceCodes();
  // MIS reader entry points (misimport/DocMisEntryPoints.cpp).
  int GetTempStudentDataCMIS();
  int GetAbsentStudentsCMIS(int lates);
  void GetParentContactDataCMIS(const std::string& recId, const std::string& surname,
                                const std::string& forename, const std::string& yrReg,
                                const std::string& yr, const std::string& reg,
                                const std::string& session, const std::string& mark,
                                const std::string& parentRecId, int update,
                                const std::string& house, const std::string& language);
  int GetAbsentStudentsWS(int lates);
  // Mark write-back (misimport/DocWriteBack.cpp): the mark of one pupil for the day of
  // absence, or for each day up to, not including, the expected date (0: none), into SIMS
  // .net or CMIS. A mark that did not reach the MIS is told, naming the pupil.
  void WriteBackMark(const std::string& pupilId, const std::string& mark, std::int64_t day,
                     std::int64_t expected, const std::string& session,
                     const std::string& pupilName = std::string());
  // 1 when SIMS .net answers for the pupil, after at most three log-ins in a row; else 0.
  int TestSIMSConnection(long pupilId);
  // The same through the SIMS 7 bridge (misimport/DocWriteBackSIMS7.cpp), with the
  // session question, the service report of accepted writes and the confirmation; and a
  // lesson mark over a span of lessons.
  void WriteBackMarkSIMS7(const std::string& pupilId, const std::string& mark, std::int64_t day,
                          std::int64_t expected, const std::string& session,
                          const std::string& comment, int minsLate, const std::string& pupilName);
  void ReportLessonWriteback(const std::string& pupilId, const std::string& mark,
                             std::int64_t firstDay, std::int64_t lastDay, int firstLesson,
                             int lastLesson, const std::string& comment, int minsLate);
  // The pupil's SIMS 7 session marks ("AM: N PM: L") and lesson marks of a day.
  std::string GetAttMarkEnq(std::int64_t day, const std::string& pupilId);
  std::string GetLessonMarkEnq(std::int64_t day, const std::string& pupilId);
  int GetAttendanceReportPath(int lates);
  // The open NoParents.txt (CreateNoParentsFile) or nullptr; its writer closes it
  // (mis/DocReportImports.cpp).
  CPlainFile* GetNoParentsFile() { return m_pNoParentsFile.get(); }
  void CloseNoParentsFile();
  // Binds the start-up and first-run hooks of the MIS import to the document.
  void ConnectMisImportServices();
  // The longest a helper program may run before it is stopped.
  int m_nHelperWaitMs = 10 * 60 * 1000;
  int GetMISStudentCount();
  int GetRelationshipCodesSIMS7();
  void SetupLanguageData();
  // Pupils and contacts of SIMS, SIMS 7, Integris G2 and Progresso (misimport/).
  int AddTempData();
  void GetParentContactDataSIMS(const std::string& recId, const std::string& surname,
                                const std::string& forename, const std::string& yrReg,
                                const std::string& yr, const std::string& reg,
                                const std::string& session, const std::string& marks,
                                const std::string& parRecId, int existingRow,
                                const std::string& house, const std::string& language);
  // False when SIMS gave no reply, or one that is not a telephone list.
  bool ReadSIMSSQLPhoneNumbers(const std::optional<std::string>& reply);
  std::string BstrToString(const std::optional<std::string>& value) const {
    return value ? *value : std::string();
  }
  int GetTempStudentDataSIMS7(int pupilCount);
  std::string GetStudentHomeLanguageSIMS7(const std::string& personId);
  int GetTempStudentDataG2(int unused);
  long GetParentContactDataG2All();
  void AddStudentFromSEEMISParent(const std::string& recId, const std::string& surname,
                                  const std::string& forename, const std::string& yrReg,
                                  const std::string& yr, const std::string& reg,
                                  const std::string& session, const std::string& mark,
                                  const std::string& parentRecId, int update,
                                  const std::string& house, const std::string& language);
  void AddStudentFromSEEMISContacts(const std::string& recId, const std::string& surname,
                                    const std::string& forename, const std::string& yrReg,
                                    const std::string& yr, const std::string& reg,
                                    const std::string& session, const std::string& mark,
                                    const std::string& parentRecId, const std::string& parentRecId2,
                                    int update, const std::string& house,
                                    const std::string& language);
  int RunProgressoReader(const std::string& arguments);
  int GetParentContactDataProgresso();
  void ClearPupilLinks();
  void ParsePupilLinks(const std::string& text);
  void FindSEEMISParentContact(const std::string& contactId, int linkIndex);
  void AddSEEMISParentContact(int linkIndex);
  void UpdateCurrentDayMarks(const std::string& recId, const std::string& mark,
                             const std::string& session);
  std::string LogLessonMappingChange(const std::string& lesson);
  // The longest time the Progresso helper may run before it is stopped.
  int m_nProgressoWaitMs = 5 * 60 * 1000;
  // The exit code of Fennimor.exe's last run that finished (0 before any).
  int m_nProgressoExitCode = 0;
  void OnSetAllStudentsAvailable();

  // ---- Pupil and call dialogs (pupildialogs/) ----
  // Binds CountFilters, LogFilters and GetBlockList to the dialogs' window-less services.
  void ConnectPupilDialogServices();

  // ---- Reports (reports/) ----
  int GetLastUsedReport();
  void OnReportWizard();
  void OnGetLastDayUsedReport();
  // Command 32873 "Get Text Messages In" (reports/DocTextMessages.cpp).
  void OnGetTextMessagesIn();

  // ---- Document commands (core/DocCommands.cpp) ----
  void OnOnlineKnowledgebase();
  void OnHelpTopics();
  void OnSearchPhoneNumber();
  void OnViewLogFile();
  void OnRefreshScreen();
  void OnExportData();
  void OnConfigure();
  // The number-trace page of the school, or of the demonstration school when Demo is 3.
  std::string NumberTraceURL() const;

  // ---- Program files and updater hand-off (server/DocProgramFiles.cpp,
  // server/DocUpdaterHandOff.cpp) ---- The full path of name + extension in that one folder
  // (logged), or "" (logged).
  std::string FindFileOnPath(const std::string& folder, const std::string& name,
                             const std::string& extension);
  // Checks a file against the web host's digest list (the reason of a failure logged):
  // 1 verified, 0 not, -1 the list could not be had.
  int CheckPublishedDigest(const std::string& path);
  // The same for a fetched file: 1 verified; otherwise the file is deleted and 0.
  int VerifyDownloadedFile(const std::string& path);
  // One component fetch through the Update folder (server/ComponentFetch.h).
  int FetchComponent(const struct ComponentFetch& fetch);
  // Polls the download state every m_nDownloadPollMs while it is 0 or 1, for at most
  // maxPolls half-seconds, moving the progress bar; returns the state.
  int WaitForDownload(int maxPolls);
  int UpdateSIMSBridge(int mode);
  int UpdateG2LinkDLL(int mode);
  // 99 when the accepted update ran and the program must close, else 0.
  int CheckSIMSBridgeVersion();
  int CheckG2LinkVersion();
  void InstallSIMSBridgeDLL();
  int BackupSIMSBridgeDLL();
  // 0; -1 when no RegAsm was found; -2 when it failed or did not finish in time.
  int RegisterDotNetDLL(const std::string& name, bool doRegister);
  std::string GetDotNetInstallRoot();
  int LogDotNetVersions();
  void CheckScholarpackFiles();
  void CheckProgressoFiles();
  std::string GetUpdateFolder() const;
  // Updater hand-off.
  int RunPVUpdate4();
  void RunPVUpdate3();
  int CheckMFCRuntime();
  int DownloadPVUpdate4();
  int CheckProgramFiles(const std::string& name, const std::string& localExtension,
                        const std::string& hostExtension, int check, const std::string& server,
                        const std::string& folder);
  // The idle pass's finishing of a background download; returns the state afterwards.
  int FinishBackgroundDownload();
  // What the destructor does before "Program closing down": PVUpdate5 for a downloaded
  // main program, then the PVUpdate3 hand-off when it was not made.
  void StartUpdatersAtShutDown();
  // SIMS 7 launcher and SIMS files (server/Sims7Launcher.cpp): 1 the start-up goes on.
  int CheckForUpdates();
  std::string GetSIMSDotNetDirectory();
  void EditSIMSHelperConfig(const std::string& folder);
  void FindSIMSConnectINI(const std::string& programFilesName);
  void CopyConnectINI();

  std::string m_strSIMSBridgeVersion;
  std::string m_strG2LinkVersion;
  std::string m_strSIMSDotNetFolder;
  // Host (may carry ":port") and path of the published digest list, fetched over HTTPS.
  // The digest list is fetched from the setting DigestHost (core/DocSettings.h).
  std::string m_strDigestListPath = "/digests.txt";
  // Waits: download polls, the bridge backup's pause, and the longest time RegAsm and
  // the waited-for PVUpdate4 may run before they count as failed.
  int m_nDownloadPollMs = 500;
  int m_nBridgeBackupWaitMs = 3000;
  int m_nRegAsmWaitMs = 5 * 60 * 1000;
  int m_nUpdaterWaitMs = 30 * 60 * 1000;
  // The class library's run-time is searched for in the side-by-side store only where the
  // program uses a shared one; here it is linked into the program.
#ifdef _WIN32
  bool m_bSearchRuntimeStore = true;
#else
  bool m_bSearchRuntimeStore = false;
#endif
  // The background download that CheckProgramFiles started and the idle pass finishes;
  // the fetches that wait for their downloads leave it alone.
  bool m_bBackgroundDownload = false;
  std::string m_strBackgroundName, m_strBackgroundLocalExtension, m_strBackgroundHostExtension,
      m_strBackgroundFolder;
  // The running program's file name; read from the system when empty.
  std::string m_strProgramFileName;
  // Set by the MIS subsystem to CSIMS::RunCorvasin; unset, the launcher skips the step.
  std::function<int(const std::string& simsNetFolder)> m_fnRunCorvasin;

  // ---- Start-up and log-in (core/DocStartup.cpp, core/DocLogin.cpp) ----
  // The two start operations: 1 when the program is to run, 0 when it is to end.
  // OnOpenDocument takes the pseudo file name of a command-line start; the password and
  // school code come from the command line handed over by SetCommandLine.
  int OnNewDocument();
  int OnOpenDocument(const std::string& pathName);
  void SetCommandLine(const CMyCommandLineInfo& info) { m_CommandLine = info; }
  CStartupHooks& StartupHooks() { return m_StartupHooks; }
  // Binds the hooks whose services the document has to its own methods; the program
  // calls it before the start operation, tests set the hooks they need instead.
  void ConnectStartupServices();
  // The steps of the last start, by name, in the order they ran.
  const std::vector<std::string>& StartupSteps() const { return m_StartupSteps; }
  // 1 go on, 0 end: the first installation when SchID is 0, else the log-in dialog.
  int InstallOrLogin();
  int FirstInstallation();
  int RunLoginDialog();
  // The command-line log-in: the values are checked as the log-in dialog checks typed
  // ones, the school code standing for the School ID field. 1 accepted.
  int CommandLineLogin(const std::string& userName, const std::string& password,
                       const std::string& schoolCode);
  // One attempt as the log-in dialog's OK makes it: 1 accepted, 0 refused; *verdict gets
  // what the service's reply said (locked, unreadable), when one came.
  int LoginAttempt(const std::string& typedSchoolId, const std::string& userName,
                   const std::string& password, LoginVerdict* verdict = nullptr);
  int CheckUserPassword(const std::string& userName, const std::string& schoolIdText,
                        const std::string& password, LoginVerdict* verdict = nullptr);
  int CheckAdminUserPassword(const std::string& schoolIdText, const std::string& password,
                             LoginVerdict* verdict = nullptr);
  // The password change the service demands: 1 changed, 0 cancelled.
  int RunForcedPasswordChange();
  // Import of the previous version's blocked and added numbers (command 32818).
  void OnImportBlockedNumbers();
  CStartupHooks m_StartupHooks;
  std::vector<std::string> m_StartupSteps;
  CMyCommandLineInfo m_CommandLine;
  // The version text ("4.104000" during the start-up, then "4.104").
  std::string m_strVersion;
  // The session hash of the log-in; help and report pages send it as HID.
  std::string m_strSessionHash;
  int m_nPupilCount = 0;
  // Proxy values changed before the log-in wait here until a log-in is accepted.
  int m_bSettingsPendingLogin = 0;
  // The data source of the previous version's database.
  std::string m_strPreviousDataSource = "SIMS";

  // ---- State ----
  // Database
  CCurrentDayTable m_CurrentDayTable;
  CPreviousDayTable m_PreviousDayTable;
  CReportWizardTable m_ReportWizardTable;
  CDateTable m_DateTable;
  CCMISDatabase m_CMISDatabase;
  std::unique_ptr<OdbcSession> m_pADOConnection;
  CDayServices m_DayServices;  // set by the subsystems that provide them
  // Paths
  std::string m_strProgramFolder;
  std::vector<std::string> m_FilterLists[4];

  // User interface state
  int m_nDisplayMode = kModeCurrentDay;
  // The document's busy flag: Get Absent, Get Late and Send/Receive each take it and do
  // nothing while another holds it.
  int m_bBusy = 0;
  // A long operation holds the document: the commands that change rows wait for it.
  bool IsBusy() const { return m_bBusy != 0; }
  int m_nSendReceiveState[3] = {0, 0, 0};
  int m_nResultCounter = 0;
  int m_nListedPupils = 0;
  int m_nReadyToCall = 0;
  // What the last search added ("30 late pupils added."), said once with the day's counts.
  std::string m_strSearchNote;
  int m_bNewDayRequested = 0;
  std::string m_strUserName;
  int m_bPrintContactAttempts = 0;
  // The document's title: each printed report's heading sets it to the report's title,
  // and the main window's caption follows it.
  std::string m_strTitle;
  std::function<void(const std::string&)> m_fnTitleChanged;
  void SetTitle(const std::string& title) {
    m_strTitle = title;
    if (m_fnTitleChanged) m_fnTitleChanged(title);
  }
  const std::string& GetTitle() const { return m_strTitle; }
  int m_bSettingsWritten = 0;
  int m_nSettingsWriteErrors = 0;
  // The settings file and error last said to the office ("file\nerrno"), said once a run.
  std::string m_strSettingsWriteSaid;

  // Server
  int m_bLogInternetStatus = 0;
  std::atomic<int> m_nDownloadState{0};
  std::string m_strAnnouncedVersion;
  int m_bUpdate3HandOffMade = 0;
  // Hosts that no setting names yet: the service host of the second transport, the web
  // host of downloads, the audio host of recordings and the Tavrel service's XML host.
  // Each may carry ":port".
  // The service, web, audio and Tavrel hosts are settings (core/DocSettings.h).
  struct ServerStateDeleter {
    void operator()(CServerState* state) const;
  };
  std::unique_ptr<CServerState, ServerStateDeleter> m_pServer;

  // MIS
  long m_nSIMSLoginHandle = 0;
  int m_nSIMSState[2] = {0, 0};
  // The SIMS reconnection counter shared by the SIMS .net operations.
  int m_nSIMSReconnect = 0;
  // The document's own SIMS reader (mis/DocSIMSReader.cpp), made on first use.
  CSIMS& GetSIMS();
  struct SIMSDeleter {
    void operator()(CSIMS* sims) const;
  };
  std::unique_ptr<CSIMS, SIMSDeleter> m_pSIMS;
  std::string m_strCMISAMStart, m_strCMISAMEnd, m_strCMISPMStart, m_strCMISPMEnd;
  // The roll-call codes of the CMIS morning and afternoon registers, upper case.
  std::string m_strCMISAMRollCall, m_strCMISPMRollCall;
  // The year and registration-group lists of the report wizard (FillFilterList).
  std::vector<std::string> m_YearList, m_RegList;

  // Records
  TwoStringRecord m_LastXMLDateTime;
  PupilContactRecord m_PupilContact;
  ParentContactRecord m_ParentContact;
  ThreeStringRecord m_ContactGroups[kContactGroupCapacity];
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
  // The period last chosen in the report wizard: a report without rows prints it.
  std::int64_t m_tReportFrom = 0, m_tReportTo = 0;

  // The stored day as "%Y-%m-%d" ("" when none); false when the table cannot be read.
  bool ReadStoredDay(std::string* day);

 private:
  // Records the lock as read (m_UploadLockWatch, m_bLastDbBusyOwn); 1 when it is held.
  int NoteDbBusy(UploadLockState state);
  // Starts the heartbeat of this process's hold `hold`.
  void StartBeat(const UploadLockState& hold);

  pv::IPrompter* m_pPrompter = nullptr;
  pv::IOpener* m_pOpener = nullptr;
  std::unique_ptr<pv::IOpener> m_pOpenerReport;
  pv::IProcessRunner* m_pProcessRunner = nullptr;
  pv::IMachineFacts* m_pMachineFacts = nullptr;
  std::vector<IDocView*> m_Views;
  std::unique_ptr<CDayLog> m_pLog;
  // Lines of the day log lost to a full disk are told on screen once, from the thread
  // that made the document, until the log takes lines again.
  bool m_bLogLossTold = false;
  // The numbered problem's box, its log line written; 1 when the office chose help.
  int ShowProblemBox(int number, const std::string& detail, const std::string& title);
  // Boxes kept back while the database was held, in the order raised: a message box, or
  // (`problem` not 0) a numbered problem with its detail and title.
  struct DeferredMessage {
    std::string text, caption;
    unsigned style = 0;
    int problem = 0;
  };
  std::vector<DeferredMessage> m_DeferredMessages;
  std::thread::id m_LogScreenThread = std::this_thread::get_id();
  // Beats the upload lock while this workstation holds it.
  std::unique_ptr<CUploadLockBeat> m_pUploadLockBeat;
  // Looks at the database that must not wait for a file held elsewhere (GetNoWaitSession).
  std::unique_ptr<OdbcSession> m_pNoWaitSession;
  std::unique_ptr<CPlainFile> m_pAttCodesFile;
  std::unique_ptr<CPlainFile> m_pNoParentsFile;
  std::unique_ptr<CPlainFile> m_pDetailRewriteFile;
};

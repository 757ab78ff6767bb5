// The start-up of the program: settings, day log, component checks, diagnostics, the MIS
// preparation, the log-in, the local database, the first run of the day, the service's
// version and update check, the emergency contact and the validation of the call list,
// in this order. A step that ends the start-up makes the start operation return 0.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/OdbcInstaller.h"
#include "config/EmergencyDlg.h"
#include "config/SchoolDetails.h"
#include "config/SettingsPage.h"
#include "config/SetupHelpDialogs.h"
#include "core/CommandWriteLock.h"
#include "core/ParvistoPDoc.h"
#include "core/UploadLockNote.h"
#include "core/MainFrameModel.h"
#include "core/VersionNumber.h"
#include "platform/MachineFacts.h"
#include "platform/OdbcQuery.h"
#include "platform/ProfileStore.h"
#include "platform/ProgramFiles.h"
#include "platform/Prompter.h"
#include "platform/StopPoint.h"

namespace {

const char kProgramVersion[] = "4.104";

class StartupRun {
 public:
  StartupRun(CParvistoPDoc& doc, bool fromCommandLine, std::string pathName)
      : doc_(doc),
        hooks_(doc.m_StartupHooks),
        fromCommandLine_(fromCommandLine),
        pathName_(std::move(pathName)) {}

  int Run();

 private:
  void Step(const char* name) { doc_.m_StartupSteps.push_back(name); }
  // True when the hook is set; otherwise writes that the service is missing.
  template <typename F>
  bool Have(const F& hook, const char* name) {
    if (hook) return true;
    doc_.WriteLog(std::string(name) + " not available");
    return false;
  }

  bool ReadSettings();
  bool CheckComponents();
  void LogVersionAndLocale();
  void LogDiagnostics();
  bool PrepareMIS();
  bool PrepareSIMS();
  void CheckSound();
  bool LogIn();
  bool OpenDatabase();
  void AskForConnectionSettings();
  void CheckTables();
  void OpenOtherTables();
  bool RunFirstDay();
  void CheckPreviousDay();
  bool CheckForProgramUpdate();
  void CheckEmergencyContact();
  void Finish();

  CParvistoPDoc& doc_;
  CStartupHooks& hooks_;
  bool fromCommandLine_;
  std::string pathName_;
};

int StartupRun::Run() {
  doc_.m_StartupSteps.clear();
  doc_.SetProgramFolder(doc_.GetAppPath());
  Step("ShowWait");
  doc_.ShowWait("Setting up system");
  if (!ReadSettings()) return 0;
  if (!CheckComponents()) return 0;
  LogVersionAndLocale();
  LogDiagnostics();
  Step("DeleteOldFiles");
  doc_.DeleteOldFiles();
  if (!PrepareMIS()) return 0;
  Step("CloseWait");
  doc_.CloseWait();
  CheckSound();
  if (!LogIn()) return 0;
  if (!OpenDatabase()) return 0;
  CheckTables();
  OpenOtherTables();
  if (!RunFirstDay()) return 0;
  CheckPreviousDay();
  doc_.m_nDisplayMode = kModeCurrentDay;
  if (doc_.InterfaceType == 1) {
    Step("AdvisePVOfWriteBackSetting");
    if (Have(hooks_.AdvisePVOfWriteBackSetting, "AdvisePVOfWriteBackSetting"))
      hooks_.AdvisePVOfWriteBackSetting();
  }
  Step("GetVersionXML");
  if (Have(hooks_.GetVersionXML, "GetVersionXML")) hooks_.GetVersionXML("3");
  doc_.m_strVersion = kProgramVersion;
  if (!CheckForProgramUpdate()) return 0;
  if (doc_.ShowSideBar == 0 && doc_.GetMainFrame()) {
    Step("ToggleSideBar");
    doc_.GetMainFrame()->ToggleSideBar();
  }
  CheckEmergencyContact();
  Finish();
  return 1;
}

bool StartupRun::ReadSettings() {
  Step("LoadSettings");
  if (doc_.LoadSettings(1) > 0) return false;
  if (doc_.Enc == 0) {
    // From now on password values are stored scrambled.
    Step("SaveSettings");
    doc_.Enc = 1;
    doc_.SaveSettings(1);
  }
  Step("OpenLog");
  doc_.OpenLog();
  Step("LogAppDataFolder");
  doc_.LogAppDataFolder();
  return true;
}

bool StartupRun::CheckComponents() {
  if (doc_.m_nMISKind == 0) {
    Step("InstallSIMSBridgeDLL");
    if (Have(hooks_.InstallSIMSBridgeDLL, "InstallSIMSBridgeDLL")) hooks_.InstallSIMSBridgeDLL();
  }
  Step("CheckMFCRuntime");
  if (Have(hooks_.CheckMFCRuntime, "CheckMFCRuntime") && hooks_.CheckMFCRuntime() != 0)
    return false;
  Step("WriteCentralSettings");
  doc_.WriteCentralSettings();
  if (doc_.m_nMISKind == 0) {
    Step("CheckForUpdates");
    if (Have(hooks_.CheckForUpdates, "CheckForUpdates") && hooks_.CheckForUpdates() == 0)
      return false;
  }
  return true;
}

void StartupRun::LogVersionAndLocale() {
  Step("LogVersion");
  // The version goes through a single-precision number, so the line reads 4.104000.
  char text[32];
  std::snprintf(text, sizeof text, "%f",
                static_cast<double>(std::strtof(kProgramVersion, nullptr)));
  doc_.m_strVersion = text;
  doc_.WriteLog(std::string(fromCommandLine_ ? "*** PV Launch from SIDEBAR Version : "
                                             : "*** PV Version : ") +
                doc_.m_strVersion + " ***");

  Step("LogLocale");
  switch (doc_.MachineFacts().LocaleId()) {
    case 0x0809: doc_.WriteLog("English (United Kingdom) locale set"); break;
    case 0x0409: doc_.WriteLog("English (United States) locale set"); break;
    case 0x0C09: doc_.WriteLog("English (Australian) locale set"); break;
    case 0x1809: doc_.WriteLog("English (Ireland) locale set"); break;
    default: doc_.WriteLog("Unknown locale"); break;
  }
}

void StartupRun::LogDiagnostics() {
  Step("LogDiagnostics");
  pv::IMachineFacts& facts = doc_.MachineFacts();
  const std::string os = facts.OsText();
  doc_.WriteLog("OS Version: " + os);
  const std::string player = facts.MediaPlayerVersion();
  doc_.WriteLog("WMP version : " + player);

  if (Have(hooks_.LogDotNetVersions, "LogDotNetVersions") && hooks_.LogDotNetVersions() < 0 &&
      doc_.InterfaceType == 12)
    doc_.ShowErrorMessage(461, "", "");

  if (os.find("XP") == std::string::npos) {
    std::string major = player.substr(0, 2);
    std::string digits;
    for (char ch : major)
      if (ch != ',') digits += ch;
    if (std::atoi(digits.c_str()) < 9) doc_.ShowErrorMessage(327, "", "");
  }

  if (Have(hooks_.LogODBCPaths, "LogODBCPaths")) hooks_.LogODBCPaths();
  doc_.WriteLog(doc_.IsUserAdmin() ? "User logged on with Administrator access rights"
                                   : "User logged on WITHOUT Administrator access rights");
}

bool StartupRun::PrepareMIS() {
  Step("PrepareMIS");
  switch (doc_.m_nMISKind) {
    case 0: return PrepareSIMS();
    case 1: doc_.WriteLog("PV - CMIS application startup"); return true;
    case 2:
      doc_.WriteLog("PV - Integris G2 application startup");
      if (Have(hooks_.CheckG2LinkVersion, "CheckG2LinkVersion") &&
          hooks_.CheckG2LinkVersion() == 99) {
        doc_.WriteLog("App closing down due to dll update");
        return false;
      }
      return true;
    case 3: doc_.WriteLog("PV - SEEMIS startup"); return true;
    case 4: doc_.WriteLog("PV - Vadide Zuzuze startup"); return true;
    case 5:
    case 6:
      doc_.WriteLog(doc_.m_nMISKind == 5 ? "PV - Progresso startup"
                                         : "PV - Progresso REST Api startup");
      if (Have(hooks_.CheckProgressoFiles, "CheckProgressoFiles")) hooks_.CheckProgressoFiles();
      return true;
    case 7:
      doc_.WriteLog("PV - Scholarpack startup");
      if (Have(hooks_.CheckScholarpackFiles, "CheckScholarpackFiles"))
        hooks_.CheckScholarpackFiles();
      return true;
    case 8:
      doc_.WriteLog("PV - TeacherCenter startup");
      if (Have(hooks_.CheckTeacherCentreFiles, "CheckTeacherCentreFiles"))
        hooks_.CheckTeacherCentreFiles();
      return true;
    case 9:
      doc_.WriteLog("PV - Integis DataShare startup");
      if (Have(hooks_.CheckDataShareFiles, "CheckDataShareFiles")) hooks_.CheckDataShareFiles();
      return true;
    default:
      doc_.WriteLog("Interface type not set : " + std::to_string(doc_.InterfaceType));
      return true;
  }
}

bool StartupRun::PrepareSIMS() {
  if (doc_.SIMSDOTNETDLL == 0) {
    doc_.WriteLog("PV - Capita SIMS application startup");
    if (doc_.SIMSAttendance7 == 0) {
      doc_.WriteLog("School using non SIMS7 interface");
    } else if (doc_.ShowErrorMessage(124, "", "")) {
      doc_.WriteLog("Calling upgrade to SIMS7 code");
      // Without the installer nothing was upgraded, so the program does not close.
      if (Have(hooks_.UpdateSIMSBridge, "UpdateSIMSBridge")) {
        hooks_.UpdateSIMSBridge(124);
        doc_.MessageBox(
            "Upgrade complete\n\nProgram will now closedown - please restart for upgrade to take "
            "effect",
            "Parvisto", MB_OK);
        doc_.WriteLog("Upgrade complete - app closing");
        return false;
      }
    } else {
      doc_.WriteLog("User declined SIMS7 upgrade");
      doc_.MessageBox(
          "Warning: You have chosen not to upgrade Parvisto to work with SIMS Attendance 7\n\nThis "
          "may cause problems using Parvisto",
          "Parvisto", MB_OK);
    }
  } else {
    doc_.WriteLog("PV - Capita SIMS 7 application startup");
    if (Have(hooks_.CheckSIMSBridgeVersion, "CheckSIMSBridgeVersion") &&
        hooks_.CheckSIMSBridgeVersion() == 99) {
      doc_.WriteLog("App closing down due to dll update");
      return false;
    }
  }
  if (Have(hooks_.FindSIMSConnectINI, "FindSIMSConnectINI"))
    hooks_.FindSIMSConnectINI("Program Files");
  return true;
}

void StartupRun::CheckSound() {
  Step("CheckSound");
  if (doc_.MachineFacts().HasSoundDevice()) return;
  if (doc_.DontWarnNoSound) {
    doc_.WriteLog("No soundcard detected - user has opted out of warning");
    return;
  }
  CNoSoundDialog dialog(nullptr);
  dialog.DoModal(&doc_);
  doc_.WriteLog("No soundcard detected - warning given");
}

bool StartupRun::LogIn() {
  if (fromCommandLine_) {
    Step("CommandLineLogin");
    const CMyCommandLineInfo& info = doc_.m_CommandLine;
    if (!doc_.CommandLineLogin(UserNameFromPseudoFileName(pathName_), info.m_strPassword,
                               info.m_strSchoolCode))
      return false;
  } else {
    Step("InstallOrLogin");
    if (doc_.InstallOrLogin() == 0) return false;
  }
  doc_.ShowWait("Setting up system");
  pv::WriteProfileInt("Settings", "InterfaceType", doc_.InterfaceType);
  return true;
}

bool StartupRun::OpenDatabase() {
  // A file held longer than the data source waits would fail the open as a wrong setting.
  if (!WaitForDatabaseAtStart(doc_, "Setting up system")) return false;
  Step("OpenCurrentDay");
  const int opened = doc_.OpenCurrentDay(doc_.DSNNAME);
  if (opened == 1) return true;
  if (opened == -3) {
    doc_.WriteLog("Failed to open PV_DATA_P.mdb - check dsn");
    doc_.ShowErrorMessage(195, "", "");
    return false;
  }
  doc_.WriteLog("Failed to open PV_DATA_P.mdb");
  Step("UpdateDatabaseSchema");
  doc_.UpdateDatabaseSchema();
  Step("OpenCurrentDay");
  const int reopened = doc_.OpenCurrentDay(doc_.DSNNAME);
  if (reopened >= 1) return true;
  if (reopened == 0) {
    // The data source still cannot be reached, so no upgrade can help: the connection
    // settings (the MIS choice sets the data sources up again) are the way out.
    AskForConnectionSettings();
    return false;
  }
  doc_.MessageBox(
      "Database updates have failed - please ensure\nAll other users of Parvisto are logged out, "
      "and "
      "restart program\n\nIf the problem persists please run this program while logged on as an "
      "administrator\nor view Knowledgebase entry KB195",
      "Parvisto", MB_OK);
  doc_.WriteLog("Advised user to log all users off to run Db updates");
  return false;
}

void StartupRun::AskForConnectionSettings() {
  doc_.WriteLog("Could not open local PV database");
  Step("CSettingsPage");
  CSettingsPage page;
  if (page.DoModal(&doc_, 1) == IDOK) {
    doc_.MessageBox("Settings changed - please restart application", "Parvisto", MB_OK);
    doc_.WriteLog("Settings amended - restart to try again");
  } else {
    doc_.MessageBox("Settings not changed - Unable to connect to local PV database", "Parvisto",
                    MB_OK);
  }
}

void StartupRun::CheckTables() {
  Step("CheckTables");
  doc_.CheckTemp2Table();
  doc_.CheckDBBusyTable();
  // The first look at the upload lock: a start that takes longer than the quiet period
  // (a new day's pupil import) can judge at its end whether another workstation's lock
  // has stood still since.
  doc_.m_nLastDbBusy = doc_.IsDbBusy();
  doc_.CheckPreviousDayTable();
  doc_.CheckCMISRelationsTable();
  doc_.CheckAddressTable();
  if (doc_.Filtersetup == 2) {
    Step("CountFilters");
    if (Have(hooks_.CountFilters, "CountFilters")) {
      doc_.Filtersetup = hooks_.CountFilters() <= 0 ? 1 : 0;
      doc_.WriteCentralSettings();
    }
  }
  if (doc_.InterfaceType == 8 || doc_.InterfaceType == 10) {
    Step("CheckSEEMISParentTable");
    doc_.CheckSEEMISParentTable();
  }
}

void StartupRun::OpenOtherTables() {
  Step("OpenOtherTables");
  if (doc_.OpenPreviousDay(doc_.DSNNAME) < 1) doc_.WriteLog("Could not OpenPreviousDay");
  if (doc_.OpenReportWizard(doc_.DSNNAME) < 1) doc_.WriteLog("Could not OpenReportWizard");
  if (doc_.OpenDateTable(doc_.DSNNAME) < 1) doc_.WriteLog("Could not OpenDateTable");
  Step("LoadLanguages");
  if (doc_.LoadLanguages() == -1 && doc_.LoadLanguages() == -1)
    doc_.WriteLog("Failed to open language table - please try logging on as an administrator");
  Step("OpenADOConnection");
  doc_.OpenADOConnection(doc_.DSNNAME);
  doc_.m_nPupilCount = 0;
}

bool StartupRun::RunFirstDay() {
  Step("CreateAttCodeArray");
  int built = 0;
  if (Have(hooks_.CreateAttCodeArray, "CreateAttCodeArray")) built = hooks_.CreateAttCodeArray();
  if (built != 0) {
    doc_.LogSettings();
    // 2: the user changed the connection settings and was already asked to restart.
    if (built != 2)
      doc_.MessageBox("An error has occured when trying to connect to your schools database:\n",
                      "Parvisto", MB_OK);
    doc_.WriteLog("Error attempting to create reason code array");
  } else {
    Step("FirstTimeRunToday");
    pv::StopPoint("before-first-run");
    const int firstRun = doc_.FirstTimeRunToday();
    if (firstRun != 1) {
      // A clock showing another day than the school's changed nothing: the stored day stays.
      if (firstRun != CParvistoPDoc::kDayClockWrong)
        doc_.ForgetDayUnlessCallsSent("FirstTimeRunToday failed");
      return false;
    }
    Step("FillFilterList");
    if (Have(hooks_.FillFilterList, "FillFilterList")) {
      hooks_.FillFilterList("Yr");
      hooks_.FillFilterList(doc_.Filtersetup != 0 ? "Reg" : "Yr_Reg");
    }
    if (doc_.InterfaceType == 2) {
      Step("GetCMISSessionTimes");
      if (Have(hooks_.GetCMISSessionTimes, "GetCMISSessionTimes")) hooks_.GetCMISSessionTimes();
    }
  }
  Step("CountTemp2");
  if (Have(hooks_.CountTemp2, "CountTemp2")) doc_.m_nPupilCount = hooks_.CountTemp2();
  return true;
}

void StartupRun::CheckPreviousDay() {
  Step("CountPreviousDay");
  long count = -1;
  if (OdbcSession* session = doc_.GetLocalSession()) {
    OdbcQuery query;
    // The school id is the setting's number, never typed text.
    if (SUCCEEDED(query.Open(*session, "SELECT COUNT (*) FROM [PreviousDay] WHERE [SchoolID] = " +
                                           std::to_string(doc_.SchID))) &&
        query.MoveFirst() == S_OK)
      count = query.GetInt(0);
  }
  if (count > 0) return;
  Step("GetLastUsedReport");
  if (Have(doc_.m_DayServices.GetLastUsedReport, "GetLastUsedReport"))
    doc_.m_DayServices.GetLastUsedReport();
}

bool StartupRun::CheckForProgramUpdate() {
  Step("AutoUpdate");
  if (doc_.AutoUpdate == 2) {
    doc_.WriteLog("Automatic updates are on setting 2");
    return true;
  }
  if (doc_.AutoUpdate != 1) {
    doc_.WriteLog("Automatic updates are DISABLED");
    return true;
  }
  if (doc_.FindFileOnPath(doc_.GetAppPath(), pv::ProgramFileName("PVUpdate5.exe"), "").empty()) {
    doc_.WriteLog("Attempting to download PVUpdate5.exe");
    if (Have(hooks_.CheckProgramFiles, "CheckProgramFiles"))
      hooks_.CheckProgramFiles("PVUpdate5", "exe", "exe", 1);
    return true;
  }
  doc_.m_nDownloadState = 0;
  doc_.WriteLog("PVUpdate5 present");
  if (doc_.SIMSAttendance7 == 1) return true;
  // Compared by their numbers: 10.0 is newer than 4.104, and 4.2 is older.
  if (CompareVersions(doc_.m_strAnnouncedVersion, kProgramVersion) <= 0) return true;
  const int answer = doc_.MessageBox(
      "Please Note : There is an updated version of Parvisto now available\n\nPlease click Yes to "
      "update to the "
      "latest version",
      "Parvisto", MB_YESNO | MB_ICONWARNING);
  if (answer == IDYES) {
    // Without the hand-off the program would close without anything to update it.
    if (!Have(hooks_.RunPVUpdate3, "RunPVUpdate3")) return true;
    doc_.DeleteInternetSession();
    hooks_.RunPVUpdate3();
    return false;
  }
  if (Have(hooks_.CheckProgramFiles, "CheckProgramFiles"))
    hooks_.CheckProgramFiles("ParvistoP", "exe", "doc", 0);
  return true;
}

void StartupRun::CheckEmergencyContact() {
  if (doc_.InterfaceType == 6 || doc_.Demo != 0 || doc_.Country != 1) return;
  Step("CheckForEmergencyContact");
  if (!Have(hooks_.CheckForEmergencyContact, "CheckForEmergencyContact")) return;
  const int state = hooks_.CheckForEmergencyContact();
  if (state != 0 && state != 2) return;
  CEmergencyDlg dialog(nullptr);
  if (dialog.DoModal(&doc_, state) != IDOK) return;
  if (Have(hooks_.SetEmergencyContact, "SetEmergencyContact"))
    hooks_.SetEmergencyContact(dialog.m_strMobile, dialog.m_strEmail);
}

void StartupRun::Finish() {
  Step("DeleteInternetSession");
  doc_.DeleteInternetSession();
  if (doc_.IsWaitOpen()) doc_.CloseWait();
  Step("ValidateData");
  const bool validate = Have(hooks_.ValidateData, "ValidateData");
  const int busyWhileValidating = doc_.IsDbBusy();
  if (validate) hooks_.ValidateData();
  Step("SetDbBusy");
  doc_.SetDbBusy(0);
  // A workstation that crashed while uploading leaves its lock; it is cleared here when
  // its heartbeat has stood still, as this workstation has seen it, since the first look,
  // or when it is this workstation's and its process on this computer has ended. Either
  // way the calls it had marked are held: its last request may still be in flight. A
  // lock that another copy of the program with this number holds stays, and is said.
  doc_.IsDbBusy();
  doc_.ClearStaleDbBusy();
  const std::string same = SameNumberHolderWords(doc_);
  if (!same.empty()) {
    doc_.WriteLog("Upload lock: " + same);
    doc_.MessageBox(same, "Parvisto", MB_OK | MB_ICONINFORMATION);
  }
  // The lock as it is now: a value read while start-up ran (a crashed upload's lock,
  // cleared just above) would have the commands that wait for uploads refuse until the
  // next idle pass.
  doc_.m_nLastDbBusy = doc_.IsDbBusy();
  // The pass above ran under a lock that is gone now (a crashed upload's): the pupils
  // without contacts got "Obtaining parent details", which no upload reports. They get
  // their own status again at once.
  if (validate && busyWhileValidating == 1 && doc_.m_nLastDbBusy == 0) {
    doc_.WriteLog("Upload lock cleared at start-up - validating the call list again");
    hooks_.ValidateData();
  }
}

}  // namespace

bool CParvistoPDoc::ForgetDayUnlessCallsSent(const std::string& what) {
  const int sent = m_DayServices.CountSentCalls ? m_DayServices.CountSentCalls() : CountSentCalls();
  if (sent != 0) {
    WriteLog(what + " - NOT deleting Date as calls sent today");
    return false;
  }
  WriteLog(what + " - deleting Date");
  DeleteDateTable();
  return true;
}

int CParvistoPDoc::OnNewDocument() { return StartupRun(*this, false, std::string()).Run(); }

int CParvistoPDoc::OnOpenDocument(const std::string& pathName) {
  return StartupRun(*this, true, pathName).Run();
}

void CParvistoPDoc::LogODBCPaths() {
  // The database file of a data source: "DBQ" as the Access driver names it, "Database"
  // as the driver of this platform does.
  auto file = [](const std::string& dsn) {
    const std::string dbq = OdbcInstaller::ReadDataSourceValue(dsn, "DBQ");
    return dbq.empty() ? OdbcInstaller::ReadDataSourcePath(dsn) : dbq;
  };
  WriteLog("Path to PV_DATA_P.mdb : " + file("PV_DATA_P"));
  if (InterfaceType == 2) {
    if (AttendType == 1)
      WriteLog("CMIS Servername : " + OdbcInstaller::ReadDataSourceValue("PV_CMIS", "Server"));
    else
      WriteLog("CMIS database path : " + file("PV_CMIS"));
  }
  if (InterfaceType == 3)
    WriteLog("Path to Phoenix Gold : " +
             OdbcInstaller::ReadDataSourceValue("PV_GOLD", "DataFilePath"));
}

void CParvistoPDoc::ConnectStartupServices() {
  CStartupHooks& h = m_StartupHooks;
  h.InstallSIMSBridgeDLL = [this] { InstallSIMSBridgeDLL(); };
  h.CheckMFCRuntime = [this] { return CheckMFCRuntime(); };
  h.CheckForUpdates = [this] { return CheckForUpdates(); };
  h.LogDotNetVersions = [this] { return LogDotNetVersions(); };
  h.LogODBCPaths = [this] { LogODBCPaths(); };
  h.CheckG2LinkVersion = [this] { return CheckG2LinkVersion(); };
  h.CheckSIMSBridgeVersion = [this] { return CheckSIMSBridgeVersion(); };
  h.UpdateSIMSBridge = [this](int question) { return UpdateSIMSBridge(question); };
  h.FindSIMSConnectINI = [this](const std::string& folder) { FindSIMSConnectINI(folder); };
  h.CheckProgressoFiles = [this] { CheckProgressoFiles(); };
  h.CheckScholarpackFiles = [this] { CheckScholarpackFiles(); };
  h.CheckProgramFiles = [this](const std::string& name, const std::string& localExtension,
                               const std::string& hostExtension, int check) {
    return CheckProgramFiles(name, localExtension, hostExtension, check, m_strWebHost,
                             std::string());
  };
  h.RunPVUpdate3 = [this] { RunPVUpdate3(); };
  h.AdvisePVOfWriteBackSetting = [this] { AdvisePVOfWriteBackSetting(); };
  h.CheckForEmergencyContact = [this] { return CheckForEmergencyContact(); };
  h.SetEmergencyContact = [this](const std::string& mobile, const std::string& email) {
    return SetEmergencyContact(mobile, email);
  };
  h.ValidateData = [this] { ValidateData(); };
  h.GetVersionXML = [this](const std::string& kind) { return GetVersionXML(kind); };
  h.AdvInstallOK = [this] { AdvInstallOK(); };

  CDayServices& d = m_DayServices;
  d.UpdateWait = [this](const std::string& first, const std::string& second) {
    UpdateWait(first, false, false, second);
  };
  d.ReadLDetailRewriteINI = [this] { return ReadLDetailRewriteINI(); };
  d.CountSentCalls = [this] { return CountSentCalls(); };
  d.GetLastUsedReport = [this] { return GetLastUsedReport(); };
  d.GetSchoolDetails = [this](int* timezone) {
    CSchoolDlg school(nullptr);
    if (school.GetSchoolDetails(this) != 1) return false;
    *timezone = school.m_nTimezone;
    return true;
  };
  ConnectMisImportServices();
  ConnectPupilDialogServices();
  d.GetMotherTongue = [this] { return GetMotherTongue(); };
  d.GetLanguageInfo = [this] { return GetLanguageInfo(); };
}

// The settings of the document: one member per key of the settings files, named by its
// key, with the key's default. CParvistoPDoc derives from this record so that dialogs and
// readers reach every setting as a member of the document.
#pragma once

#include <string>

// The built-in offset of the password scramble; the key EncOffset can replace it, but
// every program that reads the same files must use the same value.
constexpr int kDefaultScrambleOffset = 23;
// The program's identifier at the SIMS .net log-in, unless the key SIMSAppID names another.
constexpr const char* kDefaultSimsApplicationId = "{3A7C9E21-5B4D-4F60-8E2A-71C3D9B0E54F}";

struct CDocSettings {
  // clang-format off

  // Central file
  int CallMode = 1;
  int Country = 1;
  int IgnoreDayNos = 0;
  int IgnoreHomNos = 0;
  int IgnoreMobNos = 0;
  int IgnoreEmail = 0;
  int ParResp = 0;
  int Language = 0;
  int DefaultScriptID = 0;
  int SendLateSMS = 0;
  int VoiceMsg = 1;
  int AutoPlay = 1;
  int MediaPlayerVol = -600;
  int Rep_UN = 1;
  int Rep_CAN = 1;
  int UpdateReports = 0;
  std::string SchName = "Error";
  std::string SchEmail = "Error";
  std::string SchPhone = "Error";
  std::string SchSTD = "Error";
  int Timezone = 0;
  int StateID = 75;
  int AM = 1;
  int PM = 1;
  int LATE = 1;
  int LATEPM = 1;
  int LESSON = 0;
  int LATELESSON = 0;
  std::string ReasonCodes = "N;";
  std::string LateCodes = "L;";
  std::string LessonCodes;
  std::string LateLessonCodes;
  std::string AllAttendCode;
  int InterfaceType = 0;
  int AttendType = 0;
  std::string TableOwner;
  int DBType = 0;
  std::string SetID;
  std::string NoWriteback;
  std::string SQLLogin;
  std::string SQLPwd;
  int ReadINICodes = 0;
  int Filtersetup = 2;
  int PhoenixName = 0;
  std::string e1URL;
  std::string e1UN;
  std::string e1PW;
  std::string AMrollcall = "9:15";
  std::string PMrollcall = "13:15";
  int UseRepublic = 0;
  int UseROIOther = 0;
  int UseROIMotherHome = 0;
  int ROIStd = 0;
  int CMISSalutation = 0;
  int SIMSAttendance7 = 0;
  int SIMSFurtherInfo = 0;
  int SIMSAllowLateMins = 0;
  int SIMSdotnet4 = 1;
  std::string SIMSGrpType = "REGGP";
  int WriteBack = 2;
  int WritebackConf = 1;
  std::string G2Url;
  std::string G2Un;
  std::string G2Pw;
  std::string G2Sc;
  std::string ProgressoRollMode = "C";
  std::string V2ProgressoURL = "https://progresso-api.parvisto.net/v2";
  std::string PVUrl = "wonde/schools/";
  int ExportDateFmt = 0;
  int ProxyType = 1;
  std::string ProxyAddress;
  std::string ProxyPort;
  std::string ProxyAddress_sec;
  std::string ProxyPort_sec;
  std::string ProxyUN;
  std::string ProxyPW;
  std::string ServiceUN;
  std::string ServicePW;
  int Timeout = 20;
  int XMLMode = 0;
  std::string BaseUrl = "services.parvisto.net";
  std::string WsUrl = "/TestService1Setup/Service1.asmx/";
  // Fixed hosts of the second transport, the downloads, the recordings and the Tavrel
  // service; each may carry ":port".
  std::string m_strServiceHost = "services.parvisto.net";
  std::string m_strWebHost = "www.parvisto.net";
  std::string m_strAudioHost = "audio.parvisto.net";
  std::string m_strTavrelXmlHost = "xml.tavrel.net";
  std::string m_strDigestHost = "www.parvisto.net";  // publishes the digests of downloads
  // Hosts of the pages the program opens: the knowledge base and help, the other
  // products' pages, the remote-support pages, the reports, the support site and the user
  // guide; each may carry ":port".
  std::string m_strHelpHost = "www.parvisto.net";
  std::string m_strTavrelHost = "www.tavrel.net";
  std::string m_strSolvaneHost = "www.solvane.net";
  std::string m_strRemoteSupportHost = "download.teamviewer.com";
  std::string m_strScreenSharingHost = "join.mikogo.com";
  std::string m_strReportHost = "reports.parvisto.net";
  std::string m_strSupportHost = "support.parvisto.net";
  // The two outside pages the internet test opens.
  std::string m_strTestPage1URL = "https://www.bbc.co.uk/";
  std::string m_strTestPage2URL = "https://www.google.com/";
  std::string m_strUserGuideURL = "https://www.parvisto.net/downloads/ParvistoP-User-Guide.pdf";
  int AutoUpdate = 1;
  int Enc = 0;
  int EncOffset = kDefaultScrambleOffset;
  int Demo = 0;
  int DisableRefresh = 0;
  int DontWarnNoSound = 0;
  int DisableCompact = 0;
  // The largest download of each kind, in megabytes: a host that sends more (a broken or
  // hostile one sending without end) fails the download before the disk fills.
  int MaxProgramDownloadMB = 256;
  int MaxRecordingDownloadMB = 32;
  int MaxHelperDownloadMB = 64;
  int AmendTabOrder = 0;
  int AddYr = 0;
  int LogDays = 21;
  int WavDays = 21;
  int Browser = 1;
  std::string BromSvrName;
  std::string WSAbsencePath;
  std::string DemoSchoolID = "9999";  // the demonstration school of Demo mode 3
  std::string DemoPW;  // its password; empty turns the demonstration log-in off

  // Local file
  int SchID = 0;
  int WSID = 0;
  std::string DataFilePath;
  std::string LogFilePath;
  std::string AudioPath;
  std::string MdbPath;
  std::string MdbBackupPath;
  int ShowCancelled = 0;
  int Collate = 0;
  int ReportPoints = 10;
  std::string SIMSQLLogin;
  std::string SIMSQLPassword;
  std::string SIMSServer;
  std::string SheetFileName;
  std::string SEEMISAttendPath;
  int SIMSDOTNETDLL = 0;
  int UserAccounts = 0;
  int ShowSideBar = 1;
  int ShowPV = 1;
  int ShowTV = 1;
  int ShowQNE = 1;
  int ShowBG = 1;
  int ShowSMSDlg = 0;
  std::string DSNNAME;
  int CallProgressoApp = 1;
  // The fixture school that the MIS components' stand-ins serve on this platform.
  std::string MISFixture;
  // 1: web pages open in a window of the program's own rather than the desktop's browser
  // (a machine whose browser cannot run there, such as the demo's virtual display).
  int PagesInWindow = 0;
  std::string SIMSAppID = kDefaultSimsApplicationId;
  int C[19] = {0, 100, 100, 50, 50, 80, 50, 80, 0, 120, 100, 0, 160, 100, 0, 160, 50, 50, 50};
  std::string STARpath;
  std::string ATTENDpath;
  std::string SheetName = "adgparvisto2";

  // Derived on reading
  int m_nMISKind = 10;
  std::string m_strSchID;
  std::string m_strWSID;
  std::string m_bstrSIMSLogin;
  std::string m_bstrSIMSPassword;
  std::string m_strTeacherCentreSchoolID;
  std::string m_strDataShareID;
  int m_bSecureLink = 1;
  std::string m_strSchoolLongNumber;
  // clang-format on
};

/*
 * Keeps the settings of CDocSettings as data: two tables tie the key names to the members they
 * fill, with a default and flags. Code that reads or writes a setting takes an entry and reaches
 * the value through its member pointer, so the tables need no document of their own.
 * FindSettingKey searches both by name, the central one first. They are built on first use and not
 * changed afterwards, which keeps the entry pointers it returns valid. Beside them stand the fixed
 * column widths, indexed by the number in a C key, and the conversion of InterfaceType to a MIS
 * kind.
 */
#include "core/SettingsKeys.h"

namespace {
using S = CDocSettings;
}  // namespace

// The position is the column number, so the entries must stay in step with C0 to C18 in the local
// table: C0, C8, C11 and C14 get 0, C9 gets 120, C12 and C15 get 160. A width inserted in the
// middle would shift the later columns by one. A const array at namespace scope is private to its
// source by default; the extern declaration in the included header is what lets other sources link
// to it.
const int kFixedColumnWidths[19] = {0,   100, 100, 50,  50, 80,  50, 80, 0, 120,
                                    100, 0,   160, 100, 0,  160, 50, 50, 50};

// clang-format off
const std::vector<SettingKey>& CentralSettingKeys() {
  // The fields go by position: name, integer member, text member, integer default, text default,
  // flags. Timeout is thus an integer with default 20; a text entry leaves the integer member null
  // and gives a text default. SchPW has no member at all, and only its text default keeps
  // ColumnWidthIndex at -1, so that it is not taken for column 0. The name is the one used in the
  // file and may differ from the member, as with HTTPS and m_bSecureLink; changing it loses touch
  // with values already stored under the old name.
  static const std::vector<SettingKey> keys = {
      {"CallMode", &S::CallMode, nullptr, 1, nullptr, 0},
      {"Country", &S::Country, nullptr, 1, nullptr, 0},
      {"IgnoreDayNos", &S::IgnoreDayNos, nullptr, 0, nullptr, 0},
      {"IgnoreHomNos", &S::IgnoreHomNos, nullptr, 0, nullptr, 0},
      {"IgnoreMobNos", &S::IgnoreMobNos, nullptr, 0, nullptr, 0},
      {"IgnoreEmail", &S::IgnoreEmail, nullptr, 0, nullptr, 0},
      {"ParResp", &S::ParResp, nullptr, 0, nullptr, 0},
      {"Language", &S::Language, nullptr, 0, nullptr, 0},
      {"DefaultScriptID", &S::DefaultScriptID, nullptr, 0, nullptr, 0},
      {"SendLateSMS", &S::SendLateSMS, nullptr, 0, nullptr, 0},
      {"VoiceMsg", &S::VoiceMsg, nullptr, 1, nullptr, 0},
      {"AutoPlay", &S::AutoPlay, nullptr, 1, nullptr, 0},
      {"MediaPlayerVol", &S::MediaPlayerVol, nullptr, -600, nullptr, 0},
      {"Rep_UN", &S::Rep_UN, nullptr, 1, nullptr, 0},
      {"Rep_CAN", &S::Rep_CAN, nullptr, 1, nullptr, 0},
      {"UpdateReports", &S::UpdateReports, nullptr, 0, nullptr, 0},
      {"SchName", nullptr, &S::SchName, 0, "Error", 0},
      {"SchEmail", nullptr, &S::SchEmail, 0, "Error", 0},
      {"SchPhone", nullptr, &S::SchPhone, 0, "Error", 0},
      {"SchSTD", nullptr, &S::SchSTD, 0, "Error", 0},
      {"SchPW", nullptr, nullptr, 0, "**********", kSettingWriteOnly},
      {"Timezone", &S::Timezone, nullptr, 0, nullptr, 0},
      {"StateID", &S::StateID, nullptr, 75, nullptr, 0},
      {"AM", &S::AM, nullptr, 1, nullptr, kSettingSpecial},
      {"PM", &S::PM, nullptr, 1, nullptr, kSettingSpecial},
      {"LATE", &S::LATE, nullptr, 1, nullptr, kSettingSpecial},
      {"LATEPM", &S::LATEPM, nullptr, 1, nullptr, kSettingSpecial},
      {"LESSON", &S::LESSON, nullptr, 0, nullptr, 0},
      {"LATELESSON", &S::LATELESSON, nullptr, 0, nullptr, 0},
      {"ReasonCodes", nullptr, &S::ReasonCodes, 0, "N;", kSettingSpecial},
      {"LateCodes", nullptr, &S::LateCodes, 0, "L;", kSettingSpecial},
      {"LessonCodes", nullptr, &S::LessonCodes, 0, "", 0},
      {"LateLessonCodes", nullptr, &S::LateLessonCodes, 0, "", 0},
      {"AllAttendCode", nullptr, &S::AllAttendCode, 0, "", 0},
      {"InterfaceType", &S::InterfaceType, nullptr, 0, nullptr, 0},
      {"AttendType", &S::AttendType, nullptr, 0, nullptr, 0},
      {"TableOwner", nullptr, &S::TableOwner, 0, "", 0},
      {"DBType", &S::DBType, nullptr, 0, nullptr, 0},
      {"SetID", nullptr, &S::SetID, 0, "", 0},
      {"NoWriteback", nullptr, &S::NoWriteback, 0, "", 0},
      {"SQLLogin", nullptr, &S::SQLLogin, 0, "", 0},
      {"SQLPwd", nullptr, &S::SQLPwd, 0, "", kSettingPassword},
      {"ReadINICodes", &S::ReadINICodes, nullptr, 0, nullptr, 0},
      {"Filtersetup", &S::Filtersetup, nullptr, 2, nullptr, 0},
      {"PhoenixName", &S::PhoenixName, nullptr, 0, nullptr, 0},
      {"e1URL", nullptr, &S::e1URL, 0, "", 0},
      {"e1UN", nullptr, &S::e1UN, 0, "", 0},
      {"e1PW", nullptr, &S::e1PW, 0, "", kSettingPassword},
      {"AMrollcall", nullptr, &S::AMrollcall, 0, "9:15", 0},
      {"PMrollcall", nullptr, &S::PMrollcall, 0, "13:15", 0},
      {"UseRepublic", &S::UseRepublic, nullptr, 0, nullptr, 0},
      {"UseROIOther", &S::UseROIOther, nullptr, 0, nullptr, 0},
      {"UseROIMotherHome", &S::UseROIMotherHome, nullptr, 0, nullptr, 0},
      {"ROIStd", &S::ROIStd, nullptr, 0, nullptr, 0},
      {"CMISSalutation", &S::CMISSalutation, nullptr, 0, nullptr, 0},
      {"SIMSAttendance7", &S::SIMSAttendance7, nullptr, 0, nullptr, 0},
      {"SIMSFurtherInfo", &S::SIMSFurtherInfo, nullptr, 0, nullptr, 0},
      {"SIMSAllowLateMins", &S::SIMSAllowLateMins, nullptr, 0, nullptr, 0},
      {"SIMSdotnet4", &S::SIMSdotnet4, nullptr, 1, nullptr, 0},
      {"SIMSGrpType", nullptr, &S::SIMSGrpType, 0, "REGGP", 0},
      {"WriteBack", &S::WriteBack, nullptr, 2, nullptr, 0},
      {"WritebackConf", &S::WritebackConf, nullptr, 1, nullptr, 0},
      {"G2Url", nullptr, &S::G2Url, 0, "", 0},
      {"G2Un", nullptr, &S::G2Un, 0, "", 0},
      {"G2Pw", nullptr, &S::G2Pw, 0, "", kSettingPassword},
      {"G2Sc", nullptr, &S::G2Sc, 0, "", 0},
      {"ProgressoRollMode", nullptr, &S::ProgressoRollMode, 0, "C", 0},
      {"V2ProgressoURL", nullptr, &S::V2ProgressoURL, 0, "https://progresso-api.parvisto.net/v2", kSettingReadOnly},
      {"PVUrl", nullptr, &S::PVUrl, 0, "wonde/schools/", kSettingReadOnly},
      {"ProxyType", &S::ProxyType, nullptr, 1, nullptr, 0},
      {"ProxyAddress", nullptr, &S::ProxyAddress, 0, "", 0},
      {"ProxyPort", nullptr, &S::ProxyPort, 0, "", 0},
      {"ProxyAddress_sec", nullptr, &S::ProxyAddress_sec, 0, "", 0},
      {"ProxyPort_sec", nullptr, &S::ProxyPort_sec, 0, "", 0},
      {"ProxyUN", nullptr, &S::ProxyUN, 0, "", 0},
      {"ProxyPW", nullptr, &S::ProxyPW, 0, "", kSettingPassword},
      {"ServiceUN", nullptr, &S::ServiceUN, 0, "", 0},
      {"ServicePW", nullptr, &S::ServicePW, 0, "", kSettingPassword},
      {"Timeout", &S::Timeout, nullptr, 20, nullptr, 0},
      {"XMLMode", &S::XMLMode, nullptr, 0, nullptr, 0},
      {"HTTPS", &S::m_bSecureLink, nullptr, 1, nullptr, kSettingWriteOnly},
      {"BaseUrl", nullptr, &S::BaseUrl, 0, "services.parvisto.net", kSettingReadOnly},
      {"WsUrl", nullptr, &S::WsUrl, 0, "/TestService1Setup/Service1.asmx/", kSettingReadOnly},
      {"ServiceHost", nullptr, &S::m_strServiceHost, 0, "services.parvisto.net", kSettingReadOnly},
      {"WebHost", nullptr, &S::m_strWebHost, 0, "www.parvisto.net", kSettingReadOnly},
      {"AudioHost", nullptr, &S::m_strAudioHost, 0, "audio.parvisto.net", kSettingReadOnly},
      {"TavrelXmlHost", nullptr, &S::m_strTavrelXmlHost, 0, "xml.tavrel.net", kSettingReadOnly},
      {"DigestHost", nullptr, &S::m_strDigestHost, 0, "www.parvisto.net", kSettingReadOnly},
      {"HelpHost", nullptr, &S::m_strHelpHost, 0, "www.parvisto.net", kSettingReadOnly},
      {"TavrelHost", nullptr, &S::m_strTavrelHost, 0, "www.tavrel.net", kSettingReadOnly},
      {"SolvaneHost", nullptr, &S::m_strSolvaneHost, 0, "www.solvane.net", kSettingReadOnly},
      {"RemoteSupportHost", nullptr, &S::m_strRemoteSupportHost, 0, "download.teamviewer.com", kSettingReadOnly},
      {"ScreenSharingHost", nullptr, &S::m_strScreenSharingHost, 0, "join.mikogo.com", kSettingReadOnly},
      {"ReportHost", nullptr, &S::m_strReportHost, 0, "reports.parvisto.net", kSettingReadOnly},
      {"SupportHost", nullptr, &S::m_strSupportHost, 0, "support.parvisto.net", kSettingReadOnly},
      {"UserGuideURL", nullptr, &S::m_strUserGuideURL, 0, "https://www.parvisto.net/downloads/ParvistoP-User-Guide.pdf", kSettingReadOnly},
      {"TestPage1URL", nullptr, &S::m_strTestPage1URL, 0, "https://www.bbc.co.uk/", kSettingReadOnly},
      {"TestPage2URL", nullptr, &S::m_strTestPage2URL, 0, "https://www.google.com/", kSettingReadOnly},
      {"AutoUpdate", &S::AutoUpdate, nullptr, 1, nullptr, 0},
      {"Enc", &S::Enc, nullptr, 0, nullptr, 0},
      {"EncOffset", &S::EncOffset, nullptr, kDefaultScrambleOffset, nullptr, 0},
      {"Demo", &S::Demo, nullptr, 0, nullptr, 0},
      {"DisableRefresh", &S::DisableRefresh, nullptr, 0, nullptr, 0},
      {"DontWarnNoSound", &S::DontWarnNoSound, nullptr, 0, nullptr, 0},
      {"DisableCompact", &S::DisableCompact, nullptr, 0, nullptr, 0},
      {"MaxProgramDownloadMB", &S::MaxProgramDownloadMB, nullptr, 256, nullptr, kSettingReadOnly},
      {"MaxRecordingDownloadMB", &S::MaxRecordingDownloadMB, nullptr, 32, nullptr,
       kSettingReadOnly},
      {"MaxHelperDownloadMB", &S::MaxHelperDownloadMB, nullptr, 64, nullptr, kSettingReadOnly},
      {"AmendTabOrder", &S::AmendTabOrder, nullptr, 0, nullptr, 0},
      {"AddYr", &S::AddYr, nullptr, 0, nullptr, 0},
      {"LogDays", &S::LogDays, nullptr, 21, nullptr, 0},
      {"WavDays", &S::WavDays, nullptr, 21, nullptr, 0},
      {"Browser", &S::Browser, nullptr, 1, nullptr, 0},
      {"BromSvrName", nullptr, &S::BromSvrName, 0, "", 0},
      {"WSAbsencePath", nullptr, &S::WSAbsencePath, 0, "", 0},
      {"DemoSchoolID", nullptr, &S::DemoSchoolID, 0, "9999", 0},
      {"DemoPW", nullptr, &S::DemoPW, 0, "", kSettingPassword},
      {"ExportDateFmt", &S::ExportDateFmt, nullptr, 0, nullptr, 0},
  };
  // The static is initialised once, on the first call, even when several threads arrive together,
  // so the table can also be used while globals of other sources are still being set up. It goes
  // out by reference because FindSettingKey returns pointers to its entries; pointers into a copy
  // would dangle once the copy is gone.
  return keys;
}

// The column widths C0 to C18 are written from the member array; their IntDefault holds
// the column number.
const std::vector<SettingKey>& LocalSettingKeys() {
  // The C entries have neither a member nor a text default, and that combination makes
  // ColumnWidthIndex return their number: C5 gives 5. With a text default the result would be -1.
  // IsInt is false for them, so a walk over this table has to sort them out by column index before
  // it treats a non-integer entry as text, or it would follow a null member pointer.
  static const std::vector<SettingKey> keys = {
      {"AudioPath", nullptr, &S::AudioPath, 0, "", kSettingSpecial},
      {"SchID", &S::SchID, nullptr, 0, nullptr, 0},
      {"WSID", &S::WSID, nullptr, 0, nullptr, 0},
      {"DataFilePath", nullptr, &S::DataFilePath, 0, "", 0},
      {"LogFilePath", nullptr, &S::LogFilePath, 0, "", kSettingSpecial},
      {"MdbPath", nullptr, &S::MdbPath, 0, "", 0},
      {"MdbBackupPath", nullptr, &S::MdbBackupPath, 0, "", 0},
      {"AM", &S::AM, nullptr, 1, nullptr, kSettingSpecial},
      {"PM", &S::PM, nullptr, 1, nullptr, kSettingSpecial},
      {"ReasonCodes", nullptr, &S::ReasonCodes, 0, "N;", kSettingSpecial},
      {"LATE", &S::LATE, nullptr, 1, nullptr, kSettingSpecial},
      {"LATEPM", &S::LATEPM, nullptr, 1, nullptr, kSettingSpecial},
      {"LateCodes", nullptr, &S::LateCodes, 0, "L;", kSettingSpecial},
      {"ShowCancelled", &S::ShowCancelled, nullptr, 0, nullptr, 0},
      {"Collate", &S::Collate, nullptr, 0, nullptr, 0},
      {"ReportPoints", &S::ReportPoints, nullptr, 10, nullptr, 0},
      {"SIMSQLLogin", nullptr, &S::SIMSQLLogin, 0, "", 0},
      {"SIMSQLPassword", nullptr, &S::SIMSQLPassword, 0, "", kSettingPassword},
      {"SIMSServer", nullptr, &S::SIMSServer, 0, "", 0},
      {"SheetFileName", nullptr, &S::SheetFileName, 0, "", 0},
      {"SEEMISAttendPath", nullptr, &S::SEEMISAttendPath, 0, "", 0},
      {"SIMSDOTNETDLL", &S::SIMSDOTNETDLL, nullptr, 0, nullptr, 0},
      {"UserAccounts", &S::UserAccounts, nullptr, 0, nullptr, 0},
      {"ShowSideBar", &S::ShowSideBar, nullptr, 1, nullptr, 0},
      {"ShowPV", &S::ShowPV, nullptr, 1, nullptr, 0},
      {"ShowTV", &S::ShowTV, nullptr, 1, nullptr, 0},
      {"ShowQNE", &S::ShowQNE, nullptr, 1, nullptr, 0},
      {"ShowBG", &S::ShowBG, nullptr, 1, nullptr, 0},
      {"ShowSMSDlg", &S::ShowSMSDlg, nullptr, 0, nullptr, 0},
      {"DSNNAME", nullptr, &S::DSNNAME, 0, "", 0},
      {"Enc", &S::Enc, nullptr, 0, nullptr, 0},
      {"EncOffset", &S::EncOffset, nullptr, kDefaultScrambleOffset, nullptr, 0},
      {"CallProgressoApp", &S::CallProgressoApp, nullptr, 1, nullptr, kSettingReadOnly},
      {"MISFixture", nullptr, &S::MISFixture, 0, "", kSettingReadOnly},
      {"PagesInWindow", &S::PagesInWindow, nullptr, 0, nullptr, kSettingReadOnly},
      {"SIMSAppID", nullptr, &S::SIMSAppID, 0, kDefaultSimsApplicationId, kSettingReadOnly},
      {"STARpath", nullptr, &S::STARpath, 0, "", 0},
      {"ATTENDpath", nullptr, &S::ATTENDpath, 0, "", 0},
      {"SheetName", nullptr, &S::SheetName, 0, "adgparvisto2", 0},
      {"C0", nullptr, nullptr, 0, nullptr, kSettingSpecial},
      {"C1", nullptr, nullptr, 1, nullptr, kSettingSpecial},
      {"C2", nullptr, nullptr, 2, nullptr, kSettingSpecial},
      {"C3", nullptr, nullptr, 3, nullptr, kSettingSpecial},
      {"C4", nullptr, nullptr, 4, nullptr, kSettingSpecial},
      {"C5", nullptr, nullptr, 5, nullptr, kSettingSpecial},
      {"C6", nullptr, nullptr, 6, nullptr, kSettingSpecial},
      {"C7", nullptr, nullptr, 7, nullptr, kSettingSpecial},
      {"C8", nullptr, nullptr, 8, nullptr, kSettingSpecial},
      {"C9", nullptr, nullptr, 9, nullptr, kSettingSpecial},
      {"C10", nullptr, nullptr, 10, nullptr, kSettingSpecial},
      {"C11", nullptr, nullptr, 11, nullptr, kSettingSpecial},
      {"C12", nullptr, nullptr, 12, nullptr, kSettingSpecial},
      {"C13", nullptr, nullptr, 13, nullptr, kSettingSpecial},
      {"C14", nullptr, nullptr, 14, nullptr, kSettingSpecial},
      {"C15", nullptr, nullptr, 15, nullptr, kSettingSpecial},
      {"C16", nullptr, nullptr, 16, nullptr, kSettingSpecial},
      {"C17", nullptr, nullptr, 17, nullptr, kSettingSpecial},
      {"C18", nullptr, nullptr, 18, nullptr, kSettingSpecial},
  };
  // Eight names stand in both tables: AM, PM, LATE, LATEPM, ReasonCodes, LateCodes, Enc and
  // EncOffset. Each pair has the same member, default and flags, so a change to one entry belongs
  // in the other too. A document has one member for both files, not one value per file.
  return keys;
}
// clang-format on

const SettingKey* FindSettingKey(const std::string& name) {
  // The order in the braces decides which table wins: AM returns the central entry, while C7
  // passes through the whole central table and is found in the local one. To get the local entry
  // of a shared name, walk LocalSettingKeys instead. The comparison is exact, so "enc" does not
  // find Enc, and a name entered twice in one table would hide its second entry.
  for (const auto* list : {&CentralSettingKeys(), &LocalSettingKeys()})
    for (const SettingKey& k : *list)
      if (name == k.Name) return &k;
  // An unknown or empty name ends here, so a caller with a name from outside the tables has to
  // test the result before using it.
  return nullptr;
}

// Ten values map to the kinds 0 to 9 without a formula: 12 gives 2, 8 gives 3, and 18 comes before
// 17. Both ranges are plain integers that overlap, so they are easily confused: InterfaceType 8 is
// kind 3, while kind 8 comes from InterfaceType 19. Converting a kind a second time goes wrong
// without notice, since 2 would become 1.
int MISKindFromInterfaceType(int interfaceType) {
  switch (interfaceType) {
    case 1: return 0;
    case 2: return 1;
    case 12: return 2;
    case 8: return 3;
    case 11: return 4;
    case 16: return 5;
    case 18: return 6;
    case 17: return 7;
    case 19: return 8;
    case 20: return 9;
    // Zero, negative and unlisted numbers share kind 10. InterfaceType has the default 0 in the
    // central table, so a document without that key lands here. A new kind needs a number other
    // than 10 to be told apart from these.
    default: return 10;
  }
}

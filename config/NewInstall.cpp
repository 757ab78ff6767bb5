/*
 * Takes a workstation from nothing configured to saved settings, writing into the document as it
 * goes. DoModal first has OnInitDialog run ChooseInterface, which copies the interface dialog's
 * answers into the document and passes the data path on to SetupDataSources; the form appears only
 * when that has succeeded, and then repeats until OK or cancel. The interface choices are saved
 * long before the form is answered, so OnCancel has to take the local settings file away again.
 * The methods reach settings, log and messages through m_pDoc, so DoModal, or SetupDataSources
 * with a document, must come first.
 */
#include "config/NewInstall.h"

#include <cctype>
#include <cstdlib>
#include <map>

#include "config/InterfaceType.h"
#include "config/ProxySettingsRules.h"
#include "config/SetupHelpDialogs.h"
#include "core/ParvistoPDoc.h"
#include "core/SettingsPaths.h"
#include "platform/FileLookup.h"
#include "platform/OdbcInstaller.h"
#include "platform/PathMap.h"
#include "platform/PlainFile.h"
#include "platform/Prompter.h"

// The state texts double as the state itself, since UpdateOKButton compares them with kValid. A
// field starts at kEnterValid and from its first change on holds kConfigRequired or kValid.
const char CNewInstall::kEnterValid[] = "Enter valid";
const char CNewInstall::kConfigRequired[] = "Config reqd";
const char CNewInstall::kValid[] = "Valid";
const char CNewInstall::kAccessDriver[] = "Microsoft Access Driver (*.mdb)";

namespace {

const char kSetupNotDone[] =
    "Setup has not been able to detect where your schools MIS datafiles are located\n\nPlease "
    "find out and try again";

// A key that the dialog did not return reads as empty, so DoModal treats a missing SchoolID like
// one that was cleared.
std::string Field(const std::map<std::string, std::string>& fields, const std::string& key) {
  const auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  // Without this test the subtraction below would wrap round for a text shorter than the ending.
  // The casts are needed because std::tolower is undefined for negative char values.
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) !=
        std::tolower(static_cast<unsigned char>(end[i])))
      return false;
  return true;
}

// The value of an attribute text such as "DSN=PV_CMIS".
std::string AttributeValue(const std::string& attribute) {
  // A text without an equals sign is taken whole, so DSN=PV_CMIS and a bare PV_CMIS both give
  // PV_CMIS.
  const size_t eq = attribute.find('=');
  return eq == std::string::npos ? attribute : attribute.substr(eq + 1);
}

}  // namespace

int CNewInstall::DoModal(CParvistoPDoc* pDoc) {
  m_pDoc = pDoc;
  if (!OnInitDialog()) return IDCANCEL;
  for (;;) {
    // The map is rebuilt from the members on each pass, so the typed text comes back after the
    // proxy dialog or a refused OK.
    std::map<std::string, std::string> fields = {{"SchoolID", m_strSchoolID},
                                                 {"AreaCode", m_strAreaCode},
                                                 {"SchoolIDState", m_strSchoolIDState},
                                                 {"AreaCodeState", m_strAreaCodeState}};
    const int answer = m_pDoc->Prompter().RunDialog("CNewInstall", fields);
    // Edits are taken over before the button is looked at. Otherwise the proxy button would lose
    // the text typed just before it, and the OK test would judge old states. A handler runs only
    // on a real change, so an untouched empty field keeps its starting state.
    if (Field(fields, "SchoolID") != m_strSchoolID) OnChangeSchoolID(Field(fields, "SchoolID"));
    if (Field(fields, "AreaCode") != m_strAreaCode) OnChangeAreaCode(Field(fields, "AreaCode"));
    if (answer == kProxySettingsId) {
      OnProxySettings();
      continue;
    }
    if (answer != IDOK) {
      OnCancel();
      return IDCANCEL;
    }
    // OK is pressed only while it is enabled.
    if (!UpdateOKButton()) continue;
    OnOK();
    return IDOK;
  }
}

bool CNewInstall::OnInitDialog() {
  // A cancelled interface dialog and failed data sources both come back as 0. OnCancel is called
  // here because DoModal then returns at once without calling it.
  if (!ChooseInterface()) {
    OnCancel();
    return false;
  }
  UpdateOKButton();
  return true;
}

void CNewInstall::OnChangeSchoolID(const std::string& text) {
  m_strSchoolID = text;
  m_strSchoolIDState = text.empty() ? kConfigRequired : kValid;
  UpdateOKButton();
}

void CNewInstall::OnChangeAreaCode(const std::string& text) {
  m_strAreaCode = text;
  // The area code needs at least two bytes: "0" gives "Config reqd" and "01" gives "Valid". What
  // the characters are is not checked.
  m_strAreaCodeState = text.size() < 2 ? kConfigRequired : kValid;
  UpdateOKButton();
}

bool CNewInstall::UpdateOKButton() {
  m_bOKEnabled = m_strSchoolIDState == kValid && m_strAreaCodeState == kValid;
  return m_bOKEnabled;
}

void CNewInstall::OnHelp(int topic) {
  CHelpDlg help(m_pDoc);
  help.DoModal(topic);
}

void CNewInstall::OnProxySettings() {
  // The dialog works on a copy, so cancelling it leaves the members as they were. Accepted values
  // wait in the members until OnOK hands them to the document.
  ProxySettingsValues values;
  values.https = m_nSecureLink;
  values.address = m_strProxyAddress;
  values.port = m_strProxyPort;
  values.addressSec = m_strProxyAddressSec;
  values.portSec = m_strProxyPortSec;
  values.userName = m_strProxyUN;
  values.password = m_strProxyPW;
  values.proxyType = m_nProxyType;
  values.timeout = m_nTimeout;
  // XMLMode goes into the dialog only; it is not read back after OK.
  values.xmlMode = m_pDoc->XMLMode;
  std::map<std::string, std::string> fields = {{"BeforeLogin", "1"}};
  ProxyValuesToFields(values, fields);
  if (m_pDoc->Prompter().RunDialog("CProxySettingsDlg", fields) != IDOK) return;
  values = ProxyValuesFromFields(fields);
  m_nSecureLink = values.https;
  m_nProxyType = values.proxyType;
  // Ten is the lowest timeout kept: 5 becomes 10, while 45 stays 45.
  m_nTimeout = values.timeout < 10 ? 10 : values.timeout;
  m_strProxyAddress = values.address;
  m_strProxyPort = values.port;
  m_strProxyAddressSec = values.addressSec;
  m_strProxyPortSec = values.portSec;
  m_strProxyUN = values.userName;
  m_strProxyPW = values.password;
}

void CNewInstall::OnOK() {
  CParvistoPDoc& doc = *m_pDoc;
  // The save must come after all the copies. The school ID and area code are not copied; they stay
  // in the members for the caller.
  doc.m_bSecureLink = m_nSecureLink;
  doc.ProxyAddress = m_strProxyAddress;
  doc.ProxyPort = m_strProxyPort;
  doc.ProxyAddress_sec = m_strProxyAddressSec;
  doc.ProxyPort_sec = m_strProxyPortSec;
  doc.ProxyUN = m_strProxyUN;
  doc.ProxyPW = m_strProxyPW;
  doc.Timeout = m_nTimeout;
  doc.ProxyType = m_nProxyType;
  doc.SaveSettings(1);
}

void CNewInstall::OnCancel() {
  CParvistoPDoc& doc = *m_pDoc;
  // A set-up that did not finish leaves no local settings under their name, so the next
  // start runs it again; a damaged file may hold a school's settings that could not be
  // read, so that one is kept beside.
  const std::string local = pv::FindFileNoCase(doc.GetAppPath(), "PVLocalSettings.INI");
  // Three outcomes follow when a file was found: a non-empty kept names the file put aside,
  // removed reports a deletion, and neither of them is logged as a failed removal. With no file
  // found, RemoveLocalSettingsFile is not called.
  bool removed = false;
  const std::string kept =
      local.empty() ? std::string() : doc.RemoveLocalSettingsFile(local, &removed);
  if (!kept.empty()) {
    doc.WriteLog("Setup cancelled - local settings kept as " + kept);
    doc.MessageBox(std::string(kSetupNotDone) +
                       "\n\nThe settings file of this workstation has been kept as:\n" + kept,
                   "Parvisto", MB_OK);
  } else {
    if (!local.empty() && !removed)
      doc.WriteLog("Setup cancelled - local settings could not be removed: " + local);
    else
      doc.WriteLog("Setup cancelled");
    doc.MessageBox(kSetupNotDone, "Parvisto", MB_OK);
  }
}

int CNewInstall::ChooseInterface() {
  CParvistoPDoc& doc = *m_pDoc;
  CInterfaceType dlg(nullptr);
  // The document is changed only after this test, so a cancel here leaves its interface fields as
  // they were.
  if (dlg.DoModal(&doc, 0) != IDOK) return 0;
  doc.SIMSAttendance7 = dlg.m_nSIMS7;
  doc.SQLLogin = dlg.m_strSQLLogin;
  doc.SQLPwd = dlg.m_strSQLPassword;
  doc.TableOwner = dlg.m_strTableOwner;
  doc.SIMSServer = dlg.m_strPath;
  doc.InterfaceType = dlg.m_nInterfaceType;
  doc.AttendType = dlg.m_nAttendType;
  doc.ReadINICodes = dlg.m_nReadCodes;
  // m_strFirst and m_strSecond are shared slots whose role follows the type: a login and password
  // here, the SetID for type 2, and for types 8, 10, 11 and 13 the first one is the data path.
  if (doc.InterfaceType == 1) {
    doc.SIMSQLLogin = dlg.m_strFirst;
    doc.SIMSQLPassword = dlg.m_strSecond;
  }
  if (doc.InterfaceType == 2) doc.SetID = dlg.m_strFirst;
  // This is the first of two saves. The values set below wait for the one at the end of
  // SetupDataSources.
  doc.SaveSettings(1);

  std::string dataPath;
  // Types not listed, such as 3, 4 and 6, leave dataPath empty, which makes SetupDataSources ask
  // for the file.
  switch (doc.InterfaceType) {
    case 1:
    case 2: dataPath = dlg.m_strPath; break;
    case 8: {
      dataPath = dlg.m_strFirst;
      // The text is taken by value, so the dialog's own copy is left alone: 8.45 becomes 8:45.
      const auto colon = [](std::string text) {
        for (char& c : text)
          if (c == '.') c = ':';
        return text;
      };
      doc.AMrollcall = colon(dlg.m_strAMTime);
      doc.PMrollcall = colon(dlg.m_strPMTime);
      break;
    }
    case 9:
      dataPath = dlg.m_strPath;
      doc.e1URL = dlg.m_strID;
      doc.e1UN = dlg.m_strFirst;
      doc.e1PW = dlg.m_strSecond;
      break;
    case 10:
    case 11:
    case 13: dataPath = dlg.m_strFirst; break;
    case 16:
      dataPath = dlg.m_strPath;
      doc.G2Un = dlg.m_strFirst;
      break;
    case 12:
    case 17:
    case 18:
    case 19:
    case 20:
      dataPath = dlg.m_strPath;
      doc.G2Url = dlg.m_strID;
      doc.G2Un = dlg.m_strFirst;
      doc.G2Pw = dlg.m_strSecond;
      doc.G2Sc = dlg.m_strScope;
      break;
    default: break;
  }
  // Type 1 gives 2 unless AttendType is 1, types 2 and 18 give 2 whatever AttendType is, and the
  // rest give 3. WriteBack is set before SetupDataSources because that call does the final save.
  const bool writesBackAtOnce = (doc.InterfaceType == 1 && doc.AttendType != 1) ||
                                doc.InterfaceType == 2 || doc.InterfaceType == 18;
  doc.WriteBack = writesBackAtOnce ? 2 : 3;
  return SetupDataSources(dataPath, nullptr, nullptr) ? 1 : 0;
}

std::string CNewInstall::BrowseForFile(int fileType) {
  struct Kind {
    int type;
    const char* extension;
    const char* name;
    const char* filter;
  };
  // Each filter is a run of description and pattern pairs parted by bars and closed by two bars. A
  // type without a row here gets an empty path from BrowseForFile, and SetupDataSources then gives
  // up.
  static const Kind kinds[] = {
      {2, "mdb", "*.mdb", "Microsoft Access files (*.mdb)|*.mdb|All files (*.*)|*.*||"},
      {3, "df1", "*.df1", "Datafile files (*.df1)|*.df1|All files (*.*)|*.*||"},
      {4, "df1", "*.df1", "Datafile files (*.df1)|*.df1|All files (*.*)|*.*||"},
      {6, "xls", "*.xls",
       "Microsoft Excel files (*.xls)|*.xls|Text files (*.txt)|*.txt|All files (*.*)|*.*||"},
      {8, "txt", "*.txt", "Text files (*.txt)|*.txt|All files (*.*)|*.*||"},
  };
  for (const Kind& k : kinds) {
    if (k.type != fileType) continue;
    // The path goes in as the pattern, such as *.mdb, and holds the chosen file when ChooseFile
    // returns true.
    std::string path = k.name;
    if (!m_pDoc->Prompter().ChooseFile(k.extension, k.filter, false, path)) return std::string();
    return path;
  }
  return std::string();
}

bool CNewInstall::SetupDataSources(std::string dataPath, CParvistoPDoc* pDoc, void* parent) {
  (void)parent;
  if (pDoc) m_pDoc = pDoc;
  CParvistoPDoc& doc = *m_pDoc;
  const int type = doc.InterfaceType;
  // Type 4 gets "U;" only with AttendType 0; with another AttendType it falls through to "N;".
  // Whatever ReasonCodes held before is replaced.
  if (type == 4 && doc.AttendType == 0)
    doc.ReasonCodes = "U;";
  else if (type == 3)
    doc.ReasonCodes = "?;";
  else if (type == 8)
    doc.ReasonCodes = "SEL;";
  else
    doc.ReasonCodes = "N;";

  // The body runs at most once, because it ends with a path, a break or a failure. A type that has
  // no file kind fails here just as a cancelled file dialog does.
  while (dataPath.empty()) {
    if (type == 2 && doc.AttendType == 0)
      doc.MessageBox(
          "Parvisto needs to know where your CMIS database is kept (likely to be called "
          "admin.mdb)\n\nPlease browse to this file - it should normally reside in the x:\\ADMIN "
          "folder on your CMIS server\n(where x is the drive letter of your server)",
          "Parvisto", MB_OK);
    if (type == 8)
      doc.MessageBox(
          "Parvisto needs to know where your SEEMIS report is kept\n\nPlease browse to "
          "this file",
          "Parvisto", MB_OK);
    // This combination is set up through SQL Server further down, so there is no file to browse
    // for.
    if (type == 2 && doc.AttendType == 1) break;
    dataPath = BrowseForFile(type);
    if (dataPath.empty()) {
      doc.WriteLog("Setup: the MIS data was not located");
      return false;
    }
  }

  if (type == 2 && doc.AttendType == 0) {
    // Windows names ignore case, so ADMIN.MDB is as good as admin.mdb.
    if (EndsWithNoCase(dataPath, ".mdb")) {
      // The data source needs the file itself but the later steps need its folder, so the path is
      // cut only afterwards: X:\ADMIN\admin.mdb is registered as PV_CMIS and leaves X:\ADMIN.
      if (!CreateDataSource(kAccessDriver, "DSN=PV_CMIS",
                            "Description=Connection to CMIS Admin database", dataPath,
                            "FIL=MS Access"))
        return false;
      dataPath = SettingsParentFolder(dataPath);
    }
  } else if (type == 2 && doc.AttendType == 1) {
    if (!CreateSQLServerDataSource(doc, "PV_CMIS")) {
      dataPath.clear();
      if (doc.MessageBox("CMIS setup not complete - do you wish to exit?", "Parvisto",
                         MB_YESNO | MB_ICONQUESTION) == IDYES)
        return false;
    }
  }

  // Type 8 is the only one here that turns UserAccounts on, and type 12 the only one that sets
  // ParResp to 0. Types not listed keep what the document held.
  switch (type) {
    case 8:
    case 9:
      doc.SheetFileName = dataPath;
      doc.ParResp = 1;
      doc.UserAccounts = type == 8 ? 1 : 0;
      // With this name CPasswordChange::IsUserChange picks the administrator's change even for
      // type 8, where UserAccounts is 1.
      doc.m_strUserName = "admin";
      break;
    case 11:
    case 13:
    case 16:
    case 17:
    case 18:
    case 19:
    case 12:
      doc.SheetFileName = dataPath;
      doc.ParResp = type == 12 ? 0 : 1;
      doc.UserAccounts = 0;
      break;
    default: break;
  }

  // A database in the root of the current drive would be shared by no one on purpose.
  if (dataPath.empty()) {
    doc.WriteLog("Setup: no data folder - the local database was not placed");
    return false;
  }

  const std::string emptyDatabase = SettingsJoin(GetProgramFolder(), "empty.mdb");
  std::string wsidFolder;
  std::string database;
  // For these types dataPath is a file, so its folder is worked out first. With type 8,
  // C:\Reports\day.txt gives C:\Reports\Parvisto for the database, SIMSServer and DataFilePath,
  // while SheetFileName keeps the file. Type 6 uses C:\Reports itself.
  if (type == 6 || type == 8 || type == 10) {
    std::string folder = SettingsParentFolder(dataPath);
    // A parent folder of A: is swapped for the program folder, and no Parvisto subfolder is made
    // in that case.
    if (folder == "A:") {
      folder = GetProgramFolder();
    } else if (type != 6) {
      folder = SettingsJoin(folder, "Parvisto");
      MakeSettingsFolder(folder);
    }
    database = SettingsJoin(folder, "PV_DATA_P.mdb");
    doc.SheetFileName = dataPath;
    doc.SIMSServer = folder;
    doc.ReadINICodes = 1;
    dataPath = folder;
    // Type 10 takes its number from a WSID.INI beside the database, types 6 and 8 from the one in
    // the program folder.
    wsidFolder = type == 10 ? folder : GetProgramFolder();
  } else {
    // Here dataPath is used as a folder, and DataFilePath stays one level above the database:
    // X:\ADMIN gives X:\ADMIN\Parvisto\PV_DATA_P.mdb but is itself what gets saved.
    const std::string folder = SettingsJoin(dataPath, "Parvisto");
    MakeSettingsFolder(folder);
    database = SettingsJoin(folder, "PV_DATA_P.mdb");
    wsidFolder = folder;
  }
  // Neither of these log entries stops the set-up. A later workstation finds PV_DATA_P.mdb already
  // in place, so the existence test keeps a refused copy out of the log.
  if (!SettingsFileExists(emptyDatabase))
    doc.WriteLog("Setup: the empty database " + emptyDatabase + " is missing");
  // An existing database of the school is never overwritten.
  if (!SettingsCopyFile(emptyDatabase, database, false) && !SettingsFileExists(database))
    doc.WriteLog("Setup: the empty database could not be copied to " + database);
  if (!CreateDataSource(kAccessDriver, "DSN=PV_DATA_P", "Description=Connection to PV local table",
                        database, "FIL=MS Access"))
    return false;

  // The number is taken after the last step that can fail, so a set-up that breaks off earlier
  // uses none up. DataFilePath must be set before the save.
  m_nWorkstation = AssignWorkstationID(wsidFolder);
  m_strDataFolder = dataPath;
  doc.DataFilePath = dataPath;
  doc.SaveSettings(1);
  return true;
}

int CNewInstall::CreateDataSource(const std::string& driver, const std::string& dsnAttribute,
                                  const std::string& descriptionAttribute,
                                  const std::string& databaseFile,
                                  const std::string& filAttribute) {
  (void)driver;
  (void)descriptionAttribute;
  (void)filAttribute;
  // Only this name and the database file affect what is written; the driver, description and FIL
  // texts do not.
  const std::string dsn = AttributeValue(dsnAttribute);
  // The data sources are the user's own here: system ones need the administrator. The
  // Access driver's part is played by the SQLite driver on the same file.
  OdbcInstaller::RemoveDataSource(dsn);
  std::string error;
  if (OdbcInstaller::WriteDataSource(dsn, pv::MapPath(databaseFile), &error)) return 1;
  m_pDoc->WriteLog("DSN Creation Failed: " + dsn + " - " + error);
  m_pDoc->MessageBox(
      "DSN Creation Failed - try running this program again\nwhen you have 'administrator' "
      "access rights",
      "Local System DSN", MB_OK | MB_ICONWARNING);
  return 0;
}

int CNewInstall::AssignWorkstationID(const std::string& folder) {
  CParvistoPDoc& doc = *m_pDoc;
  const std::string path = pv::MapPath(SettingsJoin(folder, "WSID.INI"));
  CPlainFile file;
  std::string text;
  // Each step runs only if the one before it succeeded, so the file is not read without the lock.
  // The lock has to last until the new number is written: two workstations that both read 7 would
  // both take 8.
  const bool ready = file.Open(path, FileOpenMode::CreateReadWrite) && file.LockExclusive() &&
                     file.ReadToEnd(text);
  if (!ready) {
    const std::string reason = file.LastErrorText();
    doc.WriteLog("WSID.INI could not be opened at " + folder + ": " + reason);
    doc.MessageBox("An error occurred whilst assigning a Workstation ID\nOn the path: " + folder +
                       "\n\n" + reason,
                   "Parvisto", MB_OK);
    return 1;
  }
  if (text.size() > 100) text.resize(100);
  int number = 1;
  // An empty file gives 1. "WSID=12" yields the digits 12 and the number 13. Without an equals
  // sign the text is read from its start, and a text with no leading number counts as 0 and gives
  // 1.
  if (!text.empty()) {
    const size_t eq = text.find('=');
    const std::string digits = text.substr(eq == std::string::npos ? 0 : eq + 1, 5);
    number = static_cast<int>(std::strtol(digits.c_str(), nullptr, 10)) + 1;
  }
  const std::string line = "WSID=" + std::to_string(number);
  // Reading left the position at the end. Without the seek the new line would follow the old one,
  // and the next reader, which looks at the first equals sign, would hand out the same number
  // again.
  if (!file.SeekToStart() || !file.Write(line)) {
    doc.WriteLog("WSID.INI could not be written at " + folder + ": " + file.LastErrorText());
    doc.MessageBox("An error occurred whilst assigning a Workstation ID\nOn the path: " + folder +
                       "\n\n" + file.LastErrorText(),
                   "Parvisto", MB_OK);
  }
  file.Close();
  doc.WriteLog("Workstation ID assigned: " + std::to_string(number));
  return number;
}

bool CreateSQLServerDataSource(CParvistoPDoc& doc, const std::string& dsn) {
  std::map<std::string, std::string> fields = {
      {"DSN", dsn}, {"Driver", "SQL Server"}, {"Server", ""}, {"Database", ""}};
  // A cancel returns before the old data source is removed, so an existing one survives it. The
  // name always comes from dsn, not from the dialog's DSN field, while driver, server and database
  // are the dialog's answers. The caller gets false for a cancel and a failed write alike; only
  // the latter is logged.
  if (doc.Prompter().RunDialog("SQLCreateDataSource", fields) != IDOK) return false;
  std::string error;
  OdbcInstaller::RemoveDataSource(dsn);
  if (OdbcInstaller::WriteDataSourceEntries(
          dsn, Field(fields, "Driver"),
          {{"Server", Field(fields, "Server")}, {"Database", Field(fields, "Database")}}, &error))
    return true;
  doc.WriteLog("The data source " + dsn + " could not be written: " + error);
  return false;
}

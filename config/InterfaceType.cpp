/*
 * Keeps the form for the chosen MIS in plain members and rebuilds its layout when the choice
 * changes. DoModal loads the document's values, then loops: ToFields hands the form to the
 * prompter, FromFields takes the answer back, and OnOK either ends the loop or sends the same
 * entries round again. m_nMISKind picks the layout, while m_nInterfaceType is a separate number
 * for the same MIS that the document stores. UpdateFieldsForMIS reads the kind and the box
 * selection and overwrites some texts, so it has to run after those two are set and before an
 * answer's texts are filled in.
 */
#include "config/InterfaceType.h"

#include <cstdlib>

#include "core/ParvistoPDoc.h"
#include "core/SettingsPaths.h"
#include "mis/SIMS.h"
#include "platform/FileLookup.h"
#include "platform/Opener.h"
#include "platform/Prompter.h"

namespace {

// A missing key keeps the value passed as `otherwise`, but a key with an empty text counts as an
// answer and empties the field.
std::string Field(const std::map<std::string, std::string>& fields, const std::string& key,
                  const std::string& otherwise) {
  const auto it = fields.find(key);
  return it == fields.end() ? otherwise : it->second;
}

// Text that is no number becomes 0 through atoi, which for MISKind would mean SIMS; just a missing
// key falls back to `otherwise`.
int IntField(const std::map<std::string, std::string>& fields, const std::string& key,
             int otherwise) {
  const auto it = fields.find(key);
  return it == fields.end() ? otherwise : std::atoi(it->second.c_str());
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// signed char gives for accented letters.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Pairs of caption and pattern split by bars, with a double bar closing the list.
const char kReportFilter[] = "Text files (*.txt)|*.txt|All files (*.*)|*.*||";

}  // namespace

// Ties each radio button to its two numbers, which follow different orders: Progresso is kind 5
// but interface type 16. SelectMISKind looks up both here, so a new MIS needs a row as well as a
// case in each switch. The static table is built on the first call and the returned reference
// stays valid.
const std::vector<CInterfaceType::RadioButton>& CInterfaceType::RadioButtons() {
  static const std::vector<RadioButton> buttons = {
      {1050, "Capita SIMS", 1, 0},         {1076, "Facility CMIS", 2, 1},
      {1496, "Integris G2 / S2", 12, 2},   {1075, "SEEMIS", 8, 3},
      {1497, "Vadide Zuzuze", 11, 4},      {1499, "Progresso", 16, 5},
      {1501, "Progresso REST API", 18, 6}, {1500, "Scholarpack", 17, 7},
      {1502, "Teacher Centre", 19, 8},     {1529, "Integris Datashare", 20, 9},
  };
  return buttons;
}

// Without a label the control is shown and keeps the label it had. A control that never got one
// reads as an empty string through Label.
void CInterfaceType::Show(int control, const std::string& label) {
  m_Shown.insert(control);
  if (!label.empty()) m_Labels[control] = label;
}

std::string CInterfaceType::Label(int control) const {
  const auto it = m_Labels.find(control);
  return it == m_Labels.end() ? std::string() : it->second;
}

bool CInterfaceType::IsChecked(int control) const {
  switch (control) {
    case kUseSIMS7: return m_bUseSIMS7;
    case kUseRepublic: return m_bUseRepublic;
    case kAppendAreaCode: return m_bAppendAreaCode;
    case kUseOtherPhone: return m_bUseOtherPhone;
    case kUseMotherHome: return m_bUseMotherHome;
    default: return false;
  }
}

// Changes the box alone. The layout and m_nAttendType follow when UpdateFieldsForMIS runs next, so
// callers set the entries first.
void CInterfaceType::SetAttendEntries(const std::vector<std::string>& entries, int selected) {
  m_AttendEntries = entries;
  m_nAttendSelection = selected;
}

int CInterfaceType::DoModal(CParvistoPDoc* pDoc, int nFromSettings) {
  m_pDoc = pDoc;
  m_nFromSettings = nFromSettings;
  OnInitDialog();
  // A refused OK goes round again with ToFields reading the current members, so the user finds the
  // entries as typed. On any answer but IDOK the fields are dropped before FromFields sees them.
  for (;;) {
    std::map<std::string, std::string> fields = ToFields();
    if (m_pDoc->Prompter().RunDialog("CInterfaceType", fields) != IDOK) return IDCANCEL;
    FromFields(fields);
    if (OnOK()) return IDOK;
  }
}

// The order matters: the load fixes the kind, the layout is built from it, and the path and the
// changed flag are corrected last because the layout step touches both.
void CInterfaceType::OnInitDialog() {
  LoadFromDocument(m_pDoc->InterfaceType);
  UpdateFieldsForMIS();
  // UpdateFieldsForMIS has just put SIMSServer into the path for kind 0 and emptied it for kind 1,
  // so DataFilePath must go in afterwards. Type 11 is left out and keeps the SIMSServer that
  // LoadFromDocument read for it.
  if (m_nInterfaceType != 6 && m_nInterfaceType != 9 && m_nInterfaceType != 11)
    m_strPath = m_pDoc->DataFilePath;
  // UpdateFieldsForMIS sets the flag to 1 on each run; resetting it here makes it stand for
  // changes after opening.
  m_bChanged = 0;
}

// Also drops the SIMS 7 tick, so after a switch to another MIS OnOK stores 0 for it unless a later
// answer ticks it again.
void CInterfaceType::HideAllFields() {
  m_Shown.clear();
  m_Labels.clear();
  m_bUseSIMS7 = false;
}

// The kind comes from the document, not from the argument. Kinds 0 and 1 replace the passed
// interface type with 1 and 2; the others keep it. A kind outside 0 to 9, such as the initial 10,
// loads no texts and leaves the form empty of controls.
void CInterfaceType::LoadFromDocument(int interfaceType) {
  CParvistoPDoc& doc = *m_pDoc;
  m_nInterfaceType = interfaceType;
  m_nMISKind = doc.m_nMISKind;
  // Has to come before the switch, since it clears m_bUseSIMS7, which the SIMS case then reads
  // from the document.
  HideAllFields();
  switch (m_nMISKind) {
    case 0:
      m_strFirst = doc.SIMSQLLogin;
      m_strSecond = doc.SIMSQLPassword;
      m_strPath = doc.SIMSServer;
      SetAttendEntries({"SIMS.net"}, 0);
      m_bUseSIMS7 = doc.SIMSAttendance7 != 0;
      m_nInterfaceType = 1;
      UpdateFieldsForMIS();
      break;
    case 1:
      // AttendType is used directly as the index into these entries: 0 is Access, 1 is SQL Server.
      SetAttendEntries({"Microsoft Access", "SQL Server"}, doc.AttendType);
      m_strFirst = doc.SetID;
      m_strSQLLogin = doc.SQLLogin;
      m_strSQLPassword = doc.SQLPwd;
      m_strTableOwner = doc.TableOwner;
      m_strPath = doc.SIMSServer;
      m_bUseRepublic = doc.UseRepublic != 0;
      m_bAppendAreaCode = doc.ROIStd != 0;
      m_bUseOtherPhone = doc.UseROIOther != 0;
      m_bUseMotherHome = doc.UseROIMotherHome != 0;
      m_nInterfaceType = 2;
      m_nReadCodes = 0;
      break;
    case 2:
      m_strFirst = doc.G2Un;
      m_strSecond = doc.G2Pw;
      m_strPath = doc.DataFilePath;
      m_strID = doc.G2Url;
      m_strScope = doc.G2Sc;
      break;
    case 3:
      m_strFirst = doc.SheetFileName;
      m_strSecond = doc.SEEMISAttendPath;
      m_strAMTime = doc.AMrollcall;
      m_strPMTime = doc.PMrollcall;
      m_nReadCodes = 1;
      break;
    case 4:
      m_strFirst = doc.SheetFileName;
      m_strSecond = doc.SEEMISAttendPath;
      m_strPath = doc.SIMSServer;
      m_nReadCodes = 1;
      break;
    case 5:
      m_strFirst = doc.G2Un;
      m_strPath = doc.DataFilePath;
      break;
    case 6:
    case 7:
    case 8:
    case 9:
      m_strFirst = doc.G2Un;
      m_strSecond = doc.G2Pw;
      m_strPath = doc.DataFilePath;
      m_strID = doc.G2Url;
      m_strScope = doc.G2Sc;
      m_nReadCodes = 1;
      break;
    default: break;
  }
}

// Starts from an empty form and shows what the kind needs, so it can be run again at any time. It
// is not free of side effects on the data: kind 0 reloads the path and the SIMS 7 tick, kind 1
// empties the path, and kinds 3 and 4 reload the report paths from the document.
void CInterfaceType::UpdateFieldsForMIS() {
  CParvistoPDoc& doc = *m_pDoc;
  HideAllFields();
  m_bChanged = 1;
  m_nDisableRefresh = 0;
  m_nAttendType = m_nAttendSelection;
  m_bSecondPlain = false;
  const auto first = [this](const char* label) { Show(kFirstLabel, label), Show(kFirstField); };
  const auto second = [this](const char* label) { Show(kSecondLabel, label), Show(kSecondField); };
  const auto path = [this](const char* label, const char* example) {
    Show(kPathLabel, label), Show(kPathField);
    // An empty example is skipped because Show would still make the control visible.
    if (*example) Show(kPathExample, example);
  };
  switch (m_nMISKind) {
    case 0:
      Show(kLoginLabel, "Login to SIMS .net using");
      first("Login name");
      second("Password");
      path("Path to SIMS Server", "eg S:\\SIMS or F:\\Apps\\SIMS");
      m_strPath = doc.SIMSServer;
      Show(kAttendLabel, "Attendance type"), Show(kAttendBox);
      // SIMS uses 2 whatever entry the box has; the selection itself is left as it is.
      m_nAttendType = 2;
      Show(kBrowsePath);
      Show(kUseSIMS7);
      // With nothing stored yet, meaning no path, login or password, the box opens ticked even
      // though the document says 0. Once one of the three is filled, the stored flag decides.
      m_bUseSIMS7 = doc.SIMSAttendance7 != 0 ||
                    (m_strPath.empty() && m_strFirst.empty() && m_strSecond.empty());
      break;
    case 1:
      first("Set ID");
      // The path, the SQL login and the table owner belong to SQL Server, entry 1. With Access,
      // entry 0, they stay hidden.
      if (m_nAttendType == 1)
        path("Path to CMIS (or shared area)", "eg M:\\Admin or F:\\Apps\\Facility");
      m_strPath.clear();
      Show(kAttendLabel, "Database type"), Show(kAttendBox);
      m_nSIMS7 = 0;
      Show(kBrowsePath);
      Show(kSQLPasswordLabel, "Password"), Show(kSQLPassword);
      if (m_nAttendType == 1) {
        Show(kSQLLoginLabel, "CMIS SQL Login name"), Show(kSQLLogin);
        Show(kTableOwnerLabel, "Table Owner"), Show(kTableOwner);
      }
      Show(kUseRepublic);
      // The three dependent boxes appear with the Republic box; OnUseRepublic keeps the same rule
      // when it is clicked.
      if (m_bUseRepublic) Show(kUseOtherPhone), Show(kAppendAreaCode), Show(kUseMotherHome);
      break;
    case 2:
      Show(kLoginLabel, "Please enter your Integris G2 credentials");
      first("G2 Username");
      second("G2 Password");
      path("Path to shared folder", "");
      Show(kAttendLabel, "G2 URL"), Show(kIDField);
      Show(kAMLabel, "G2 Scope"), Show(kScopeField);
      m_nSIMS7 = 0;
      Show(kBrowsePath);
      break;
    case 3:
      Show(kLoginLabel, "Paths to report files");
      first("Contacts Report");
      second("Attendance Report");
      // The second field holds a file path for this kind, so it is shown readable instead of
      // masked.
      m_bSecondPlain = true;
      Show(kAMLabel, std::string(23, ' ') + "AM Rollcall time"), Show(kAMTime);
      m_nSIMS7 = 0;
      m_strFirst = doc.SheetFileName;
      m_strSecond = doc.SEEMISAttendPath;
      Show(kBrowseContacts), Show(kBrowseAttendance);
      Show(kPMLabel, "PM Rollcall time"), Show(kPMTime);
      break;
    case 4:
      first("Paths to report files:");
      // This label carries a sample path as its text; no second entry field goes with it.
      Show(kSecondLabel, "Q:\\WSDataLive\\ParvistoExport");
      m_nSIMS7 = 0;
      m_strFirst = doc.SheetFileName;
      Show(kBrowseContacts);
      break;
    case 5:
      first("Progresso ID");
      path("Path to shared folder", "");
      Show(kBrowsePath);
      break;
    case 6:
    case 7:
    case 8:
      first("Username");
      second("Password");
      path("Path to shared folder", "");
      if (m_nMISKind == 7) {
        Show(kAttendLabel, "Scholarpack School ID"), Show(kIDField);
        Show(kAMLabel, "Scholarpack URL"), Show(kScopeField);
      }
      if (m_nMISKind == 8) Show(kAttendLabel, "TeacherCenter School ID"), Show(kIDField);
      Show(kBrowsePath);
      break;
    case 9:
      path("Path to shared folder", "");
      Show(kAttendLabel, "Integris DataShare ID"), Show(kIDField);
      Show(kBrowsePath);
      break;
    default: break;
  }
}

// The whole layout is rebuilt because the CMIS form differs by entry. For CMIS this also empties
// the path.
void CInterfaceType::OnSelectAttendType(int entry) {
  m_nAttendSelection = entry;
  UpdateFieldsForMIS();
}

// The SQL fields, the scope and the roll call times are not touched and keep their texts across a
// change of MIS.
void CInterfaceType::ClearEntryFields() {
  m_strFirst.clear();
  m_strSecond.clear();
  m_strPath.clear();
  m_strID.clear();
}

// Sets the numbers, prepares box and texts, then rebuilds the layout. A kind that is not in the
// table leaves both numbers alone, so the old layout is built again. Choosing CMIS preselects SQL
// Server, entry 1, and the rebuild then shows its login and path fields.
void CInterfaceType::SelectMISKind(int misKind) {
  for (const RadioButton& b : RadioButtons()) {
    if (b.misKind != misKind) continue;
    m_nInterfaceType = b.interfaceType;
    m_nMISKind = b.misKind;
  }
  switch (misKind) {
    case 0: SetAttendEntries({"SIMS .net"}, 0); break;
    case 1:
      Show(kAttendLabel);
      SetAttendEntries({"Microsoft Access", "SQL Server"}, 1);
      m_strFirst.clear();
      break;
    case 3:
      m_strFirst.clear();
      Show(kFirstField), Show(kAMLabel), Show(kPMLabel), Show(kAMTime), Show(kPMTime);
      break;
    case 2:
    case 4:
    case 5: ClearEntryFields(); break;
    case 6:
    case 7:
    case 8:
    case 9:
      ClearEntryFields();
      m_nReadCodes = 1;
      break;
    default: break;
  }
  // The rebuild comes after the entries and texts are set, since it copies the box selection into
  // m_nAttendType.
  m_bChanged = 1;
  HideAllFields();
  UpdateFieldsForMIS();
  if (misKind == 6) DeleteProgressoHelperFiles();
}

void CInterfaceType::OnSelectSIMS() { SelectMISKind(0); }
void CInterfaceType::OnSelectCMIS() { SelectMISKind(1); }
void CInterfaceType::OnSelectIntegrisG2() { SelectMISKind(2); }
void CInterfaceType::OnSelectSEEMIS() { SelectMISKind(3); }
void CInterfaceType::OnSelectWautonSamuel() { SelectMISKind(4); }
void CInterfaceType::OnSelectProgresso() { SelectMISKind(5); }
void CInterfaceType::OnSelectProgressoREST() { SelectMISKind(6); }
void CInterfaceType::OnSelectScholarpack() { SelectMISKind(7); }
void CInterfaceType::OnSelectTeacherCentre() { SelectMISKind(8); }
void CInterfaceType::OnSelectDataShare() { SelectMISKind(9); }

// The names are matched without regard to case and a file that isn't there is passed over, so
// choosing the MIS repeatedly does no harm.
void CInterfaceType::DeleteProgressoHelperFiles() {
  const std::string folder = SettingsJoin(m_pDoc->GetAppPath(), "Progresso");
  for (const char* name : {"SercoProgresso.dll", "Fennimor.exe", "NLog.dll"}) {
    const std::string found = pv::FindFileNoCase(folder, name);
    if (!found.empty()) SettingsDeleteFile(found);
  }
}

// Returns an empty string when no folder was chosen, which callers take as "keep the old path".
// Kinds other than 0, 1 and 4 get an empty title.
std::string CInterfaceType::BrowseForFolder() {
  std::string title;
  if (m_nMISKind == 0) title = "Enter path to SIMS: eg(S:\\SIMS\\";
  if (m_nMISKind == 1) title = "Enter path to CMIS Admin: eg(S:\\Admin\\";
  if (m_nMISKind == 4) title = "Enter path to Vadide Zuzuze: eg. (Q:\\WSDataLive\\ParvistoExport)";
  std::string folder;
  if (!m_pDoc->Prompter().ChooseFolder(title, folder)) return std::string();
  return folder;
}

void CInterfaceType::OnBrowsePath() {
  const std::string folder = BrowseForFolder();
  if (!folder.empty()) {
    m_strPath = folder;
    OnFieldChanged();
  }
}

std::string CInterfaceType::ChooseReportFile() {
  const std::string& current = m_pDoc->SheetFileName;
  // The dialog starts at the current report when its name ends in txt in any case, as
  // "Contacts.TXT" does, and otherwise at the pattern "*.txt". The length test comes first because
  // substr with a wrapped start position would throw on a shorter name.
  std::string path = current.size() >= 3 && Lower(current.substr(current.size() - 3)) == "txt"
                         ? current
                         : std::string("*.txt");
  if (!m_pDoc->Prompter().ChooseFile("txt", kReportFilter, false, path)) return std::string();
  return path;
}

void CInterfaceType::OnBrowseContactsReport() {
  // Type 11 takes a folder here instead of a report file, and the choice stays in the form without
  // going to the document.
  if (m_nInterfaceType == 11) {
    const std::string folder = BrowseForFolder();
    if (!folder.empty()) m_strFirst = folder;
    return;
  }
  const std::string file = ChooseReportFile();
  if (file.empty()) return;
  // Stored at once, not at OK: UpdateFieldsForMIS refills the first field from SheetFileName, so a
  // path kept just in the form would be lost at the next rebuild.
  m_pDoc->SheetFileName = file;
  m_strFirst = file;
}

void CInterfaceType::OnBrowseAttendanceReport() {
  const std::string file = ChooseReportFile();
  if (file.empty()) return;
  m_pDoc->SEEMISAttendPath = file;
  m_strSecond = file;
  OnFieldChanged();
}

// The messages are advice and leave the tick in place. A user who is no administrator gets message
// 400; an administrator gets 399 when the document already has both login and password.
void CInterfaceType::OnUseSIMS7(bool ticked) {
  m_bUseSIMS7 = ticked;
  if (!ticked) return;
  CParvistoPDoc& doc = *m_pDoc;
  doc.WriteLog("SIMS 7 check box ticked");
  if (!doc.IsUserAdmin()) {
    doc.WriteLog("NON-Administrator user logged in -warning given");
    doc.ShowErrorMessage(400);
    return;
  }
  doc.WriteLog("Administrator user logged in");
  if (!doc.SIMSQLLogin.empty() && !doc.SIMSQLPassword.empty()) doc.ShowErrorMessage(399);
}

// Changes the shown controls directly instead of rebuilding the layout, which for CMIS would empty
// the path the user has entered.
void CInterfaceType::OnUseRepublic(bool ticked) {
  m_bUseRepublic = ticked;
  for (int control : {kUseOtherPhone, kAppendAreaCode, kUseMotherHome}) {
    if (ticked)
      m_Shown.insert(control);
    else
      m_Shown.erase(control);
  }
}

void CInterfaceType::OnUseOtherPhone(bool ticked) {
  m_bUseOtherPhone = ticked;
  // Written to the document on the click, unlike the Republic and area code boxes, which wait for
  // OnOK.
  m_pDoc->UseROIOther = ticked ? 1 : 0;
}

void CInterfaceType::OnUseMotherHome(bool ticked) {
  m_bUseMotherHome = ticked;
  m_pDoc->UseROIMotherHome = ticked ? 1 : 0;
}

void CInterfaceType::OnFieldChanged() { m_bChanged = 1; }

void CInterfaceType::OnHelp() {
  m_pDoc->Opener().Open("https://" + m_pDoc->m_strWebHost + "/2006/help/logged_in/");
}

// Stores the numbers and flags for each MIS, but checks entries for SIMS alone. The other texts
// are not written here; they remain in the members after DoModal returns.
bool CInterfaceType::OnOK() {
  CParvistoPDoc& doc = *m_pDoc;
  m_nSIMS7 = m_bUseSIMS7 ? 1 : 0;
  doc.SIMSAttendance7 = m_nSIMS7;
  doc.SIMSDOTNETDLL = m_nSIMS7;
  doc.InterfaceType = m_nInterfaceType;
  doc.ROIStd = m_bAppendAreaCode ? 1 : 0;
  doc.UseRepublic = m_bUseRepublic ? 1 : 0;
  doc.UseROIOther = m_bUseOtherPhone ? 1 : 0;
  doc.PhoenixName = 0;
  doc.m_nMISKind = m_nMISKind;
  m_nAttendType = m_nAttendSelection;
  if (m_nMISKind != 0) return true;

  bool stays = false;
  // Puts back the fixed SIMS value that the copy of the box selection above has just replaced.
  m_nAttendType = 2;
  // A refusal notes that the dialog stays open but doesn't leave the function. With login and
  // password both empty, two messages come one after the other, the steps below still run, and the
  // result is false.
  const auto refuse = [&doc, &stays](const char* message) {
    doc.MessageBox(message, "Parvisto", MB_OK);
    stays = true;
  };
  if (m_strFirst.empty()) refuse("Please enter SIMS Database Login name");
  if (m_strSecond.empty()) refuse("Please enter SIMS Database Login password");
  if (m_strPath.empty())
    refuse("Please enter the path to your SIMS server");
  else if (IsConnectIniMissing(m_strPath))
    refuse("No valid SIMS installation found\nPlease enter the path to your SIMS server");
  doc.SIMSServer = m_strPath;
  doc.WriteLog("SIMS Server path: " + m_strPath);
  doc.CopyConnectINI();
  // Tested again because CopyConnectINI may have changed the outcome. The search starts in
  // "Program Files" and goes on to the x86 folder if Connect.INI is still not in the application
  // folder. It has no bearing on the result, which the checks above have settled.
  if (IsConnectIniMissing(m_strPath)) {
    doc.WriteLog("Wasnt able to find connect.ini at SIMS Server path: " + m_strPath);
    doc.FindSIMSConnectINI("Program Files");
    if (pv::FindFileNoCase(doc.GetAppPath(), "Connect.INI").empty())
      doc.FindSIMSConnectINI("Program Files (x86)");
  }
  return !stays;
}

// The keys must match those in FromFields and Restore, where a misspelt one would quietly keep the
// old value. InterfaceType, ReadCodes and Changed are read back by Restore alone. The layout isn't
// sent, as it follows from the kind and the selection.
std::map<std::string, std::string> CInterfaceType::ToFields() const {
  const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
  return {{"InterfaceType", std::to_string(m_nInterfaceType)},
          {"MISKind", std::to_string(m_nMISKind)},
          {"AttendSelection", std::to_string(m_nAttendSelection)},
          {"ReadCodes", std::to_string(m_nReadCodes)},
          {"Changed", std::to_string(m_bChanged)},
          {"First", m_strFirst},
          {"Second", m_strSecond},
          {"Path", m_strPath},
          {"SQLLogin", m_strSQLLogin},
          {"SQLPassword", m_strSQLPassword},
          {"TableOwner", m_strTableOwner},
          {"ID", m_strID},
          {"AMTime", m_strAMTime},
          {"PMTime", m_strPMTime},
          {"Scope", m_strScope},
          {"UseSIMS7", flag(m_bUseSIMS7)},
          {"UseRepublic", flag(m_bUseRepublic)},
          {"AppendAreaCode", flag(m_bAppendAreaCode)},
          {"UseOtherPhone", flag(m_bUseOtherPhone)},
          {"UseMotherHome", flag(m_bUseMotherHome)}};
}

// The kind goes first because SelectMISKind empties texts, then the box entry, because its rebuild
// can empty the path; the answer's texts follow and survive. For example, kind 1 with entry 0
// preselects SQL Server, then switches to Access, then fills in the fields.
void CInterfaceType::FromFields(const std::map<std::string, std::string>& fields) {
  const int kind = IntField(fields, "MISKind", m_nMISKind);
  if (kind != m_nMISKind) SelectMISKind(kind);
  const int selection = IntField(fields, "AttendSelection", m_nAttendSelection);
  if (selection != m_nAttendSelection) OnSelectAttendType(selection);
  // Taken after the two handlers, so the comparison below sees what the answer's texts change and
  // not what the handlers cleared.
  const std::string second = m_strSecond, path = m_strPath;
  m_strFirst = Field(fields, "First", m_strFirst);
  m_strSecond = Field(fields, "Second", m_strSecond);
  m_strPath = Field(fields, "Path", m_strPath);
  m_strSQLLogin = Field(fields, "SQLLogin", m_strSQLLogin);
  m_strSQLPassword = Field(fields, "SQLPassword", m_strSQLPassword);
  m_strTableOwner = Field(fields, "TableOwner", m_strTableOwner);
  m_strID = Field(fields, "ID", m_strID);
  m_strAMTime = Field(fields, "AMTime", m_strAMTime);
  m_strPMTime = Field(fields, "PMTime", m_strPMTime);
  m_strScope = Field(fields, "Scope", m_strScope);
  if (m_strSecond != second || m_strPath != path) OnFieldChanged();
  // Set directly and not through OnUseSIMS7, which would bring up its message boxes for each
  // answer.
  m_bUseSIMS7 = IntField(fields, "UseSIMS7", m_bUseSIMS7) != 0;
  const bool republic = IntField(fields, "UseRepublic", m_bUseRepublic) != 0;
  // The handlers run on a real change, so an answer that repeats the current state leaves the
  // shown controls and the document alone.
  if (republic != m_bUseRepublic) OnUseRepublic(republic);
  m_bAppendAreaCode = IntField(fields, "AppendAreaCode", m_bAppendAreaCode) != 0;
  const bool other = IntField(fields, "UseOtherPhone", m_bUseOtherPhone) != 0;
  if (other != m_bUseOtherPhone) OnUseOtherPhone(other);
  const bool mother = IntField(fields, "UseMotherHome", m_bUseMotherHome) != 0;
  if (mother != m_bUseMotherHome) OnUseMotherHome(mother);
}

// Sets the kind directly, because SelectMISKind would empty texts and delete the Progresso helper
// files. The layout is built before the texts go in, since it overwrites some of them.
void CInterfaceType::Restore(const std::map<std::string, std::string>& fields) {
  m_nMISKind = IntField(fields, "MISKind", m_nMISKind);
  m_nInterfaceType = IntField(fields, "InterfaceType", m_nInterfaceType);
  m_nReadCodes = IntField(fields, "ReadCodes", m_nReadCodes);
  if (m_nMISKind == 0) SetAttendEntries({"SIMS .net"}, 0);
  if (m_nMISKind == 1) SetAttendEntries({"Microsoft Access", "SQL Server"}, 1);
  // Replaces the default entry set just above, and must precede the rebuild, which shows the CMIS
  // fields by it.
  m_nAttendSelection = IntField(fields, "AttendSelection", m_nAttendSelection);
  UpdateFieldsForMIS();
  std::map<std::string, std::string> texts = fields;
  texts.erase("MISKind");
  texts.erase("AttendSelection");
  // With these two already equal to the answer, FromFields finds no difference and doesn't call
  // OnFieldChanged.
  m_strSecond = Field(fields, "Second", m_strSecond);
  m_strPath = Field(fields, "Path", m_strPath);
  // Cleared so that a stored 1 counts as a change and OnUseRepublic shows the dependent boxes. The
  // next two are preset for the opposite reason: no difference means that their handlers don't
  // write to the document.
  m_bUseRepublic = false;
  m_bUseOtherPhone = IntField(fields, "UseOtherPhone", 0) != 0;
  m_bUseMotherHome = IntField(fields, "UseMotherHome", 0) != 0;
  FromFields(texts);
  // Comes last because the rebuild has set the flag to 1.
  m_bChanged = IntField(fields, "Changed", m_bChanged);
}

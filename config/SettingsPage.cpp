/*
 * Shows and edits the general settings: which sessions are searched, their code lists, the
 * location, the update mode, the interface to the school's system and the proxy. OnInitDialog
 * copies the document's values into the page, the click handlers change those copies, and OnOK
 * writes them back and saves. OnChangeInterface and OnProxySettings work differently: they change
 * the document and save at once, so cancelling the sheet does not undo them. SetDocument or
 * DoModal must supply the document before the handlers run.
 */
#include "config/SettingsPage.h"

#include <cstdio>
#include <cstdlib>

#include "config/InterfaceType.h"
#include "config/NewInstall.h"
#include "config/ProxySettingsRules.h"
#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"

namespace {

// Brings a time such as "8.45" into the form "8:45".
std::string DotsToColons(std::string text) {
  for (char& c : text)
    if (c == '.') c = ':';
  return text;
}

}  // namespace

int CSettingsPage::SetDocument(CParvistoPDoc* doc) {
  m_pDoc = doc;
  // A page inside a sheet is not run alone, which lets OnChangeInterface end that sheet.
  m_bRunAlone = 0;
  return 0;
}

int CSettingsPage::DoModal(CParvistoPDoc* doc, int runAlone) {
  m_pDoc = doc;
  m_bRunAlone = runAlone;
  std::map<std::string, std::string> fields = {{"Mode", std::to_string(runAlone)}};
  return doc->Prompter().RunDialog("CSettingsPage", fields);
}

// Takes up to five codes, each closed by a semicolon: "A;B;" fills two fields and leaves the
// others untouched. An empty code ends the split.
void CSettingsPage::SplitCodeList(const std::string& list, std::array<std::string, 5>& fields) {
  std::string rest = list;
  size_t filled = 0;
  size_t at = rest.find(';');
  while (at != std::string::npos && at > 0 && filled < fields.size()) {
    fields[filled++] = rest.substr(0, at);
    rest.erase(0, at + 1);
    at = rest.find(';');
  }
}

// Skips empty fields and closes each code with a semicolon, the form SplitCodeList reads. Fields
// "A", "", "B" give "A;B;", so a gap is closed up on the next load.
std::string CSettingsPage::JoinCodeList(const std::array<std::string, 5>& fields) {
  std::string list;
  for (const std::string& f : fields)
    if (!f.empty()) list += f + ";";
  return list;
}

std::string CSettingsPage::ConnectionText(int https) {
  return https == 1 ? "Secure connection enabled"
                    : "Standard connection - please try to enable 'Secure' connection";
}

std::string CSettingsPage::InterfaceText(int interfaceType) {
  const char* prefix = "Parvisto is currently interfaced with ";
  switch (interfaceType) {
    case 1: return std::string(prefix) + "Capita SIMS";
    case 2: return std::string(prefix) + "Facility CMIS";
    case 8: return std::string(prefix) + "SEEMIS";
    case 11: return std::string(prefix) + "Vadide Zuzuze";
    case 12: return std::string(prefix) + "Integris G2 / S2";
    case 16: return std::string(prefix) + "Progresso";
    case 17: return std::string(prefix) + "Scholarpack";
    case 18: return std::string(prefix) + "Progresso REST API";
    case 19: return std::string(prefix) + "Teacher Centre";
    case 20: return std::string(prefix) + "Integris DataShare";
    default: return "** CAUTION PARVISTO NOT interfaced to any system **";
  }
}

std::string CSettingsPage::UpdateText(int mode) {
  switch (mode) {
    case 1: return "Automatic updates are enabled (recommended) Setting 1";
    case 2: return "Automatic updates are enabled (recommended) Setting 2)";
    default: return "Automatic updates are disabled";
  }
}

// Uses the document for connection and interface but the page's own copy for the update mode, so
// that text shows a choice not yet stored.
void CSettingsPage::UpdateStatusTexts() {
  m_strConnection = ConnectionText(m_pDoc->m_bSecureLink);
  m_strInterface = InterfaceText(m_pDoc->InterfaceType);
  m_strUpdate = UpdateText(m_nAutoUpdate);
}

// The absence codes serve the morning, afternoon and lesson boxes, so one of the three is enough
// to open their row. The two number rows also need lessons to be on offer.
void CSettingsPage::EnableRows() {
  const auto& b = m_Boxes;
  m_RowEnabled[kAbsence] = b[kAM] || b[kPM] || b[kLesson];
  m_RowEnabled[kLateCodes] = b[kLate] || b[kLatePM] || b[kLateLesson];
  m_RowEnabled[kLessonNumbers] = m_bLessonOffered && b[kLesson];
  m_RowEnabled[kLateLessonNumbers] = m_bLessonOffered && b[kLateLesson];
}

void CSettingsPage::OnInitDialog() {
  CParvistoPDoc& doc = *m_pDoc;
  if (m_bRunAlone) doc.WriteLog("OK button showing");
  // Both lesson boxes start at 0 and take the document's values only where lessons are offered.
  m_Boxes = {doc.AM != 0, doc.PM != 0, doc.LATE != 0, doc.LATEPM != 0, 0, 0};
  m_bLessonOffered = (doc.InterfaceType == 1 && doc.SIMSAttendance7 == 1) ||
                     (doc.InterfaceType == 2 && doc.m_strSchID == doc.DemoSchoolID);
  if (m_bLessonOffered) {
    m_Boxes[kLesson] = doc.LESSON != 0;
    m_Boxes[kLateLesson] = doc.LATELESSON != 0;
  }
  // A country outside 0 to 5 becomes -1, for example 7, and OnOK stores that -1 unless a location
  // is chosen.
  m_nLocation = doc.Country >= 0 && doc.Country <= 5 ? doc.Country : -1;
  m_nWSID = doc.WSID;
  m_nAutoUpdate = doc.AutoUpdate;
  SplitCodeList(doc.ReasonCodes, m_Fields[kAbsence]);
  SplitCodeList(doc.LessonCodes, m_Fields[kLessonNumbers]);
  SplitCodeList(doc.LateCodes, m_Fields[kLateCodes]);
  SplitCodeList(doc.LateLessonCodes, m_Fields[kLateLessonNumbers]);
  // Must precede the two assignments below, which replace its results for the code rows. With the
  // lesson box alone ticked, the absence row opens disabled until a click runs EnableRows again.
  EnableRows();
  // On opening the code rows follow the session boxes alone.
  m_RowEnabled[kAbsence] = doc.AM || doc.PM;
  m_RowEnabled[kLateCodes] = doc.LATE || doc.LATEPM;
  UpdateStatusTexts();
}

void CSettingsPage::OnSessionClicked(int box) {
  (void)box;
  // Reads m_Boxes, so the new state of the box must be in there before this handler is called.
  EnableRows();
  SetModified();
}

void CSettingsPage::OnEditAutoUpdate() {
  SetModified();
  // Each click moves on through 0, 1, 2 and back to 0. The step from 2 reaches 3, which brings up
  // the advice and turns updates off. The document learns of it only in OnOK.
  if (++m_nAutoUpdate == 3) {
    m_pDoc->MessageBox("Please keep Automatic Updates enabled, unless advised by Parvisto Support",
                       "Parvisto", MB_OK);
    m_nAutoUpdate = 0;
  }
  UpdateStatusTexts();
}

void CSettingsPage::OnChangeInterface() {
  CParvistoPDoc& doc = *m_pDoc;
  CInterfaceType dlg(nullptr);
  if (dlg.DoModal(&doc, 1) != IDOK) return;
  // The dialog has set the document's MIS kind to that of the chosen type.
  const int kind = doc.m_nMISKind;
  // The dialog's texts mean different things for each kind: the first is a user name for kind 2,
  // but a path to be shortened for kind 4.
  switch (kind) {
    case 2:
    case 6:
    case 7:
    case 8:
    case 9:
      doc.G2Url = dlg.m_strID;
      doc.G2Un = dlg.m_strFirst;
      doc.G2Pw = dlg.m_strSecond;
      doc.G2Sc = dlg.m_strScope;
      doc.DataFilePath = dlg.m_strPath;
      break;
    case 5:
      doc.G2Un = dlg.m_strFirst;
      doc.DataFilePath = dlg.m_strPath;
      break;
    case 4: {
      // A folder chosen on this system has "/" where the school's mapped drive has "\\".
      const size_t slash = dlg.m_strFirst.find_last_of("\\/");
      // Drops the last part of the path: S:\MIS\data.mdb gives S:\MIS. A text without a separator
      // gives an empty path.
      doc.DataFilePath =
          slash == std::string::npos ? std::string() : dlg.m_strFirst.substr(0, slash);
      break;
    }
    case 3:
      doc.SEEMISAttendPath = dlg.m_strSecond;
      doc.AMrollcall = DotsToColons(dlg.m_strAMTime);
      doc.PMrollcall = DotsToColons(dlg.m_strPMTime);
      break;
    default: break;
  }
  // For kind 3 the second text is the path stored above and not a password, so the SQL login and
  // password keep their earlier values.
  if (kind != 3) {
    doc.SIMSQLLogin = dlg.m_strFirst;
    doc.SIMSQLPassword = dlg.m_strSecond;
  }
  doc.SIMSServer = dlg.m_strPath;
  doc.IgnoreDayNos = 0;
  doc.InterfaceType = dlg.m_nInterfaceType;
  doc.AttendType = dlg.m_nAttendType;
  doc.DisableRefresh = dlg.m_nDisableRefresh;
  doc.ReadINICodes = dlg.m_nReadCodes;
  doc.SetID = dlg.m_strFirst;
  doc.SQLLogin = dlg.m_strSQLLogin;
  doc.SQLPwd = dlg.m_strSQLPassword;
  doc.TableOwner = dlg.m_strTableOwner;
  // A new MIS (or a new place of its data) needs its data sources set up again.
  const bool typeChosen = dlg.m_bChanged != 0;
  if (typeChosen) {
    // Interface types 1 and 2 use the path whatever their kind. A kind named in neither branch,
    // such as 4 with another type, passes an empty location.
    std::string location;
    if (kind == 2 || kind == 5 || kind == 6 || kind == 7 || kind == 8 || kind == 9 ||
        doc.InterfaceType == 1 || doc.InterfaceType == 2)
      location = dlg.m_strPath;
    else if (kind == 3)
      location = dlg.m_strFirst;
    CNewInstall install(nullptr);
    install.SetupDataSources(location, &doc, nullptr);
  }
  // Worked out afresh on each confirmed dialog, so an earlier WriteBack value does not survive
  // even if the type stayed the same.
  if (doc.InterfaceType == 1)
    doc.WriteBack = doc.AttendType == 1 ? 3 : 2;
  else if (doc.InterfaceType == 2)
    doc.WriteBack = 2;
  else
    doc.WriteBack = 3;
  UpdateStatusTexts();
  doc.SaveSettings(0);
  if (typeChosen) {
    doc.DeleteCMISRelations();
    doc.m_bNewDayRequested = 1;
    // Ending as Cancel keeps the sheet from running OnOK on its pages, which would write values
    // read before the change over the new setup. Run alone, the page has no sheet to end.
    if (!m_bRunAlone) EndSheetAsCancel();
  }
}

void CSettingsPage::OnProxySettings() {
  CParvistoPDoc& doc = *m_pDoc;
  std::map<std::string, std::string> fields = ProxyFieldsFromDocument(doc);
  fields["BeforeLogin"] = "0";
  // Anything but OK leaves before the document is touched.
  if (doc.Prompter().RunDialog("CProxySettingsDlg", fields) != IDOK) return;
  StoreProxyFields(doc, fields);
  // The proxy fields include the secure link, on which the connection text depends.
  UpdateStatusTexts();
  doc.SaveSettings(0);
}

void CSettingsPage::OnOK() {
  CParvistoPDoc& doc = *m_pDoc;
  doc.WriteLog("OK pressed in SettingsPage:");
  const auto& b = m_Boxes;
  char line[200];
  // Eight numbers of at most 11 characters and 56 characters of labels make 144, which fits the
  // buffer.
  std::snprintf(line, sizeof line,
                "AM=%d PM=%d LATEAM=%d LATEPM=%d LESSON=%d LOCATION=%d AUTOUPD=%d WSID=%d", b[kAM],
                b[kPM], b[kLate], b[kLatePM], b[kLesson], m_nLocation, m_nAutoUpdate, m_nWSID);
  doc.WriteLog(line);
  // Joined once, so the log, the document and the warnings below all work from the same text.
  const std::string absence = JoinCodeList(m_Fields[kAbsence]);
  const std::string lates = JoinCodeList(m_Fields[kLateCodes]);
  const std::string lessons = JoinCodeList(m_Fields[kLessonNumbers]);
  const std::string lateLessons = JoinCodeList(m_Fields[kLateLessonNumbers]);
  doc.WriteLog("Absence codes: " + absence);
  doc.WriteLog("Lates codes: " + lates);
  doc.WriteLog("Lesson codes: " + lessons);
  doc.WriteLog("Late lesson codes: " + lateLessons);
  doc.ReasonCodes = absence;
  doc.AM = b[kAM];
  doc.PM = b[kPM];
  doc.Country = m_nLocation;
  doc.WSID = m_nWSID;
  // The number and its text form are set together so that they agree.
  doc.m_strWSID = std::to_string(m_nWSID);
  doc.LATE = b[kLate];
  doc.LATEPM = b[kLatePM];
  doc.LateCodes = lates;
  doc.LessonCodes = lessons;
  doc.LESSON = b[kLesson];
  doc.LATELESSON = b[kLateLesson];
  doc.LateLessonCodes = lateLessons;
  doc.AutoUpdate = m_nAutoUpdate;
  doc.SaveSettings(0);

  // The settings are already saved at this point: a warning informs the user but does not hold
  // back or undo the change.
  auto warn = [&doc](const char* log, const char* message) {
    doc.WriteLog(log);
    doc.MessageBox(message, "Parvisto", MB_OK);
  };
  if ((b[kAM] || b[kPM]) && absence.empty())
    warn("No absence codes selected - warning given",
         "Warning: No absence codes have been selected to search on\n\nPlease add a code or "
         "untick the selection");
  if ((b[kLate] || b[kLatePM]) && lates.empty())
    warn("No late codes selected - warning given",
         "Warning: No late codes have been selected to search on\n\nPlease add a code or untick "
         "the selection");
  // A lesson search needs absence codes as well as lesson numbers, so each is checked. With a
  // morning and a lesson box ticked and no absence codes, the user gets a warning for both
  // searches.
  if (b[kLesson]) {
    if (absence.empty())
      warn("No absence codes selected for lesson search - warning given",
           "Warning: No absence codes have been selected for lesson search\n\nPlease add a code "
           "or untick the selection");
    if (lessons.empty())
      warn("No Lessons selected - warning given",
           "Warning: No lessons have been selected to search on\n\nPlease add a lesson number or "
           "untick the selection");
  }
}

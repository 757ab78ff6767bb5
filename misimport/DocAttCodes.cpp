// The document's attendance-code table: its loading at start-up and the check of an
// entered reason code.
#include <cctype>
#include <cstdio>
#include <map>

#include "cmis/CMIS.h"
#include "core/AttendanceCodeFile.h"
#include "core/ParvistoPDoc.h"
#include "mis/HelperReaders.h"
#include "misimport/AttCodeSources.h"
#include "misimport/DefaultAttCodes.h"
#include "platform/PlainFile.h"
#include "platform/Prompter.h"

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

int CreateAttCodeArrayCMIS(CParvistoPDoc& doc) {
  if (doc.OpenCMISDatabase() == 0) {
    doc.MessageBox("Failed to connect to CMIS database", "Parvisto", MB_OK);
    doc.WriteLog("Could not open CMIS database - check datasource");
    std::map<std::string, std::string> fields = {{"Mode", "1"}};
    if (doc.Prompter().RunDialog("CSettingsPage", fields) == IDOK) {
      doc.MessageBox("Settings changed - please restart application", "Parvisto", MB_OK);
      doc.WriteLog("Settings amended - restart to try again");
      return 2;
    }
    doc.MessageBox("Settings not changed - Unable to connect to CMIS", "Parvisto", MB_OK);
    return 1;
  }
  if (doc.ReadINICodes != 0) {
    const std::int64_t length = doc.OpenAttCodesFile(doc.SIMSServer + "\\Parvisto");
    if (length == 0) {
      doc.ReadINICodes = 0;
      doc.CloseAttCodesFile();
      return 0;
    }
    if (length < 0) {
      doc.MessageBox("Failed to open attendance code file", "Parvisto", MB_OK);
      return 0;
    }
    doc.ReadINIAttendanceCodesSkipping();
    // The file's codes carry no category values; without them no absence is found.
    CCMIS().FillCategoryValues(&doc);
    return 0;
  }
  CCMIS().CreateAttCodeArray(&doc);
  doc.SaveSettings(0);
  return 0;
}

}  // namespace

// The reading of Attcodes.ini that SIMS and CMIS schools use: a line whose code or
// description is empty is rejected and logged; the file is closed afterwards.
int CParvistoPDoc::ReadINIAttendanceCodesSkipping() {
  std::vector<AttendanceCodeEntry> lines(kAttendanceCodeCapacity);
  // Interface type 0 reads with the separator "-", as every school but SEEMIS.
  const int read =
      CAttendanceCodeFile::Read(m_pAttCodesFile, 0, lines.data(), kAttendanceCodeCapacity,
                                [this](const std::string& l) { WriteLog(l); });
  int stored = 0;
  for (int i = 0; i < read; ++i) {
    if (lines[i].Code.empty() || lines[i].Name.empty()) {
      WriteLog("Rejected Code : " + lines[i].Code + " Name: " + lines[i].Name);
      continue;
    }
    m_AttCodes[stored].Code = lines[i].Code;
    m_AttCodes[stored].Name = lines[i].Name;
    ++stored;
  }
  WriteLog("**** INI FILE ATTENDANCE CODES ****");
  return stored;
}

void CParvistoPDoc::CloseAttCodesFile() { m_pAttCodesFile.reset(); }

int CParvistoPDoc::CreateAttCodeArray() {
  for (AttendanceCodeEntry& entry : m_AttCodes) entry = AttendanceCodeEntry();
  switch (InterfaceType) {
    case 1: return misimport::CreateAttCodeArraySIMS(*this);
    case 2: return CreateAttCodeArrayCMIS(*this);
    case 8:
    case 10:
    case 11: {
      // The school's own list, or the built-in one of its interface type in a new file.
      const std::int64_t length = OpenAttCodesFile(DataFilePath);
      if (length < 0) {
        MessageBox("Failed to open attendance code file", "Parvisto", MB_OK);
        return 0;
      }
      if (length == 0) WriteAttCodesFile(DefaultAttCodesText(InterfaceType));
      ReadINIAttendanceCodes();
      return 0;
    }
    default: break;
  }
  switch (m_nMISKind) {
    case 2: return misimport::CreateAttCodeArrayG2(*this);
    case 5: LoadAttendanceCodesXML(); return 0;
    case 6:
    case 7:
    case 8:
    case 9: {
      CScholarpack reader(this);
      reader.CheckAttendanceCodeFile();
      return 0;
    }
    default: return 0;
  }
}

int CParvistoPDoc::OpenCMISDatabase() {
  if (!CCMIS::IsValidTableOwner(TableOwner)) {
    WriteLog("TableOwner is not a valid name: the CMIS database is not opened");
    return 0;
  }
  CCMISDatabase& cmis = GetCMISDatabase();
  if (cmis.m_pSession == nullptr) cmis.Open(nullptr, SQLLogin, SQLPwd);
  if (AttendType == 1 && !FAILED(cmis.m_hr)) cmis.ExecuteSQL("SET LANGUAGE british");
  if (cmis.m_hr != S_OK) {
    char line[64];
    std::snprintf(line, sizeof line, "OLE DB Error Record dump for hr = 0x%x\n",
                  static_cast<unsigned>(cmis.m_hr));
    WriteLog(line);
  }
  return FAILED(cmis.m_hr) ? 0 : 1;
}

std::string CParvistoPDoc::ValidateReasonCode(const std::string& entered) {
  // A table CMIS did not fill at the start checks no code: it is read again first, and
  // while CMIS still gives none the office is told so, not that its code is invalid.
  if (InterfaceType == 2 && m_AttCodes[0].Code.empty()) {
    if (GetCMISDatabase().m_pSession == nullptr) OpenCMISDatabase();
    CCMIS cmis;
    if (!cmis.ReadCodesAgain(this, "The attendance-code table is empty") ||
        m_AttCodes[0].Code.empty()) {
      WriteLog("Reason code " + entered + " not checked: CMIS gave no attendance codes");
      MessageBox("The reason code " + entered +
                     " could not be checked: Parvisto could not read the attendance codes from "
                     "CMIS.\n\nPlease enter it again in a few minutes; if this goes on, please "
                     "check the connection to CMIS.",
                 "Parvisto", MB_OK | MB_ICONWARNING);
      return std::string();
    }
  }
  for (const AttendanceCodeEntry& e : m_AttCodes) {
    if (e.Code.empty()) break;
    const bool match =
        InterfaceType == 4 ? e.Code + " - " + e.Name == entered : Upper(e.Code) == Upper(entered);
    if (match) return e.Code + " - " + e.Name;
  }
  MessageBox("Invalid reason code - please re-enter", "Parvisto", MB_OK);
  return std::string();
}

void CParvistoPDoc::OnAmendAttendanceCodes() {
  std::map<std::string, std::string> fields;
  Prompter().RunDialog("CAttCodesDlg", fields);
}

// Attendance codes read from the MIS itself: the SIMS .net objects, the SIMS 7 bridge (with
// its Lesson Monitor settings), the Integris G2 link and the Progresso helper's file; and
// the choice of the SIMS server folder.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "core/ParvistoPDoc.h"
#include "mis/HelperFrame.h"
#include "mis/SIMS.h"
#include "misimport/AttCodeSources.h"
#include "misimport/G2Link.h"
#include "platform/AppPaths.h"
#include "platform/ProcessRunner.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"

namespace {

// The failure result of a G2 link that gave no table (1 and 2 mean other things).
constexpr int kG2NoTable = 3;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Puts a code into the next entry of the table; false (logged once) when the table is full.
bool StoreCode(CParvistoPDoc& doc, int* next, const std::string& code,
               const std::string& description) {
  if (*next >= kAttendanceCodeCapacity) {
    if (*next == kAttendanceCodeCapacity)
      doc.WriteLog("More than " + std::to_string(kAttendanceCodeCapacity) +
                   " attendance codes: the rest are left out");
    ++*next;
    return false;
  }
  doc.m_AttCodes[*next].Code = code;
  doc.m_AttCodes[*next].Name = description;
  ++*next;
  return true;
}

}  // namespace

void CParvistoPDoc::ParseAttendanceCodesXML(const std::string& xml, bool writeFile) {
  CXmlDocument document = CreateXMLDocument();
  if (!document.LoadXML(xml)) {
    WriteLog("SIMS attendance codes could not be read: " + document.ParseError());
    return;
  }
  int i = 0;
  // The file is written in one piece at the end: a later start takes a file that is not
  // empty as the school's whole list, so it must never hold only some of the codes.
  std::string text;
  for (const CXmlNode& node : document.GetElementsByTagName("AttendanceCode")) {
    const std::string code = node.ChildText("Code");
    const std::string description = node.ChildText("Description");
    if (!StoreCode(*this, &i, code, description)) break;
    WriteLog(code + " " + description);
    text += code + " - " + description + "\r\n";
  }
  if (writeFile && !text.empty() && !WriteAttCodesFile(text))
    WriteLog("The attendance codes could not be written to Attcodes.ini");
}

void CParvistoPDoc::LoadAttendanceCodesXML() {
  mis::CHelperFrame frame(this, "", "");
  if (FindFileOnPath(frame.ProgramFolder(), "AttendanceCodes", ".XML").empty() &&
      RunProgressoReader(G2Un + " attcodes") != 1) {
    // Whatever a stopped or failed helper left is incomplete, and would be taken as the
    // school's codes on every later start.
    frame.DeleteOutputs({"AttendanceCodes.xml"});
    return;
  }
  CXmlDocument document = CreateXMLDocument();
  if (!frame.Load("AttendanceCodes.xml", &document)) return;
  WriteLog("AttendanceCodes.xml load ok");
  int i = 0;
  for (const CXmlNode& node : document.GetElementsByTagName("AttendanceCode")) {
    std::string code, name;
    for (const CXmlNode& child : node.Children()) {
      if (!child.IsElement()) continue;
      if (child.Name() == "Code") code = CleanString(child.Text(), 0);
      if (child.Name() == "Name") name = CleanString(child.Text(), 0);
    }
    if (!StoreCode(*this, &i, code, name)) break;
    WriteLog(code + " " + name);
  }
}

void CParvistoPDoc::GetLMSettingsSIMS7() {
  WriteLog("Lesson Monitor Settings START: ");
  const std::optional<TextList> settings = GetSIMS().GetLessonMonitorSettings7();
  if (!settings) {
    WriteLog("No data found on GetLMSettingsSIMS7");
  } else {
    TextList s = *settings;
    s.resize(std::max<size_t>(s.size(), 8));
    m_nMaxLessons = static_cast<int>(std::strtol(s[0].c_str(), nullptr, 10));
    WriteLog("Copy Reason For Absence from Sessions to Lessons: " + s[7]);
    WriteLog("No of Periods: " + s[0] + " CopyLessonMarks AM: " + s[1] +
             " CopyLessonMarks PM: " + s[2]);
    WriteLog("SessionAutoupdate AM: " + s[3] + " SessionAutoupdate PM: " + s[4]);
    WriteLog("SessionAutoupdate Mark AM: " + s[5] + " SessionAutoupdate Mark PM: " + s[6]);
  }
  WriteLog("Lesson Monitor Settings END: ");
}

std::string CParvistoPDoc::BrowseForSIMSFolder() {
  std::string path = "C:\\ ";
  if (!Prompter().ChooseFolder("Pick a Drive", path) || path.empty()) return "-1";
  return path;
}

namespace misimport {

namespace {

// What the office is told when SIMS .net gave no attendance codes. A component that threw
// may be damaged (reinstalling helps); a question SIMS refused or left unanswered is said
// as it was, since the SIMS software is then working and only the answer is missing.
std::string AttendanceCodesFailureText(const MisFailure& failure) {
  if (failure && failure.kind != MisFailureKind::ComError)
    return "Exception occured while using CESThirdParty.dll - you may need to resinstall your "
           "SIMS workstation software to resolve this";
  return "SIMS did not give its attendance codes (" +
         (failure ? failure.Words() : std::string("no reply came")) +
         "), so Parvisto has no list of the school's attendance codes from SIMS today. The "
         "pupils and their marks are still read from SIMS. Parvisto asks SIMS for the codes "
         "again when it is next started.";
}

}  // namespace

// SIMS: codes from Attcodes.ini when the school keeps its own (still logging in, so that
// the day's later SIMS requests find a connection), else from SIMS .net or the SIMS 7
// bridge.
int CreateAttCodeArraySIMS(CParvistoPDoc& doc) {
  bool newFile = false;
  if (doc.ReadINICodes != 0) {
    const std::int64_t length = doc.OpenAttCodesFile(doc.SIMSServer + "\\Parvisto");
    if (length == 0) {
      newFile = true;
    } else if (length < 0) {
      doc.MessageBox("Failed to open attendance code file", "Parvisto", MB_OK);
    } else if (doc.ReadINIAttendanceCodesSkipping() > 0) {
      doc.WriteLog("SIMS SQL login");
      if (doc.SIMSAttendance7 != 0) {
        if (doc.GetSIMS().LoginToSIMS7(doc.SIMSQLLogin, doc.SIMSQLPassword).compare(0, 1, "0") == 0)
          doc.m_nSIMSLoginHandle = 1;
      } else {
        doc.m_nSIMSLoginHandle = doc.GetSIMS().Login(doc.SIMSQLLogin, doc.SIMSQLPassword,
                                                     pv::GetLocalComputerNameText());
      }
      if (doc.m_nSIMSLoginHandle > 0) doc.WriteLog("Logged into SIMS SQL ok");
      return 0;
    }
  }
  while (IsConnectIniMissing(doc.SIMSServer) != 0) {
    doc.MessageBox("Please browse to your 'SIMS' folder, on your SIMS server", "Parvisto", MB_OK);
    doc.SIMSServer = doc.BrowseForSIMSFolder();
    if (doc.SIMSServer == "-1") {
      doc.SIMSServer.clear();
      break;
    }
    if (IsConnectIniMissing(doc.SIMSServer) != 0)
      doc.MessageBox("Invalid path to SIMS server(eg S:\\SIMS)\nPlease check & try again",
                     "Parvisto", MB_OK);
  }
  doc.WriteLog("Path to SIMS server: " + doc.SIMSServer);

  if (doc.SIMSAttendance7 == 0) {
    for (int attempt = 0; attempt < 2 && doc.m_nSIMSLoginHandle == 0; ++attempt) {
      doc.WriteLog("SIMS SQL login");
      doc.m_nSIMSLoginHandle =
          doc.GetSIMS().Login(doc.SIMSQLLogin, doc.SIMSQLPassword, pv::GetLocalComputerNameText());
      // The signature is the SIMS session itself: never in the log.
      doc.WriteLog(std::string("SIMS ConnSignature: ") +
                   (doc.m_nSIMSLoginHandle > 0 ? "received" : "refused"));
    }
    if (doc.m_nSIMSLoginHandle <= 0) {
      doc.CloseAttCodesFile();
      doc.WriteLog("Failed to log into SIMS SQL using" + doc.SIMSQLLogin);
      return 1;
    }
    doc.WriteLog("Logged into SIMS SQL ok");
    const std::optional<std::string> xml = doc.GetSIMS().GetAttendanceCodes(doc.m_nSIMSLoginHandle);
    if (xml) {
      doc.ParseAttendanceCodesXML(*xml, newFile);
    } else {
      const MisFailure& failure = doc.GetSIMS().LastFailure();
      doc.WriteLog("SIMS attendance codes not read: " +
                   (failure ? failure.Words() : std::string("no reply")));
      doc.MessageBox(AttendanceCodesFailureText(failure), "Parvisto", MB_OK);
    }
    doc.CloseAttCodesFile();
    return 0;
  }

  doc.CloseAttCodesFile();
  doc.ShowWait("Logging into SIMS.net", false, false);
  std::string login = doc.GetSIMS().LoginToSIMS7(doc.SIMSQLLogin, doc.SIMSQLPassword);
  if (login.compare(0, 1, "0") != 0) {
    doc.WriteLog("Failed to log in - trying again");
    login = doc.GetSIMS().LoginToSIMS7(doc.SIMSQLLogin, doc.SIMSQLPassword);
  }
  if (login.compare(0, 1, "0") != 0) {
    doc.WriteLog("Error logging into SIMS: " + login);
    doc.CloseWait();
    return 0;
  }
  doc.UpdateWait("Reading Lesson Monitor settings", false, false, "");
  doc.GetLMSettingsSIMS7();
  doc.ReadLessonMappingINI();
  doc.UpdateWait("Getting Attendance codes", false, false, "");
  const std::optional<TextTable> codes = doc.GetSIMS().GetAttendanceCodes7();
  doc.CloseWait();
  if (!codes) {
    doc.WriteLog("No data found on TP7_getAttCodeArray");
    return 0;
  }
  doc.WriteLog("*** TP7 Attendance codes - start ***");
  int i = 0;
  for (const TextList& row : *codes) {
    const std::string code = misimport::Column(row, 0);
    const std::string description = misimport::Column(row, 1);
    if (!StoreCode(doc, &i, code, description)) break;
    doc.WriteLog(code + " " + description);
  }
  doc.WriteLog("*** TP7 Attendance codes - end ***");
  return 0;
}

int CreateAttCodeArrayG2(CParvistoPDoc& doc) {
  std::unique_ptr<IG2Link> link = pv::MisComponents().CreateG2Link();
  std::optional<TextTable> codes;
  MisFailure failure;
  if (link) failure = link->GetAttendanceCodes(misimport::MakeG2Arguments(doc), &codes);
  if (!link || failure || !codes) {
    doc.WriteLog("No attendance codes from Integris G2" +
                 (failure ? ": " + failure.message + " " + failure.description : std::string()));
    return kG2NoTable;
  }
  int i = 0;
  for (const TextList& row : *codes) {
    const std::string code = misimport::Column(row, 0);
    const std::string description = misimport::Column(row, 1);
    if (misimport::BeginsNoCase(code, "error") || Contains(code, "exception")) {
      doc.MessageBox(
          "An error has occured whilst connecting to Integris G2\n\n" + code + "\n" + description,
          "Parvisto", MB_OK | MB_ICONERROR);
      doc.WriteLog("G2 error in CreateAttCodeArray: " + code + "\n" + description);
      continue;
    }
    if (!StoreCode(doc, &i, code, description)) break;
    doc.WriteLog(code + " " + description);
  }
  return 0;
}

}  // namespace misimport

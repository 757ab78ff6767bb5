/*
 * Fetches the contact attempts of one call from the service and turns them into rows for display
 * and for a CSV file. Init has to run first, because it stores the document pointer that the
 * request and the printing use. OnInitDialog then empties the fixed array, lets GetContactAttempts
 * fill it from the XML reply and copies the used entries into m_Rows, which WriteCsv reads later.
 */
#include "pupildialogs/ContactAttempts.h"

#include <ctime>
#include <fstream>

#include "core/ParvistoPDoc.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"

const char* const CContactAttemptsDlg::kExportHeader =
    "StudentName,Date,TelephoneNo,StartTime,Duration,Description";
// Serves as text and as marker: OnInitDialog puts it into the first cell when there is nothing to
// show, and WriteCsv skips a row that starts with it, leaving the header alone.
const char* const CContactAttemptsDlg::kNoData = "No data / not called";
const char* const CContactAttemptsDlg::kPrintTitle = "Contact Attempt Report";

void CContactAttemptsDlg::Init(CParvistoPDoc* document, const std::string& callId,
                               const std::string& pupilName, const std::string& date) {
  m_pDoc = document;
  m_strCallID = callId;
  m_strPupilName = pupilName;
  m_strDate = date;
  m_pDoc->WriteLog("In ContactAttemptsDlg CallID: " + callId + " studentname: " + pupilName +
                   " date: " + date);
}

void CContactAttemptsDlg::OnInitDialog() {
  m_Attempts = {};
  if (m_strCallID != "0") GetContactAttempts();
  m_Rows.clear();
  for (const CContactAttempt& a : m_Attempts) {
    // Unused slots of the fixed array are empty, so the first entry without a description ends the
    // list.
    if (a.description.empty()) break;
    m_Rows.push_back({a.telephone, a.time, a.duration, a.description});
  }
  if (m_Rows.empty()) m_Rows.push_back({kNoData, "", "", ""});
}

int CContactAttemptsDlg::GetContactAttempts() {
  CParvistoPDoc& doc = *m_pDoc;
  doc.ShowWait("Getting Contact Info");
  const std::string reply =
      doc.PostXMLData(doc.GetServerURL(52), "ID=" + doc.CleanString(m_strCallID, 1), "POST", 0);
  if (reply.empty()) {
    doc.MessageBox("Unable to retrieve contact attempts - please try again", "Parvisto", MB_OK);
    doc.CloseWait();
    return 0;
  }
  CXmlDocument xml;
  if (!xml.LoadXML(reply)) {
    doc.WriteLog("GetContactAttempts reply is not XML: " + xml.ParseError());
    doc.MessageBox("Unable to retrieve contact attempts - please try again", "Parvisto", MB_OK);
    doc.CloseWait();
    doc.DeleteInternetSession();
    return 0;
  }
  size_t i = 0;
  for (const CXmlNode& trace : xml.GetElementsByTagName("Trace")) {
    // Attempts beyond the 60 slots of the array are dropped.
    if (i >= m_Attempts.size()) break;
    CContactAttempt& a = m_Attempts[i++];
    for (const CXmlNode& child : trace.Children()) {
      if (!child.IsElement()) continue;
      const std::string name = child.Name();
      if (name == "TelephoneNo") {
        a.telephone = child.Text();
      } else if (name == "TimeStart") {
        const TwoStringRecord parts = doc.SplitXMLDateTime(child.Text());
        std::int32_t result = 0;
        const std::int64_t when = doc.ParseDateText(parts.One, parts.Two, &result);
        // An unreadable start time leaves the time cell empty, while the other fields of the same
        // attempt are still read.
        if (parts.One.empty() || when == 0 || result != 0) {
          doc.WriteLog("Unreadable TimeStart in GetContactAttempts: " + child.Text());
          continue;
        }
        const std::tm tm = pv::LocalTime(static_cast<std::time_t>(when));
        // The format gives eight characters and a terminator, which fits. A zero return from
        // strftime cannot occur here.
        char text[16];
        std::strftime(text, sizeof text, "%H:%M:%S", &tm);
        a.time = text;
      } else if (name == "Duration") {
        a.duration = child.Text();
      } else if (name == "Description") {
        a.description = child.Text();
      }
    }
  }
  doc.CloseWait();
  doc.DeleteInternetSession();
  return 1;
}

namespace {

// Quotes a value only when it holds a comma, a quote or a line break, and doubles inner quotes: 5"
// pipe, old becomes "5"" pipe, old".
std::string CsvField(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

bool CContactAttemptsDlg::OnPrint(const PrintFunction& print) {
  // The call list prints another layout while the flag is up, so it must never stay up.
  struct FlagUp {
    // A reference, so that the destructor lowers the document's own flag, also when print throws.
    int& flag;
    explicit FlagUp(int& f) : flag(f) { flag = 1; }
    ~FlagUp() { flag = 0; }
  } up(m_pDoc->m_bPrintContactAttempts);
  return print(kPrintTitle, m_strPupilName, m_strDate);
}

bool CContactAttemptsDlg::WriteCsv(const std::string& path) const {
  // Binary mode keeps each "\r\n" as written; text mode on Windows would turn it into "\r\r\n".
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << kExportHeader << "\r\n";
  for (const auto& row : m_Rows) {
    if (row[0] == kNoData) continue;
    out << CsvField(m_strPupilName) << ',' << CsvField(m_strDate) << ',' << CsvField(row[0]) << ','
        << CsvField(row[1]) << ',' << CsvField(row[2]) << ',' << CsvField(row[3]) << "\r\n";
  }
  // Flushing before the test lets a write that fails late, such as on a full disk, show in the
  // result.
  return static_cast<bool>(out.flush());
}

/*
 * Fetches the call records of one pupil from the service, turns each XML record into a line of
 * display texts, and lets the lines be selected, played and exported. ReadRow has to come first:
 * the report kind it stores picks the web method, and its pupil id and dates form the request.
 * GetData then refills m_Lines, and the later handlers address a line by its position there.
 */
#include "reports/ReportDetailDlg.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "core/ParvistoPDoc.h"
#include "platform/Opener.h"
#include "platform/PathMap.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"
#include "reports/Excel.h"

namespace {

std::string Get(const std::map<std::string, std::string>& row, const char* key) {
  const auto it = row.find(key);
  return it == row.end() ? std::string() : it->second;
}

// "dd/mm/yyyy" (any separators) as "yyyy-mm-dd"; a text of six characters or fewer is
// sent empty.
std::string ServiceDate(const std::string& day) {
  // The parts are cut by position, so "05/03/2024" becomes "2024-03-05". The length test also
  // keeps substr from starting beyond the end of a short text, which would throw.
  if (day.size() <= 6) return "";
  return day.substr(6, 4) + "-" + day.substr(3, 2) + "-" + day.substr(0, 2);
}

// Every reason other than "post" and "late" counts as morning, an empty one too. A record without
// a reason element never gets here and keeps an empty session.
std::string SessionOf(const std::string& reason) {
  if (reason == "post") return "PM";
  if (reason == "late") return "LATE";
  return "AM";
}

}  // namespace

const std::array<CReportDetailDlg::ColumnSpec, CReportDetailDlg::kColumnCount>&
CReportDetailDlg::Columns() {
  // The order must match the Column enum, because lines are filled and read by those indexes.
  // Columns of width 0 are still filled: SelectLine takes the phone numbers from them and
  // PlayMessage the call id and message path.
  static const std::array<ColumnSpec, kColumnCount> columns = {{
      {"Date", 68},
      {"Added", 60},
      {"Replied", 60},
      {"Session", 50},
      {"Status", 80},
      {"Response", 100},
      {"Reason", 120},
      {"Phone No", 0},
      {"CallID", 0},
      {"Further Info", 0},
      {"Msg Path", 0},
      {"Txt sent_it", 0},
      {"Phone1", 0},
      {"Phone2", 0},
      {"Phone3", 0},
      {"Phone4", 0},
      {"Phone5", 0},
      {"Reply", 0},
  }};
  return columns;
}

void CReportDetailDlg::ReadRow(const std::map<std::string, std::string>& row) {
  m_nItem = std::atoi(Get(row, "Line").c_str());
  m_strPupilID = Get(row, "RecID");
  m_strLastName = Get(row, "Surname");
  m_strFirstName = Get(row, "Forename");
  m_strYear = Get(row, "Year");
  m_strClass = Get(row, "Class");
  m_strRecords = Get(row, "Count");
  m_strFrom = Get(row, "From");
  m_strTo = Get(row, "To");
  m_strReportKind = Get(row, "Kind");
}

// Only kind "2" takes method 14; any other kind, also the empty one before ReadRow, takes 13.
int CReportDetailDlg::Method() const { return m_strReportKind == "2" ? 14 : 13; }

std::string CReportDetailDlg::RequestBody() const {
  const CParvistoPDoc& doc = *m_pDoc;
  return "ID=" + std::to_string(doc.SchID) +
         "&start=" + doc.CleanString(ServiceDate(m_strFrom), 1) +
         "&end=" + doc.CleanString(ServiceDate(m_strTo), 1) +
         "&recid=" + doc.CleanString(m_strPupilID, 1);
}

void CReportDetailDlg::GetData() {
  CParvistoPDoc& doc = *m_pDoc;
  // Emptied before the download, so that a failed one does not leave an earlier result in the
  // list.
  m_Lines.clear();
  doc.ShowWait("Obtaining report detail", true);
  doc.SetWaitRange(100, 0);
  // An exception from the request or the parsing ends in the handler below, so the wait window is
  // closed on that path too. Lines added before it stay in the list.
  try {
    doc.SetWaitPos(10);
    doc.SetWaitPos(80);
    const std::string reply = doc.PostXMLData(doc.GetServerURL(static_cast<unsigned>(Method())),
                                              RequestBody(), "POST", 0);
    CXmlDocument xml = doc.CreateXMLDocument();
    // An empty or unreadable reply is only logged; the user sees an empty list and no message.
    if (reply.empty()) {
      doc.WriteLog("GetReportDetail: no reply");
    } else if (!xml.LoadXML(reply)) {
      doc.WriteLog("GetReportDetail: the reply is not XML");
    } else {
      for (const CXmlNode& record : xml.GetElementsByTagName("ReportDetail")) {
        Line line;
        // Defaults for elements that a record may lack; the "0" also goes into the status and
        // response lookups after the loop.
        line[kDate] = "-";
        line[kReplied] = "-";
        line[kTxtSentIt] = "0";
        // The action codes are held back because their texts depend on txt_sent_it, which may come
        // after them in the record.
        std::string action1, action2;
        for (const CXmlNode& child : record.Children()) {
          if (!child.IsElement()) continue;
          const std::string name = child.Name();
          const std::string text = child.Text();
          if ((name == "date_in" || name == "txt_replytime") && text.find('T') == std::string::npos)
            doc.WriteLog("GetReportDetail: " + name + " without a time: " + text);
          if (name == "date_in") {
            const TwoStringRecord split = doc.SplitXMLDateTime(text);
            line[kDate] = split.One;
            line[kAdded] = split.Two;
          } else if (name == "call_ID") {
            line[kCallID] = text;
          } else if (name == "reason") {
            line[kSession] = SessionOf(text);
          } else if (name == "action1") {
            action1 = text;
          } else if (name == "action2") {
            action2 = text;
          } else if (name == "last_no" || name == "txt_phone") {
            // Both elements share one column; if a record holds both, the later one stays.
            line[kPhoneNo] = text;
          } else if (name == "reply") {
            line[kReply] = text;
          } else if (name == "msgpath") {
            line[kMsgPath] = text;
          } else if (name == "main_reason") {
            line[kReason] = text;
          } else if (name == "txt_sent_it") {
            line[kTxtSentIt] = text;
          } else if (name == "txt_replytime") {
            // Only the time of the reply is kept, not its day.
            line[kReplied] = doc.SplitXMLDateTime(text).Two;
          } else if (name.size() == 13 && name.compare(0, 12, "st_telephone") == 0 &&
                     name[12] >= '1' && name[12] <= '5') {
            // For "st_telephone3" the digit gives '3' - '1' = 2, which lands in kPhone3. The five
            // phone columns must therefore stay next to each other in the enum, and SelectLine
            // relies on the same.
            line[static_cast<size_t>(kPhone1 + (name[12] - '1'))] = text;
          }
        }
        line[kStatus] = doc.GetCallStatusText(action1, 1, false, line[kTxtSentIt]);
        line[kResponse] = doc.GetResponseText(action2, line[kTxtSentIt]);
        // Done after the loop because the reply and the reason may arrive in either order. A
        // reason "Sick" with the reply "Back Monday" becomes "Sick [Back Monday]".
        if (line[kTxtSentIt] == "2" && !line[kReply].empty())
          line[kReason] += " [" + line[kReply] + "]";
        m_Lines.push_back(std::move(line));
      }
    }
  } catch (...) {
    doc.MessageBox("Unspecified Error occured - please check your internet connection", "Parvisto",
                   MB_OK | MB_ICONERROR);
    doc.WriteLog("Unspecified Error in GetData");
  }
  doc.SetWaitPos(100);
  doc.CloseWait();
}

void CReportDetailDlg::SelectLine(int line) {
  if (line < 0 || static_cast<size_t>(line) >= m_Lines.size()) return;
  for (int i = 0; i < 5; ++i)
    m_strPhone[i] = m_Lines[static_cast<size_t>(line)][static_cast<size_t>(kPhone1 + i)];
}

void CReportDetailDlg::PlayMessage(int line) {
  if (line < 0 || static_cast<size_t>(line) >= m_Lines.size()) return;
  const Line& l = m_Lines[static_cast<size_t>(line)];
  // A path of ten characters or fewer counts as no recording. The path serves for this test only;
  // the download goes by the call id.
  if (l[kMsgPath].size() <= 10) {
    m_pDoc->MessageBox("There is no message to play\n\nFull reason for absence:\n\n" + l[kReason],
                       "Parvisto", MB_OK);
    return;
  }
  const int callId = std::atoi(l[kCallID].c_str());
  // The file is named after the call id, 1234 giving "1234.wav". An empty result opens nothing.
  const std::string file = m_pDoc->DownloadTestMessage(callId, std::to_string(callId) + ".wav", 0);
  if (!file.empty()) m_pDoc->Opener().Open(pv::MapPath(file));
}

std::string CReportDetailDlg::PrintTitle() const {
  return m_strReportKind == "11" ? "Report Detail (Persistant Truant)"
                                 : "Report Detail (Check Phone Numbers)";
}

std::string CReportDetailDlg::PrintSubtitle() const { return m_strFirstName + " " + m_strLastName; }

std::string CReportDetailDlg::PrintDates() const { return m_strFrom + " - " + m_strTo; }

// A cancelled file choice and a file that cannot be opened both return -1, while an empty list
// still writes the header and returns 0.
int CReportDetailDlg::Export() {
  CExcel excel(m_pDoc);
  const std::string path = excel.ChooseExportFile();
  if (path.empty() || !excel.OpenFile(path)) return -1;
  excel.WriteLine(CExcel::GetHeaderLine(CExcel::kReportDetail));
  // The empty fourth value takes up a column of its own; without it every later field would move
  // one place against the header line.
  const std::vector<std::string> pupil = {m_strLastName, m_strFirstName, m_strYear,    "",
                                          m_strClass,    m_strRecords,   m_strPupilID, m_strFrom,
                                          m_strTo};
  const Column detail[] = {kDate,   kAdded,  kReplied, kSession, kStatus, kResponse,
                           kReason, kPhone1, kPhone2,  kPhone3,  kPhone4, kPhone5};
  int rows = 0;
  for (const Line& l : m_Lines) {
    std::vector<std::string> fields = pupil;
    // Each record has 21 fields, the nine of the pupil repeated and then the twelve detail
    // columns.
    for (Column c : detail) fields.push_back(l[static_cast<size_t>(c)]);
    excel.WriteRecord(fields);
    ++rows;
  }
  excel.CloseFile();
  char text[64];
  // Only the count goes through the fixed buffer; the path is appended as a string, so a long one
  // is not cut.
  std::snprintf(text, sizeof text, "%d rows exported to Excel file: \n\n", rows);
  m_pDoc->WriteLog(text + path);
  m_pDoc->MessageBox(text + path, "Parvisto", MB_OK);
  return rows;
}

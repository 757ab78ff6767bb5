/*
 * Shows the message history of one conversation and sends a text reply to the number of the
 * selected row. The conversation comes from the call list or, when Init was given a source, from
 * the selected row of the incoming texts; the same distinction picks the web methods and the
 * number the reply goes out from. Init must run before OnInitDialog, whose Reload fetches the
 * history, builds the rows and selects the first. SendReply reloads once a send was attempted.
 * Document and source are held as plain pointers and must outlive their use here.
 */
#include "reports/SMSReplyDlg.h"

#include <cstdio>
#include <ctime>

#include "core/ParvistoPDoc.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"
#include "reports/Excel.h"
#include "reports/MessageTemplate.h"
#include "reports/UnallocatedSMSDlg.h"

// The four heading and width pairs stand in the order in which Reload fills a row.
const char* const CSMSReplyDlg::kHeadings =
    "Time,120;Mobile No,85;Message Type,110; Further Info,180";

namespace {

// A mobile number from the service as staff know it: "44..." as "0...".
std::string ShownNumber(const std::string& number) {
  // Only a leading "44" is replaced, "44123" becoming "0123"; a number written with a plus sign
  // stays as it is.
  return number.compare(0, 2, "44") == 0 ? "0" + number.substr(2) : number;
}

// Counts UTF-8 characters, not bytes: continuation bytes have 10 as their top bits and are
// skipped, so "é" with its two bytes counts once.
size_t CountCharacters(const std::string& text) {
  size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

void CSMSReplyDlg::Init(CParvistoPDoc* pDoc, CUnallolcatedSMSDlg* source) {
  m_pDoc = pDoc;
  m_pSource = source;
}

void CSMSReplyDlg::OnInitDialog() {
  // A reply from the call list goes from the school's dedicated number: when no earlier
  // request brought it (a start-up whose request failed, or Text Messages In not shown at
  // start-up), it is asked for now.
  if (m_pSource == nullptr && m_pDoc->m_strSchoolLongNumber.empty()) {
    // This object is dropped right after the request, so only what it leaves in the document
    // matters; SendReply reads the number from there.
    CUnallolcatedSMSDlg texts;
    texts.Init(m_pDoc, 0);
    texts.CheckForLongnumber();
  }
  Reload();
}

void CSMSReplyDlg::Reload() {
  m_Rows.clear();
  // GetMessageHistory writes into these records in place, so without the reset an old text would
  // survive wherever a new event lacks that element.
  m_History = {};
  if (m_pSource)
    LoadFromTextsIn();
  else
    LoadFromCallList();
  for (const SMSHistoryRecord& r : m_History) {
    // An empty status marks an unused slot of the fixed-size history; an event that came without a
    // status is left out by the same test.
    if (r.Status.empty()) continue;
    m_Rows.push_back({r.DateIn, r.MobileNo, r.Status, r.Message});
  }
  m_nSelected = -1;
  if (!m_Rows.empty()) OnHistoryRowSelected(0);
  // Without rows there is no number to answer, so replying is turned off.
  m_bCanReply = !m_Rows.empty();
}

void CSMSReplyDlg::LoadFromCallList() {
  IDocView* view = m_pDoc->GetCallListView();
  const std::vector<CallListLine> lines =
      view ? view->SelectedLines() : std::vector<CallListLine>();
  // With no view or no selected line no request is made, and the history stays empty.
  if (lines.empty()) return;
  // The cells are taken by position, so a change to the call list's column order must be followed
  // here.
  const auto& c = lines.front().cells;
  m_strPupilID = c[0];
  m_strPupilName = c[2] + " " + c[1];
  m_strYear = "Year: " + c[3];
  m_strReg = "Reg: " + c[4];
  m_strHouse = "House: " + c[18];
  m_strConversationID = c[11];
  m_strStudent = "Student: " + m_strPupilName;
  m_strCount = "0";
  GetMessageHistory(m_strConversationID, false);
}

void CSMSReplyDlg::LoadFromTextsIn() {
  const CUnallolcatedSMSDlg& s = *m_pSource;
  // The selection may be missing or lie beyond the rows; then nothing is loaded.
  if (s.m_nSelected < 0 || s.m_nSelected >= static_cast<int>(s.m_Rows.size())) return;
  const auto& c = s.m_Rows[static_cast<size_t>(s.m_nSelected)];
  m_strPupilName = c[CUnallolcatedSMSDlg::kFirstName] + " " + c[CUnallolcatedSMSDlg::kLastName];
  m_strConversationID = c[CUnallolcatedSMSDlg::kMsgID];
  // The number the parent wrote to becomes the number the reply is sent from.
  m_strDestNo = c[CUnallolcatedSMSDlg::kDestNo];
  m_strStudent = "Student: " + m_strPupilName;
  m_strCount = "0";
  GetMessageHistory(m_strConversationID, true);
}

// The two origins have web methods of their own, 57 for an incoming text and 55 for a call list
// entry. The reply is parsed alike for both, and each failure still reaches the closing calls at
// the end.
void CSMSReplyDlg::GetMessageHistory(const std::string& id, bool unallocated) {
  CParvistoPDoc& doc = *m_pDoc;
  doc.ShowWait("Getting Message Data");
  const std::string reply = doc.PostXMLData(doc.GetServerURL(unallocated ? 57 : 55),
                                            "callid=" + doc.CleanString(id, 1), "POST", 0);
  if (reply.empty()) {
    doc.MessageBox("Error getting message history - please try again", "Parvisto", MB_OK);
  } else {
    CXmlDocument xml;
    if (!xml.LoadXML(reply)) {
      doc.WriteLog("Message history reply is not XML: " + xml.ParseError());
    } else {
      const std::vector<CXmlNode> events = xml.GetElementsByTagName("Event");
      if (events.size() > kHistorySize)
        doc.WriteLog("Message history holds " + std::to_string(events.size()) +
                     " events - the first " + std::to_string(kHistorySize) + " are shown");
      // Bounded by the array as well as by the reply; events beyond kHistorySize are dropped in
      // the order the service sent them.
      for (size_t i = 0; i < events.size() && i < kHistorySize; ++i) {
        SMSHistoryRecord& r = m_History[i];
        for (const CXmlNode& child : events[i].Children()) {
          if (!child.IsElement()) continue;
          const std::string name = child.Name();
          if (name == "msgstatus") {
            r.Status = child.Text();
          } else if (name == "mobile_no") {
            r.MobileNo = ShownNumber(child.Text());
          } else if (name == "datein") {
            const TwoStringRecord parts = doc.SplitXMLDateTime(child.Text());
            std::int32_t result = 0;
            const std::int64_t when = doc.ParseDateText(parts.One, parts.Two, &result);
            if (when == 0 || result != 0) {
              doc.WriteLog("Unreadable datein in the message history: " + child.Text());
              // Skips only this element: the row still appears with its other fields and an empty
              // time.
              continue;
            }
            // The parsed time is shown in local time with the day first, for example "05/03/2024
            // 14:30:00".
            const std::tm tm = pv::LocalTime(static_cast<std::time_t>(when));
            char text[32];
            std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &tm);
            r.DateIn = text;
          } else if (name == "message") {
            r.Message = child.Text();
          }
        }
      }
    }
  }
  doc.CloseWait();
  doc.DeleteInternetSession();
}

void CSMSReplyDlg::OnHistoryRowSelected(int row) {
  if (row < 0 || row >= static_cast<int>(m_Rows.size())) return;
  m_nSelected = row;
  const Row& r = m_Rows[static_cast<size_t>(row)];
  m_strFurtherInfo = r[kFurtherInfo];
  // This is also the number SendReply uses, so selecting another row can change who receives the
  // reply.
  m_strReplyNumber = r[kMobileNo];
  m_strPrompt = "Enter your text reply to " + m_strReplyNumber + " here:";
}

void CSMSReplyDlg::UpdateBilling(const std::string& text) {
  m_strReply = text;
  const size_t n = CountCharacters(text);
  m_strCount = std::to_string(n);
  // The step comes at each full 160: 159 characters give 1, 160 give 2 and 320 give 3. An empty
  // text counts as one message.
  const size_t count = n / 160 + 1;
  m_strBilling =
      "Billed as " + std::to_string(count) + (count == 1 ? " text message" : " text messages");
}

std::string CSMSReplyDlg::GetTextRoute() const { return m_pDoc->Country == 3 ? "13" : "14"; }

std::string CSMSReplyDlg::NumberToSend() const {
  const int country = m_pDoc->Country;
  // Undoes ShownNumber for countries 1 and 5, so "0123" goes out as "44123". For other countries,
  // or without a leading zero, the number is sent as shown.
  if ((country == 1 || country == 5) && !m_strReplyNumber.empty() && m_strReplyNumber[0] == '0')
    return "44" + m_strReplyNumber.substr(1);
  return m_strReplyNumber;
}

int CSMSReplyDlg::SendReply() {
  CParvistoPDoc& doc = *m_pDoc;
  const std::string text = doc.CleanString(m_strReply, 0);
  // Asked before anything is sent; any answer but Yes returns 0 and keeps the typed text and the
  // rows.
  if (doc.MessageBox("Are you sure you want to send message to: " + m_strReplyNumber + "?\n\n",
                     "Parvisto", MB_YESNO | MB_ICONQUESTION) != IDYES) {
    doc.WriteLog("User quit without sending message: " + text);
    return 0;
  }
  const bool unallocated = m_pSource != nullptr;
  doc.ShowWait("Sending back message");
  // A reply to an incoming text uses the number that text was sent to, one from the call list the
  // school's own number.
  const std::string longNumber = unallocated ? m_strDestNo : doc.m_strSchoolLongNumber;
  auto value = [&](const std::string& v) { return doc.CleanString(v, 1); };
  // A missing conversation or pupil id goes as "0", so the field is not left empty.
  // LoadFromTextsIn sets no pupil id.
  const std::string body =
      "callid=" + value(m_strConversationID.empty() ? "0" : m_strConversationID) +
      "&mobileno=" + value(NumberToSend()) + "&msg=" + value(text) +
      "&schoolid=" + std::to_string(doc.SchID) +
      "&studentid=" + value(m_strPupilID.empty() ? "0" : m_strPupilID) +
      "&smsop=" + GetTextRoute() + "&longnumber=" + value(longNumber);
  doc.WriteLog((unallocated ? "AddSendSMSMsgUnalloc:" : "AddSendSMSMsg:") + body);
  const std::string reply =
      doc.PostXMLData(doc.GetServerURL(unallocated ? 59 : 56), body, "POST", 0);
  int sent = 0;
  if (!reply.empty()) {
    int status = -1;
    const bool readable = templates::ReadStatus(reply, &status);
    // Both tests are needed, since the status means something only when the reply could be read.
    if (readable && status == 1) {
      doc.MessageBox("Message sent sucessfully", "Parvisto", MB_OK | MB_ICONINFORMATION);
      doc.WriteLog("SMS reply sent ok");
      sent = 1;
    } else {
      doc.MessageBox("Error sending message - please try again", "Parvisto", MB_OK | MB_ICONERROR);
      // An unreadable reply is logged by its last ten characters, a shorter one in full.
      doc.WriteLog("SMS reply failed: Status: " +
                   (readable ? std::to_string(status)
                             : reply.substr(reply.size() > 10 ? reply.size() - 10 : 0)));
    }
    UpdateBilling("");
  } else {
    // Without any reply the typed text is kept, so it can be sent again.
    doc.MessageBox("Error sending message - please try again", "Parvisto", MB_OK | MB_ICONERROR);
    doc.WriteLog("SMS reply failed-no status recd");
  }
  doc.DeleteInternetSession();
  doc.CloseWait();
  // Comes after CloseWait because loading the history opens and closes a wait window of its own.
  // It also moves the selection back to the first row.
  Reload();
  return sent;
}

bool CSMSReplyDlg::OnCloseButton() {
  // With nothing typed the window closes without a question; false keeps it open.
  if (m_strReply.empty()) return true;
  if (m_pDoc->MessageBox("Are you sure you want to close without sending a reply?", "Parvisto",
                         MB_YESNO) != IDYES)
    return false;
  m_pDoc->WriteLog("User quit without sending message: " + m_strReply);
  return true;
}

int CSMSReplyDlg::OnExport() {
  m_pDoc->WriteLog("Export button pressed in SMSReplyDlg");
  CExcel excel(m_pDoc);
  const std::string path = excel.ChooseExportFile();
  if (path.empty() || !excel.OpenFile(path)) return -1;
  excel.WriteLine(CExcel::GetHeaderLine(4));
  int rows = 0;
  for (const Row& r : m_Rows) {
    // Quoted like the other exports, so that a comma in a message keeps its column.
    excel.WriteRecord({m_strPupilName, r[kTime], r[kMobileNo], r[kMessageType], r[kFurtherInfo]});
    ++rows;
  }
  // Closed before the message appears, so the file is finished when the user reads of it.
  excel.CloseFile();
  char text[64];
  std::snprintf(text, sizeof text, "%d rows exported to Excel file: \n\n", rows);
  m_pDoc->WriteLog(text + path);
  m_pDoc->MessageBox(text + path, "Parvisto", MB_OK);
  return rows;
}

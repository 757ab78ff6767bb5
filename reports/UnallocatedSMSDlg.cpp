/*
 * Fetches the texts of a date range and the school's dedicated number from the service and turns
 * them into grid rows and a note. OnInitDialog asks for the number first and then for the texts;
 * OnRefresh repeats only the second request, with the dates kept in m_strFrom and m_strTo. Both
 * requests go through Post and share their results: -3 when Timeout is not positive, -1 for no
 * reply, 0 for unreadable XML, otherwise the number of elements found. GetUnallocSMS appends to
 * m_Rows, so a repeated call needs the rows cleared first. Init must run before OnInitDialog.
 */
#include "reports/UnallocatedSMSDlg.h"

#include <cstdio>

#include "core/ParvistoPDoc.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"
#include "server/XmlHttpRequest.h"

const char* const CUnallolcatedSMSDlg::kHeadings =
    "StudentID,0;Date,110;Last Name,110;First Name,110;Year,0;Class,0;House,0;Phone Number,100;"
    "Message,1000;MsgID,0;DestNo,0";

namespace {

// The row of a list without texts: its date and last-name cells.
const char* const kNoTextsDate = "No Unallocated";
const char* const kNoTextsName = "Text messages";

// A number in 44 form gets a leading 0 instead, so 447911 becomes 07911; others, +44 included,
// stay as they are.
std::string ShownNumber(const std::string& number) {
  return number.compare(0, 2, "44") == 0 ? "0" + number.substr(2) : number;
}

// The reply of a request by the XMLMode setting's transport ("" when none came).
std::string Post(CParvistoPDoc& doc, unsigned method, const std::string& body) {
  // On this transport a status other than 200 counts as no reply, so callers need to test only for
  // an empty string.
  if (doc.XMLMode == 1) {
    const CXmlHttpRequest request = doc.PostXMLDataMSXML(doc.GetServerURL(method), body, "POST", 0);
    return request.status == 200 ? request.responseText : std::string();
  }
  return doc.PostXMLData(doc.GetServerURL(method), body, "POST", 1);
}

}  // namespace

void CUnallolcatedSMSDlg::Init(CParvistoPDoc* pDoc, int startUp) {
  m_pDoc = pDoc;
  m_nStartUp = startUp;
}

void CUnallolcatedSMSDlg::DefaultRange(std::time_t now, std::time_t* from, std::time_t* to) {
  *to = now;
  // tm_wday 1 is Monday; 259200 seconds are three days of 86400, which reach back over the
  // weekend.
  const std::tm tm = pv::LocalTime(now);
  *from = now - (tm.tm_wday == 1 ? 259200 : 86400);
}

std::string CUnallolcatedSMSDlg::DateText(std::time_t t) {
  const std::tm tm = pv::LocalTime(t);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

void CUnallolcatedSMSDlg::OnInitDialog() {
  m_bDontShow = m_pDoc->ShowSMSDlg != 0;
  std::time_t from = 0, to = 0;
  DefaultRange(pv::GetClock().Now(), &from, &to);
  m_strFrom = DateText(from);
  m_strTo = DateText(to);
  // Has to come before the note, which depends on m_strLongNumber; a failure does not stop the
  // texts from being requested.
  if (CheckForLongnumber() < 0 && m_nStartUp == 1)
    m_pDoc->WriteLog(
        "Failed to get the school's dedicated number at start-up - asked again when Text "
        "Messages In or a reply to a text opens");
  if (!m_strLongNumber.empty())
    m_strNote =
        "Here are messages sent from parents who texted your dedicated number: " + m_strLongNumber +
        ". \nThis will include responses to messages you have sent";
  else
    m_strNote =
        "Please note, these text messages are from parents who have saved the mobile number from "
        "which Parvisto sends text messages and then texted into school using that number,  "
        "irrespective of whether or not your school has texted them recently";
  GetUnallocSMS(m_strFrom, m_strTo);
}

int CUnallolcatedSMSDlg::CheckForLongnumber() {
  CParvistoPDoc& doc = *m_pDoc;
  if (doc.Timeout <= 0) {
    doc.WriteLog("CheckForLongnumber");
    return -3;
  }
  const std::string reply = Post(doc, 58, "SchoolID=" + std::to_string(doc.SchID));
  if (reply.empty()) {
    doc.WriteLog("XML - Failed to get unallocated sms. Status=");
    return -1;
  }
  CXmlDocument xml;
  if (!xml.LoadXML(reply)) {
    doc.DeleteInternetSession();
    return 0;
  }
  const std::vector<CXmlNode> numbers = xml.GetElementsByTagName("Number");
  for (const CXmlNode& number : numbers)
    for (const CXmlNode& child : number.Children()) {
      if (!child.IsElement() || child.Name() != "Longnumber") continue;
      const std::string value = child.Text();
      m_strLongNumber = value;
      // Only a number in 44 form is rewritten and passed on to the document; another is kept here
      // as it came.
      if (value.compare(0, 2, "44") == 0) {
        m_strLongNumber = ShownNumber(value);
        doc.m_strSchoolLongNumber = m_strLongNumber;
        doc.WriteLog("Longnumber: " + m_strLongNumber);
      }
    }
  doc.DeleteInternetSession();
  return static_cast<int>(numbers.size());
}

int CUnallolcatedSMSDlg::GetUnallocSMS(const std::string& start, const std::string& end) {
  CParvistoPDoc& doc = *m_pDoc;
  if (doc.Timeout <= 0) {
    doc.MessageBox("Timeout while connecting to Parvisto\nPlease check your internet connection",
                   "Parvisto", MB_OK | MB_ICONERROR);
    doc.WriteLog("Timeout in GetUnallocSMS");
    return -3;
  }
  const std::string reply =
      Post(doc, 54,
           "SchoolID=" + std::to_string(doc.SchID) + "&DateStart=" + doc.CleanString(start, 1) +
               "&DateEnd=" + doc.CleanString(end, 1));
  if (reply.empty()) {
    doc.WriteLog("XML - Failed to get unallocated sms. Status=");
    return -1;
  }
  CXmlDocument xml;
  if (!xml.LoadXML(reply)) {
    doc.DeleteInternetSession();
    return 0;
  }
  const std::vector<CXmlNode> texts = xml.GetElementsByTagName("Language");
  for (const CXmlNode& text : texts) {
    // Declared inside the loop, so an element without some tag gives an empty cell and not the
    // previous text's value.
    std::string mobile, first, last, message, dateIn, student, id, dest;
    for (const CXmlNode& child : text.Children()) {
      if (!child.IsElement()) continue;
      const std::string name = child.Name();
      if (name == "MobileNo") {
        mobile = ShownNumber(child.Text());
      } else if (name == "FirstName") {
        first = child.Text();
      } else if (name == "LastName") {
        last = child.Text();
      } else if (name == "Reply") {
        message = child.Text();
      } else if (name == "DateIn") {
        const TwoStringRecord parts = doc.SplitXMLDateTime(child.Text());
        std::int32_t result = 0;
        const std::int64_t when = doc.ParseDateText(parts.One, parts.Two, &result);
        // Goes on with the next child, so a text with an unreadable date still gets its row, with
        // the date left empty.
        if (when == 0 || result != 0) {
          doc.WriteLog("Unreadable DateIn in GetUnallocSMS: " + child.Text());
          continue;
        }
        const std::tm tm = pv::LocalTime(static_cast<std::time_t>(when));
        // The list shows a two-digit year.
        char shown[48];
        // tm_mon counts from 0 and tm_year from 1900, so March 2024 arrives as 2 and 124 and is
        // shown as 03-24.
        std::snprintf(shown, sizeof shown, "%02d-%02d-%02d %02d:%02d:%02d", tm.tm_mday,
                      tm.tm_mon + 1, tm.tm_year % 100, tm.tm_hour, tm.tm_min, tm.tm_sec);
        dateIn = shown;
      } else if (name == "StudentID") {
        student = child.Text();
      } else if (name == "ID") {
        id = child.Text();
      } else if (name == "DestNo") {
        dest = child.Text();
      }
    }
    // The values must follow the Column order. Yr, Class and House are fixed words, not data from
    // the reply.
    m_Rows.push_back(
        {student, dateIn, last, first, "Yr", "Class", "House", mobile, message, id, dest});
    doc.WriteLog(student + " " + first + " " + last + " " + message + " " + id + " " + dest);
  }
  // Reached only after a readable reply, so this row means no texts and not a failed request,
  // which leaves m_Rows as it was.
  if (texts.empty()) {
    Row row;
    row[kDate] = kNoTextsDate;
    row[kLastName] = kNoTextsName;
    m_Rows.push_back(row);
  }
  doc.DeleteInternetSession();
  return static_cast<int>(texts.size());
}

// The size test comes first, so an empty list, as after a failed first request, gives false and is
// not indexed. The MsgID test keeps a real text with an ID apart from the placeholder row.
bool CUnallolcatedSMSDlg::NoTexts() const {
  return m_Rows.size() == 1 && m_Rows[0][kMsgID].empty() && m_Rows[0][kDate] == kNoTextsDate &&
         m_Rows[0][kLastName] == kNoTextsName;
}

std::string CUnallolcatedSMSDlg::NoTextsLine() const {
  return std::string(kNoTextsDate) + " " + kNoTextsName;
}

void CUnallolcatedSMSDlg::OnRefresh() {
  m_pDoc->ShowWait("Downloading Information");
  m_Rows.clear();
  // An index into the old rows could point at another text or past the end.
  m_nSelected = -1;
  GetUnallocSMS(m_strFrom, m_strTo);
  m_pDoc->CloseWait();
}

void CUnallolcatedSMSDlg::OnDontShow(bool ticked) {
  if (ticked)
    m_pDoc->MessageBox(
        "To ensure you dont miss any incoming messages\nWe recommend that you check this screen "
        "regularly\n\nAccess at anytime by selecting>File>Text Messages In ",
        "Parvisto", MB_OK);
  m_bDontShow = ticked;
  // Saved at once for the next OnInitDialog, which reads ShowSMSDlg; non-zero means the box is
  // ticked.
  m_pDoc->ShowSMSDlg = ticked ? 1 : 0;
  m_pDoc->SaveSettings(0);
}

std::string CUnallolcatedSMSDlg::HelpURL() const {
  return "http://" + m_pDoc->m_strHelpHost +
         "/redesign2/help/text-messages-in.cfm?schoolid=" + std::to_string(m_pDoc->SchID) +
         "&password=&product=1&system=" + m_pDoc->GetSystemCode();
}

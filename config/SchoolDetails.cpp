/*
 * Fetches a school's record from the service as XML into form fields and posts the edited fields
 * back as another XML message. LoadDetails requests the record and passes the reply to ReadReply.
 * SendDetails settles the evening times and the e-mail, lets BuildMessage write the XML, posts it
 * and then copies some values into the document's settings. The page and the window-less dialog
 * share all this and differ in how a telephone number is split when no area code is set. The page
 * needs its document before it is initialised, and sends only after a successful load.
 */
#include "config/SchoolDetails.h"

#include <cstdlib>
#include <exception>

#include "platform/TextCodec.h"
#include "core/ParvistoPDoc.h"
#include "platform/Opener.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"

namespace {

// The namespace the service expects on the message's root element.
const char kSchoolDetailsNamespace[] = "http://www.parvisto.net/SchoolDetails";

int LeadingNumber(const std::string& text) {
  return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// The list item whose time the text begins with, or -1.
template <size_t N>
int ItemOfTime(const char* const (&times)[N], const std::string& text) {
  // 19 characters is the length of "1900-01-01T17:00:00", so a fraction or zone after the seconds
  // does not prevent a match.
  const std::string head = text.substr(0, 19);
  for (size_t i = 0; i < N; ++i)
    if (head == times[i]) return static_cast<int>(i);
  return -1;
}

// A number split after the area code: the area code changes only for a non-empty number.
void SplitNumber(const std::string& text, size_t areaLength, std::string& area,
                 std::string& number) {
  // Assigned before the test, so an empty text clears the number while the old area code stays.
  number = text;
  if (text.empty()) return;
  // With a length of 5, "01234567890" gives "01234" and "567890". A text no longer than the area
  // length goes wholly into the area code and leaves the number empty.
  area = text.substr(0, areaLength);
  number = text.size() > areaLength ? text.substr(areaLength) : std::string();
}

}  // namespace

// Position links these times to the list items below: entry 1 here belongs to entry 1 of
// kStartItems. Change both arrays together, along with the bounds tested in SendDetails.
const char* const CSchoolDetailsForm::kStartTimes[2] = {"1900-01-01T17:00:00",
                                                        "1900-01-01T18:00:00"};
const char* const CSchoolDetailsForm::kStopTimes[3] = {"1900-01-01T18:00:00", "1900-01-01T19:00:00",
                                                       "1900-01-01T20:00:00"};
const char* const CSchoolDetailsForm::kStartItems[2] = {"17:00", "18:00"};
const char* const CSchoolDetailsForm::kStopItems[3] = {"18:00", "19:00", "20:00"};

const char kSchoolEmailInvalid[] =
    "Your email address contains invalid or missing data - please re-enter\nit should contain "
    ": office@yourschool.sch.uk";

// Only the presence of the characters counts, not their place or order.
bool IsValidEmailAddress(const std::string& address) {
  return address.find_first_of("<>'") == std::string::npos &&
         address.find('.') != std::string::npos && address.find('@') != std::string::npos;
}

std::string SchoolDetailsHelpPage(const CParvistoPDoc& doc) {
  return "https://" + doc.m_strWebHost + "/2006/help/logged_in/configure_menu.cfm#school_details";
}

// Fields whose element is missing from the reply keep their values. The result tells only whether
// the reply could be parsed.
bool CSchoolDetailsForm::ReadReply(const std::string& reply, size_t areaLength) {
  CXmlDocument document;
  if (!document.LoadXML(reply)) return false;
  struct TextField {
    const char* element;
    std::string CSchoolDetailsForm::*field;
  };
  // Pairs an element name with the member that receives its text, so a further plain text element
  // needs just a row here. Elements that need splitting or conversion are handled in the chain
  // below.
  static const TextField texts[] = {
      {"school_name", &CSchoolDetailsForm::m_strSchoolName},
      {"IVR_school_name", &CSchoolDetailsForm::m_strIVRSchoolName},
      {"headtitle", &CSchoolDetailsForm::m_strPosition},
      {"title", &CSchoolDetailsForm::m_strTitle},
      {"response_firstname", &CSchoolDetailsForm::m_strFirstName},
      {"response_lastname", &CSchoolDetailsForm::m_strLastName},
      {"s_post_code", &CSchoolDetailsForm::m_strPostCode},
      {"s_address1", &CSchoolDetailsForm::m_strAddress1},
      {"s_address2", &CSchoolDetailsForm::m_strAddress2},
      {"s_address3", &CSchoolDetailsForm::m_strAddress3},
      {"s_county", &CSchoolDetailsForm::m_strCounty},
      {"s_email", &CSchoolDetailsForm::m_strEmail},
  };
  for (const CXmlNode& record : document.GetElementsByTagName("SchoolDetails")) {
    for (const CXmlNode& child : record.Children()) {
      if (!child.IsElement()) continue;
      const std::string name = child.Name();
      const std::string text = child.Text();
      bool done = false;
      for (const TextField& t : texts) {
        if (name != t.element) continue;
        this->*t.field = text;
        done = true;
        break;
      }
      // The school's password is of no use here: it is never kept, shown or sent on.
      if (done || name == "pass") continue;
      if (name == "s_telephone") {
        SplitNumber(text, areaLength, m_strAreaCode, m_strPhone);
      } else if (name == "s_faxnumber") {
        SplitNumber(text, areaLength, m_strFaxAreaCode, m_strFax);
      } else if (name == "evestarttime") {
        const int item = ItemOfTime(kStartTimes, text);
        // A time that is not in the list leaves the selection as it was, as does a form without a
        // window.
        if (m_bHasWindow && item >= 0) m_nEveStart = item;
      } else if (name == "evestoptime") {
        const int item = ItemOfTime(kStopTimes, text);
        if (m_bHasWindow && item >= 0) m_nEveStop = item;
      } else if (name == "timezone") {
        m_nTimezone = LeadingNumber(text);
      } else if (name == "countrycode") {
        m_nCountryCode = LeadingNumber(text);
      } else if (name == "stateid") {
        m_nStateID = LeadingNumber(text);
      }
    }
  }
  return true;
}

int CSchoolDetailsForm::LoadDetails(CParvistoPDoc* pDoc, bool pageAreaLength) {
  // A null pointer falls back on the document already held, so one must have been set earlier.
  if (pDoc) m_pDoc = pDoc;
  CParvistoPDoc& doc = *m_pDoc;
  doc.ShowWait("Obtaining school details");
  // Without a stored area code the page splits after 4 characters, so "01234567890" gives "0123"
  // and "4567890". The loader splits after 0, which leaves the area code empty and the whole text
  // in the number.
  const size_t areaLength = doc.SchSTD.empty() && pageAreaLength ? 4 : doc.SchSTD.size();
  int result = 0;
  try {
    const std::string reply =
        doc.PostXMLData(doc.GetServerURL(6), "SchoolID=" + std::to_string(doc.SchID), "POST", 0);
    if (reply.empty()) {
      doc.WriteLog("School details: no reply from the service");
      doc.MessageBox("Unable to retrieve school details - please try again", "Parvisto", MB_OK);
    } else if (!ReadReply(reply, areaLength)) {
      doc.WriteLog("School details: the reply is not XML");
      doc.MessageBox("Unable to retrieve school details - please try again", "Parvisto", MB_OK);
    } else {
      result = 1;
    }
  } catch (const std::exception&) {
    doc.MessageBox("Unspecified Error occured - please check your internet connection", "Parvisto",
                   MB_OK);
    doc.WriteLog("Unspecified Error when in SchoolDlg");
    result = 0;
  }
  // Reached after success, a bad reply and a caught exception alike, so the wait window does not
  // stay open.
  doc.CloseWait();
  doc.DeleteInternetSession();
  return result;
}

std::string CSchoolDetailsForm::BuildMessage() {
  CParvistoPDoc& doc = *m_pDoc;
  // The cleaned values go back into the members because SendDetails later stores the area code and
  // phone in the document; message and settings then agree.
  m_strAreaCode = doc.CleanString(m_strAreaCode, 0);
  m_strPhone = doc.CleanString(m_strPhone, 0);
  m_strFaxAreaCode = doc.CleanString(m_strFaxAreaCode, 0);
  m_strFax = doc.CleanString(m_strFax, 0);
  const std::string phone = m_strAreaCode + m_strPhone;
  const auto clean = [&doc](const std::string& text) { return doc.CleanString(text, 0); };
  const std::pair<const char*, std::string> elements[] = {
      {"SchoolID", std::to_string(doc.SchID)},
      {"Position", m_strPosition},
      {"ContactTitle", clean(m_strTitle)},
      {"SchName", clean(m_strSchoolName)},
      {"IVR_school_name", clean(m_strIVRSchoolName)},
      {"SchEmail", clean(m_strEmail)},
      {"SchPhone", phone},
      {"ContactFirstName", clean(m_strFirstName)},
      {"ContactLastName", clean(m_strLastName)},
      {"Address1", clean(m_strAddress1)},
      {"Address2", clean(m_strAddress2)},
      {"Address3", clean(m_strAddress3)},
      {"County", clean(m_strCounty)},
      {"PostCode", clean(m_strPostCode)},
      {"SchoolPhone", phone},
      {"SchoolFax", m_strFaxAreaCode + m_strFax},
      {"evestarttime", m_strEveStart},
      {"evestoptime", m_strEveStop},
  };
  CXmlDocument message;
  message.LoadXML(std::string("<f:SchoolDetails xmlns:f=\"") + kSchoolDetailsNamespace + "\"/>");
  CXmlNode record = message.DocumentElement().AppendElement("SchoolDetails");
  for (const auto& element : elements) record.AppendElement(element.first).SetText(element.second);
  // Only the root element is written out here, so the declaration is put in front by hand.
  return "<?xml version='1.0' encoding='UTF-8'?>" + message.DocumentElement().Xml();
}

void CSchoolDetailsForm::SendDetails() {
  CParvistoPDoc& doc = *m_pDoc;
  doc.ShowWait("Updating school details");
  // A selected item replaces the text to be sent: selection 1 sends 18:00 as the start. With -1
  // the text already in the member goes out unchanged.
  if (m_nEveStart >= 0 && m_nEveStart < 2) m_strEveStart = kStartTimes[m_nEveStart];
  if (m_nEveStop >= 0 && m_nEveStop < 3) m_strEveStop = kStopTimes[m_nEveStop];
  // A rejected address does not stop the sending. The user is told, and the record and the
  // settings both get an empty e-mail. An address left empty passes without a message.
  if (!m_strEmail.empty() && !IsValidEmailAddress(m_strEmail)) {
    doc.MessageBox(kSchoolEmailInvalid, "Parvisto", MB_OK);
    m_strEmail.clear();
  }
  // Must come before the settings are stored below, since it cleans the number fields they are
  // taken from.
  const std::string message = BuildMessage();
  const std::string reply = doc.PostXMLData(
      doc.GetServerURL(7), "xmlMsg=" + doc.CleanString(pv::XmlCharRefs(message), 1), "POST", 0);
  if (!reply.empty()) {
    doc.WriteLog("School data amended ok");
  } else {
    doc.WriteLog("School details: no reply from the service - the changes may not have reached it");
    doc.MessageBox("Unable to update school details - please try again", "Parvisto", MB_OK);
  }
  doc.DeleteInternetSession();
  // Runs with or without a reply, so the local settings follow the form even when the service did
  // not answer.
  doc.SchName = m_strSchoolName;
  doc.SchSTD = m_strAreaCode;
  doc.SchPhone = m_strAreaCode + m_strPhone;
  doc.SchEmail = m_strEmail;
  doc.Timezone = m_nTimezone;
  doc.SaveSettings(0);
  doc.CloseWait();
}

int CSchoolPage::GetSchoolDetails(CParvistoPDoc* pDoc) { return LoadDetails(pDoc, true); }

int CSchoolPage::OnInitDialog() {
  // The null pointer means the document given to SetDocument. The outcome is kept in m_bLoaded, as
  // the return value is 1 either way.
  m_bLoaded = GetSchoolDetails(nullptr) == 1;
  return 1;
}

void CSchoolPage::OnOK() {
  // After a failed load the form does not hold the school's record, and sending it could replace
  // good data on the service with blanks.
  if (m_bLoaded) SendDetails();
}

void CSchoolPage::OnHelp() { m_pDoc->Opener().Open(SchoolDetailsHelpPage(*m_pDoc)); }

int CSchoolDlg::GetSchoolDetails(CParvistoPDoc* pDoc) { return LoadDetails(pDoc, false); }

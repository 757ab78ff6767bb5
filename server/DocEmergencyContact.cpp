// The school's emergency contact at the service: the check at start-up, the save from the
// dialog and the View command of the Help menu.
#include <cctype>
#include <ctime>
#include <map>

#include "config/EmergencyDlg.h"
#include "core/DateHelpers.h"
#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"
#include "server/ReplyReader.h"
#include "server/RequestSteps.h"

namespace {

constexpr long long kSecondsPerDay = 86400;
constexpr long long kOldAfterDays = 90;

// 1 when the contact was amended within 90 whole days, else 2; sets the document's
// last-amended text. A text that is not a date counts as old and is kept as it came.
int ReadLastAmended(CParvistoPDoc& doc, const std::string& text) {
  const TwoStringRecord pair = doc.SplitXMLDateTime(text);
  const std::int64_t amended = doc.ParseDateText(pair.One, pair.Two);
  if (amended == 0) {
    doc.m_EmergencyContact.LastAmended = text;
    return 2;
  }
  char day[16];
  const std::tm local = pv::LocalTime(static_cast<std::time_t>(amended));
  std::strftime(day, sizeof day, "%d/%m/%Y", &local);
  doc.m_EmergencyContact.LastAmended = day;
  const long long age = (static_cast<long long>(pv::GetClock().Now()) - amended) / kSecondsPerDay;
  return age > kOldAfterDays ? 2 : 1;
}

// An error page of a web server or proxy rather than the service's answer.
bool IsWebPage(const CXmlDocument& document) {
  std::string name = document.DocumentElement().Name();
  name.erase(0, name.find(':') + 1);
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return name == "html";
}

}  // namespace

int CParvistoPDoc::CheckForEmergencyContact() {
  return GuardRequest(*this, "CheckForEmergencyContact", -1, -1, [this] {
    UpdateWait("Checking for emergency contact", true, false, "");
    std::string reply;
    if (!PostGuarded(*this, "CheckForEmergencyContact", 45,
                     "ID=" + CleanString(SchoolIdValue(*this), 1),
                     "XML - Failed to get emergency contact. Status=", &reply))
      return -1;
    CXmlDocument document = CreateXMLDocument();
    // A reply that cannot be read says nothing of the contact: asking the office for it
    // again would be asking for what the service may well hold.
    if (!document.LoadXML(reply) || IsWebPage(document)) {
      WriteLog("CheckForEmergencyContact: the reply of the Parvisto service could not be read (" +
               std::to_string(reply.size()) + " bytes) - the contact was not checked");
      MessageBox(
          "The Parvisto service's answer about the school's emergency contact could not be "
          "read, so the contact was not checked. Nothing has been changed.\n\nIt is checked "
          "again the next time Parvisto starts; the contact can be seen and changed meanwhile "
          "under Help, View Emergency Contact.",
          "Parvisto", MB_OK | MB_ICONWARNING);
      return -1;
    }
    int result = 0;
    EmergencyContact& contact = m_EmergencyContact;
    for (const CXmlNode& element : document.GetElementsByTagName("Contact")) {
      for (const CXmlNode& child : element.Children()) {
        if (!child.IsElement()) continue;
        const std::string name = child.Name();
        if (name == "MobileNo") contact.Mobile = child.Text();
        if (name == "EmailAddr") contact.Email = child.Text();
        // An empty LastAmended says no more than a missing one.
        if (name == "LastAmended" && !child.Text().empty())
          result = ReadLastAmended(*this, child.Text());
      }
      WriteLog("Emergency Contact info: " + contact.Mobile + " " + contact.Email +
               " Last amended: " + contact.LastAmended);
    }
    if (contact.LastAmended.empty()) WriteLog("No emergency contact info found");
    return result;
  });
}

int CParvistoPDoc::SetEmergencyContact(const std::string& mobile, const std::string& email) {
  return GuardRequest(*this, "SetEmergencyContact", -1, -1, [&] {
    UpdateWait("Updating emergency contact info", true, false, "");
    if (mobile.empty() && email.empty()) return 0;
    m_EmergencyContact.Email = email;
    m_EmergencyContact.Mobile = mobile;
    std::string reply;
    if (!PostGuarded(*this, "SetEmergencyContact", 46,
                     "ID=" + CleanString(SchoolIdValue(*this), 1) +
                         "&Mobile=" + CleanString(mobile, 1) + "&Email=" + CleanString(email, 1),
                     "XML - Failed to set emergency contact. Status=", &reply))
      return -1;
    // Only a code of 0 or -1 says the service stored the contact; a reply without a
    // code did not.
    int code = 0;
    if (ReadReplyCode(reply, &code) && (code == 0 || code == -1)) {
      WriteLog("Emergency Contact data added");
      MessageBox("Emergency Contact data updated - Thank you", "Parvisto",
                 MB_OK | MB_ICONINFORMATION);
    }
    return 0;
  });
}

void CParvistoPDoc::OnViewEmergencyContact() {
  CEmergencyDlg dialog(nullptr);
  if (dialog.DoModal(this, 0) == IDOK) SetEmergencyContact(dialog.m_strMobile, dialog.m_strEmail);
}

// The service's estimated call wait and status text, shown on request from the Help menu.
#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"
#include "server/RequestSteps.h"

// Returns 1 once the status box has been shown, and 0 when the wait could not be opened or the
// reply came back empty.
int CParvistoPDoc::GetServiceStatus() {
  return GuardWaitRequest(*this, "Unspecified Error when in getservicestatus ", [this] {
    if (!OpenRequestWait(*this, "Checking service status")) return 0;
    const std::string reply =
        PostXMLData(GetServerURL(44), "ID=" + CleanString(SchoolIdValue(*this), 1), "POST", 0);
    if (reply.empty()) {
      MessageBox("Unable to retrieve service status - please try again", "Parvisto", MB_OK);
      CloseWait();
      return 0;
    }
    CXmlDocument document = CreateXMLDocument();
    document.LoadXML(reply);
    std::string minutes, status;
    // With several Status elements the last one wins; with none, both texts stay empty and the box
    // below is shown without values.
    for (const CXmlNode& element : document.GetElementsByTagName("Status")) {
      auto texts = ReadChildTexts(element, {"Mins", "SystemStatus"});
      minutes = texts["Mins"];
      status = texts["SystemStatus"];
    }
    // The wait is closed and the session let go before the box, so neither stays open while the
    // user reads it.
    CloseWait();
    DeleteInternetSession();
    MessageBox(
        "Estimated Call Wait time (this is the approximate time calls will take to go out from "
        "now)\n\nMinutes: " +
            minutes + "\n\nStatus: " + status,
        "Parvisto", MB_OK | MB_ICONINFORMATION);
    return 1;
  });
}

void CParvistoPDoc::OnGetCallWaitTime() { GetServiceStatus(); }

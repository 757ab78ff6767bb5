// The version query, the version report of Send/Receive and the installation report.
#include <exception>

#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"
#include "server/ProgramVersion.h"
#include "server/XmlHttpRequest.h"

namespace {

// The build references of a version reply; the last one read is the server version.
void ReadBuildRefs(CParvistoPDoc& doc, const CXmlDocument& reply) {
  // Only the direct children of each Version element count, and text nodes or other names are
  // skipped. Every match overwrites m_strAnnouncedVersion, so references 5.1 and then 5.2 leave
  // 5.2. A reply without a BuildRef leaves the member as it was.
  for (const CXmlNode& version : reply.GetElementsByTagName("Version")) {
    for (const CXmlNode& child : version.Children()) {
      if (!child.IsElement() || child.Name() != "BuildRef") continue;
      doc.m_strAnnouncedVersion = child.Text();
      doc.WriteLog("Latest build ref on server: " + doc.m_strAnnouncedVersion);
      doc.WriteLog(std::string("Current version installed: ") + kProgramVersion);
    }
  }
}

// The steps both version queries share; `second` picks the transport.
int QueryVersion(CParvistoPDoc& doc, const std::string& kind, bool second) {
  // No exception leaves this function: each outcome becomes a code. 0 is the normal end, -1 a
  // request that failed, 3 a timeout setting of zero or less, 2 a standard exception and 1 an
  // unknown one.
  try {
    CXmlDocument reply = doc.CreateXMLDocument();
    doc.UpdateWait("Getting program version", true, false, "");
    const std::string body = "InterfaceType=" + kind;
    const std::string path = doc.GetServerURL(4);
    // This tests the stored setting before anything is posted, so a value of 0 or below ends the
    // query here without a request.
    if (doc.Timeout <= 0) {
      doc.MessageBox("Timeout while connecting to Parvisto\nPlease check your internet connection",
                     "Parvisto", MB_OK | MB_ICONERROR);
      doc.WriteLog("Timeout in GetVersionXML");
      return 3;
    }
    if (second) {
      // This transport hands back a status as well as the text, so both a status other than 200
      // and text that does not parse count as failure.
      const CXmlHttpRequest request = doc.PostXMLDataMSXML(path, body, "POST", 0);
      if (request.status != 200 || !reply.LoadXML(request.responseText)) {
        doc.WriteLog("XML - Failed to get latest version. Status=");
        return -1;
      }
    } else {
      // Here only the text comes back, so an empty string is the one sign that the request failed.
      const std::string text = doc.PostXMLData(path, body, "POST", 1);
      if (text.empty()) {
        doc.WriteLog("XML - Failed to get latest version. Status=");
        return -1;
      }
      if (!reply.LoadXML(text)) return 0;
    }
    ReadBuildRefs(doc, reply);
    return 0;
  } catch (const std::exception& e) {
    // The log entry is cut to 255 characters, while the message box gets the whole text.
    doc.WriteLog("Exception detected in GetVersionXML(): " + CutToCharacters(e.what(), 255));
    doc.MessageBox(e.what(), "Parvisto", MB_OK | MB_ICONERROR);
    return 2;
  } catch (...) {
    doc.WriteLog("Unknown exception detected in GetVersionXML()");
    return 1;
  }
}

// The callers spell the version key differently, hence the parameter. With SchID 12, InterfaceType
// 3 and the key "Version", the body is "ID=12&Version=", the program version, then
// "&interfaceid=3&Installed=1".
std::string VersionBody(const CParvistoPDoc& doc, const char* versionKey) {
  return "ID=" + std::to_string(doc.SchID) + "&" + versionKey + "=" + kProgramVersion +
         "&interfaceid=" + std::to_string(doc.InterfaceType) + "&Installed=1";
}

}  // namespace

// XMLMode 1 takes the MSXML transport; any other value takes the plain one.
int CParvistoPDoc::GetVersionXML(const std::string& kind) {
  if (XMLMode == 1) {
    WriteLog("GetVersionXML XMLmode = 1");
    GetVersionXMLMSXML(kind);
    return 0;
  }
  WriteLog("GetVersionXML XMLmode = 0");
  return QueryVersion(*this, kind, false);
}

int CParvistoPDoc::GetVersionXMLMSXML(const std::string& kind) {
  return QueryVersion(*this, kind, true);
}

// Returns 0 only when the server accepted the report, 1 when it did not or an unknown exception
// came, and 2 on a standard exception.
int CParvistoPDoc::UpdateVersionOnServer() {
  // A report that fails is a failure whatever the version query before it gave.
  int result = 1;
  try {
    // A version already read is not fetched again. The report sends kProgramVersion rather than
    // the announced version, so it goes out even if this query brings nothing.
    if (m_strAnnouncedVersion.empty()) GetVersionXML("3");
    UpdateWait("Checking program version", true, false, "");
    const std::string body = VersionBody(*this, "Version");
    bool accepted = false;
    // Acceptance follows the transport: status 200 for MSXML, a reply that is not empty for the
    // other.
    if (XMLMode == 1)
      accepted = PostXMLDataMSXML(GetServerURL(36), body, "POST", 0).status == 200;
    else
      accepted = !PostXMLData(GetServerURL(36), body, "POST", 0).empty();
    if (accepted)
      result = 0;
    else
      WriteLog("XML - Failed to update version");
  } catch (const std::exception& e) {
    WriteLog(std::string("Exception detected in UpdateVersionXML(): ") + e.what());
    MessageBox(e.what(), "Parvisto", MB_OK | MB_ICONERROR);
    return 2;
  } catch (...) {
    WriteLog("Unknown exception detected in UpdateVersionXML()");
    return 1;
  }
  return result;
}

// Posts through PostXMLData whatever XMLMode says. The caller gets no result; the outcome shows
// only in the log or a message box.
void CParvistoPDoc::AdvInstallOK() {
  ShowWait("Contacting Parvisto - Finishing off install", false, false);
  try {
    const std::string reply =
        PostXMLData(GetServerURL(36), VersionBody(*this, "version"), "POST", 0);
    WriteLog(reply.empty() ? "Bad server response when in AdvInstallOK"
                           : "OK response recd in AdvInstallOK");
  } catch (const std::exception& e) {
    MessageBox(e.what(), "Parvisto", MB_OK | MB_ICONERROR);
  } catch (...) {
    WriteLog("Unspecified Error when in AdvInstallOK");
  }
  // Both handlers fall through to here, so the session is deleted and the wait window closed after
  // a failure too.
  DeleteInternetSession();
  CloseWait();
}

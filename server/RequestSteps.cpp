/*
 * Wraps the document's posting, logging and message boxes into steps that a request is put
 * together from. A request with a please-wait window calls OpenRequestWait first and then does its
 * work inside GuardWaitRequest; one without a window can use GuardRequest, with PostGuarded for
 * the exchange itself. The functions keep no state of their own: the Timeout setting and the
 * window belong to the document.
 */
#include "server/RequestSteps.h"

#include <cstdio>

#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"

bool StopOnTimeout(CParvistoPDoc& doc, const std::string& operation) {
  if (doc.Timeout > 0) return false;
  doc.MessageBox("Timeout while connecting to Parvisto\nPlease check your internet connection",
                 "Parvisto", MB_OK | MB_ICONERROR);
  doc.WriteLog("Timeout in " + operation);
  return true;
}

int GuardRequest(CParvistoPDoc& doc, const std::string& operation, int onException, int onUnknown,
                 const std::function<int()>& request) {
  try {
    return request();
  } catch (const std::exception& e) {
    const std::string message = std::string(e.what()).substr(0, 255);
    doc.WriteLog("Exception detected in " + operation + "(): " + message);
    doc.MessageBox(message, "Parvisto", MB_OK | MB_ICONERROR);
    return onException;
  } catch (...) {
    // Only the log tells of this case; unlike the branch above, no box is shown.
    doc.WriteLog("Unknown exception detected in " + operation + "()");
    return onUnknown;
  }
}

// On true the window stays open, and closing it is left to the caller.
bool OpenRequestWait(CParvistoPDoc& doc, const std::string& text) {
  doc.ShowWait(text, true, false);
  doc.SetWaitRange(doc.Timeout, 0);
  if (doc.AutoDial()) return true;
  doc.CloseWait();
  return false;
}

// The window is closed here only after an exception. A request that returns normally must have
// closed it itself, on its failure paths too.
int GuardWaitRequest(CParvistoPDoc& doc, const std::string& unknownLine,
                     const std::function<int()>& request) {
  try {
    return request();
  } catch (const std::exception& e) {
    doc.MessageBox(e.what(), "Parvisto", MB_OK | MB_ICONERROR);
  } catch (...) {
    doc.MessageBox("Unspecified Error occured - please check your internet connection", "Parvisto",
                   MB_OK | MB_ICONERROR);
    if (!unknownLine.empty()) doc.WriteLog(unknownLine);
  }
  doc.CloseWait();
  return 0;
}

bool PostGuarded(CParvistoPDoc& doc, const std::string& operation, unsigned method,
                 const std::string& body, const std::string& failure, std::string* reply) {
  const std::string path = doc.GetServerURL(method);
  if (StopOnTimeout(doc, operation)) return false;
  *reply = doc.PostXMLData(path, body, "POST", 1);
  // An empty reply is how a failed post is told. When the timeout guard stops the request, *reply
  // is not touched and `failure` is not logged.
  if (!reply->empty()) return true;
  doc.WriteLog(failure);
  return false;
}

void LogComError(CParvistoPDoc& doc, HRESULT hr, const std::string& source,
                 const std::string& description) {
  char code[16];
  // Eight hex digits and the end mark fit the 16 characters; a failure code, negative as an
  // HRESULT, prints as in "80040E09".
  std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(hr));
  doc.WriteLog(std::string("Code = ") + code);
  doc.WriteLog("Source = " + source);
  doc.WriteLog("Description = " + description);
}

std::map<std::string, std::string> ReadChildTexts(const CXmlNode& record,
                                                  std::initializer_list<const char*> names) {
  std::map<std::string, std::string> texts;
  for (const CXmlNode& child : record.Children()) {
    if (!child.IsElement()) continue;
    const std::string name = child.Name();
    for (const char* wanted : names)
      if (name == wanted) texts[name] = child.Text();
  }
  return texts;
}

std::string SchoolIdValue(const CParvistoPDoc& doc) { return std::to_string(doc.SchID); }

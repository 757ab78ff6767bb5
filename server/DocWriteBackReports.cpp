// The service is told the school's write-back setting at start-up and every mark that was
// written back into the MIS.
#include <cstdio>

#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
#include "server/ReplyReader.h"
#include "server/RequestSteps.h"
#include "server/XmlHttpRequest.h"

namespace {

// Both transports post this body, so a field added here reaches the service in either XMLMode. The
// five mark values each go through CleanString before they are joined by "&" and "=".
std::string WritebackInfoBody(const CParvistoPDoc& doc, const std::string& attMark,
                              const std::string& dateExpected, const std::string& comment,
                              const std::string& minsLate, const std::string& misId) {
  return "id=" + SchoolIdValue(doc) + "&attMark=" + CleanString(attMark, 1) +
         "&dateExpected=" + CleanString(dateExpected, 1) + "&comment=" + CleanString(comment, 1) +
         "&minsLate=" + CleanString(minsLate, 1) + "&misId=" + CleanString(misId, 1);
}

// Code 0 is the service's acceptance; a reply without a code is not one.
void LogWritebackReply(CParvistoPDoc& doc, const std::string& reply) {
  // The start value equals the accepting code, so the result of ReadReplyCode has to be tested
  // first; the value alone would make a reply without a code look accepted.
  int code = 0;
  if (ReadReplyCode(reply, &code) && code == 0)
    doc.WriteLog("AddWritebackInfo update ok");
  else
    doc.WriteLog("AddWritebackInfo error ");
}

}  // namespace

// Each return here gives 0, so the result says nothing about success; the outcome shows only in
// the log.
int CParvistoPDoc::AdvisePVOfWriteBackSetting() {
  std::string reply;
  try {
    UpdateWait("Updating reports - please wait..", true, false, "");
    // The longest text fits: 27 fixed characters, two ints of at most 11 characters each and the
    // closing null take 50 of the 64 bytes.
    char body[64];
    std::snprintf(body, sizeof body, "SchoolID=%d&WritebackSetting=%d", SchID, WriteBack);
    WriteLog(std::string("AdvisePVOfWriteBackSetting: ") + body);
    const std::string path = GetServerURL(62);
    WriteLog(path);
    // Without a positive Timeout nothing is posted, though the body and the address are in the log
    // by then.
    if (Timeout <= 0) return 0;
    if (XMLMode == 1) {
      const CXmlHttpRequest request = PostXMLDataMSXML(path, body, "POST", 0);
      // A status other than 200 leaves the reply empty, so it ends in the same branch as an
      // exception.
      if (request.status == 200) reply = request.responseText;
    } else {
      reply = PostXMLData(path, body, "POST", 0);
    }
  } catch (...) {
    reply.clear();
  }
  if (reply.empty()) {
    WriteLog("Problem detected in AdvisePVOfWriteBackSetting");
    return 0;
  }
  int code = 0;
  std::string codeText;
  // The code is logged as a number of rows here, whereas LogWritebackReply takes 0 as acceptance.
  ReadReplyCode(reply, &code, &codeText);
  WriteLog("Updated " + codeText + " rows");
  return 0;
}

int CParvistoPDoc::AddWritebackInfo(const std::string& attMark, const std::string& dateExpected,
                                    const std::string& comment, const std::string& minsLate,
                                    const std::string& misId) {
  if (XMLMode == 1) {
    AddWritebackInfoMSXML(attMark, dateExpected, comment, minsLate, misId);
    return 0;
  }
  return GuardRequest(*this, "AddWritebackInfo", 2, 1, [&] {
    WriteLog("AddWritebackInfo XMLmode = 0");
    UpdateWait("Updating server...please wait", true, false, "");
    const std::string reply = PostXMLData(
        GetServerURL(63), WritebackInfoBody(*this, attMark, dateExpected, comment, minsLate, misId),
        "POST", 1);
    if (reply.empty()) {
      WriteLog("XML - Failed to AddWritebackInfo. Status=");
      return -1;
    }
    // A refusing code changes only the log line; the result 1 tells that a reply came, not that
    // the mark was accepted.
    LogWritebackReply(*this, reply);
    DeleteInternetSession();
    return 1;
  });
}

int CParvistoPDoc::AddWritebackInfoMSXML(const std::string& attMark,
                                         const std::string& dateExpected,
                                         const std::string& comment, const std::string& minsLate,
                                         const std::string& misId) {
  return GuardRequest(*this, "AddWritebackInfo", 2, 1, [&] {
    UpdateWait("Updating server...please wait", true, false, "");
    const CXmlHttpRequest request = PostXMLDataMSXML(
        GetServerURL(63), WritebackInfoBody(*this, attMark, dateExpected, comment, minsLate, misId),
        "POST", 0);
    // A failed post gives 0 here and logs nothing itself, where the other transport logs it and
    // gives -1.
    if (request.status != 200 || request.responseText.empty()) return 0;
    LogWritebackReply(*this, request.responseText);
    DeleteInternetSession();
    return 1;
  });
}

/*
 * Words a failed request for the office: a time-out gets a box of its own, while any other error
 * or status goes to the document's numbered message.
 */
#include "server/RequestFailure.h"

#include "core/ParvistoPDoc.h"
#include "platform/HttpConnection.h"
#include "platform/Prompter.h"

std::string ServiceDidNotAnswerText(int timeoutSeconds) {
  return "The Parvisto service did not answer in time: Parvisto waited " +
         std::to_string(timeoutSeconds) +
         " seconds for its answer. The service may be busy at the moment.";
}

void ShowRequestFailure(CParvistoPDoc& doc, int error, const std::string& line) {
  if (error != kNetTimeout) {
    doc.ShowErrorMessage(336, line, "");
    return;
  }
  // The seconds shown are the Timeout setting as it stands now, not a measured wait.
  doc.MessageBox(ServiceDidNotAnswerText(doc.Timeout) +
                     "\n\nPlease try again in a few minutes. If it keeps happening, please "
                     "contact Parvisto Support.\n\nAdditional information: " +
                     line,
                 "Parvisto", MB_OK | MB_ICONWARNING);
}

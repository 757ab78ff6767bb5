// The document's numbered problems and system-error reports.
#include <cerrno>
#include <chrono>
#include <map>
#include <thread>

#include "core/ErrorMessages.h"
#include "core/ParvistoPDoc.h"
#include "platform/Opener.h"
#include "platform/Prompter.h"

int CParvistoPDoc::ShowErrorMessage(int number, const std::string& detail,
                                    const std::string& title) {
  WriteLog(ErrorMessageLogLine(number));
  // Its question (whether to open the help page) only informs: while the shared database
  // is held the box waits, as the message boxes do, for the database to be given back;
  // "no" meanwhile.
  if (HoldsDatabase()) {
    for (const DeferredMessage& kept : m_DeferredMessages)
      if (kept.problem == number && kept.text == detail && kept.caption == title) return 0;
    m_DeferredMessages.push_back({detail, title, 0, number});
    return 0;
  }
  ShowDeferredMessages();
  return ShowProblemBox(number, detail, title);
}

int CParvistoPDoc::ShowProblemBox(int number, const std::string& detail,
                                  const std::string& title) {
  ErrorMessageContent content;
  if (!BuildErrorMessage(number, detail, title, m_strHelpHost, content)) return 0;

  std::map<std::string, std::string> fields = {{"type", std::to_string(content.type)},
                                               {"link", content.link},
                                               {"title", content.title},
                                               {"explanation", content.explanation},
                                               {"question", content.question}};
  const int answer = Prompter().RunDialog("CMessageBox", fields);
  if (answer == IDYES) {
    if (YesOpensHelpPage(content.title)) {
      // A failure to start the browser is not reported; the answer still counts.
      Opener().Open(content.link);
      if (m_nHelpPageWaitMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_nHelpPageWaitMs));
    }
    WriteLog("Yes for help pressed");
    return 1;
  }
  if (answer != IDOK) WriteLog("No to help pressed");
  return 0;
}

void CParvistoPDoc::ShowSystemError(const std::string& operation) {
  const int code = errno;
  MessageBox(SystemErrorMessage(operation, code), "Error", MB_OK);
}

std::string CParvistoPDoc::GetLastErrorText() { return SystemErrorText(errno); }

/*
 * Tests whether the service can be reached by fetching the root page of BaseUrl through the proxy
 * that ProxyType selects. Send turns the answer into a Probe, whose status text steers the rest:
 * "200" ends the test well, while another answer gets a second try. The page text is searched
 * separately for the words of web filters, and a hit opens an address or shows a message without
 * changing the result. IsUserAdmin stands apart and asks MachineFacts.
 */
#include <cctype>

#include "core/ParvistoPDoc.h"
#include "platform/HttpConnection.h"
#include "platform/MachineFacts.h"
#include "platform/Opener.h"
#include "platform/Prompter.h"
#include "server/ResponseMeaning.h"
#include "server/ServerState.h"

namespace {

const char kResponseLog[] = "The following server response was received: ";
const char kResponseBox[] = "The following server response was received :\n\n";

// Filter pages that school web filters and proxies put in the way; a word at the very
// start of the page does not count.
bool HoldsWord(const std::string& page, const char* word) {
  const size_t at = page.find(word);
  return at != std::string::npos && at > 0;
}

bool HoldsFilterWord(const std::string& page) {
  for (const char* word : {"logon", "denied", "websense", "igear"})
    if (HoldsWord(page, word)) return true;
  return false;
}

struct Probe {
  bool replied = false;
  int error = 0;
  std::string status;  // the status code as text, "" without a reply
  std::string page;    // lower case
};

// Counts as a reply only when the result is Ok and the status is above zero, so status stays ""
// after a failure and cannot equal "200". The page is lowered because HoldsFilterWord looks for
// lower-case words.
Probe Send(HttpConnection& connection) {
  Probe probe;
  const HttpResult result = connection.Get("/");
  probe.replied = result.Ok() && result.status > 0;
  probe.error = result.error;
  if (probe.replied) probe.status = std::to_string(result.status);
  probe.page = result.body;
  // std::tolower is undefined for most negative values, which a plain char can hold for bytes
  // above 127, hence the cast to unsigned char.
  for (char& c : probe.page) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return probe;
}

}  // namespace

int CParvistoPDoc::TestInternetConnection() {
  WriteLog("Test internet function");
  if (GetInternetSession()) return 1;
  if (!CreateInternetSession(BaseUrl, ServiceUN, ServicePW, 0)) {
    WriteLog("WARNING CreateInternetSession failed");
    return 1;
  }
  // Without a main window the boxes are left out, while the log lines are still written.
  const bool hasWindow = GetMainFrame() != nullptr;
  // A box that shows only a code says what it means as well.
  auto show = [&](const std::string& text, const std::string& caption = "Error") {
    if (!hasWindow) return;
    // The code is whatever follows the last line break: kResponseBox + "404" ends in "\n\n404", so
    // "404" goes to ResponseMeaning. A text without a line break is passed whole.
    const size_t line = text.rfind('\n');
    std::string code = line == std::string::npos ? text : text.substr(line + 1);
    code.erase(0, code.find_first_not_of(" :"));
    MessageBox(text + ResponseMeaning(code), caption, MB_OK | MB_ICONWARNING);
  };

  auto noReply = [&](const Probe& first) {
    show(kResponseBox + std::to_string(first.error));
    WriteLog(kResponseLog + std::to_string(first.error));
    return 1;
  };
  // A probe that did not answer 200 gets one more try; its failure is shown and logged.
  auto secondAttempt = [&](HttpConnection& probe) {
    Probe second = Send(probe);
    if (!second.replied) {
      show(kResponseBox + std::to_string(second.error));
      WriteLog("2nd attempt " + std::string(kResponseLog) + std::to_string(second.error));
    }
    if (second.replied && second.status != "200") {
      show(kResponseBox + second.status);
      WriteLog("2nd attempt: " + std::string(kResponseLog) + second.status);
    }
    return second.status;
  };

  HttpSettings settings;
  settings.userAgent = "Parvisto";
  // Timeout is multiplied by 1000 for the millisecond fields: 30 gives 30000.
  settings.connectTimeoutMs = static_cast<long>(Timeout) * 1000L;
  settings.timeoutMs = static_cast<long>(Timeout) * 1000L;
  std::string target = "http://" + m_strWebHost + "//SWSLogin.htm";
  std::string status;

  if (ProxyType == 2) {
    if (ProxyAddress_sec.size() < 2 || ProxyPort_sec.size() < 2) {
      show("Please enter a proxy server name & port", "More information needed");
      return 1;
    }
    settings.proxyMode = HttpProxyMode::Named;
    settings.proxy =
        m_bSecureLink ? ProxyAddress_sec + ":" + ProxyPort_sec : ProxyAddress + ":" + ProxyPort;
    settings.proxyUser = ProxyUN;
    settings.proxyPassword = ProxyPW;
    HttpConnection probe(BaseUrl, false, 0, settings);
    Probe first = Send(probe);
    if (!first.replied) {
      WriteLog(kResponseLog + std::to_string(first.error));
      return 1;
    }
    // "denied" is also one of the words of HoldsFilterWord, so a page that holds it changes target
    // here and then reaches the Open below with the new address.
    if (HoldsWord(first.page, "denied")) {
      WriteLog("Access Denied");
      target = "http://" + m_strWebHost + "/testmessage.wav";
    }
    if (HoldsFilterWord(first.page)) {
      WriteLog("Logon Dlg");
      Opener().Open(target);
    }
    status = first.status;
    if (status == "200") {
      WriteLog("Connnection OK");
    } else {
      status = secondAttempt(probe);
    }
  } else if (ProxyType == 1) {
    settings.proxyMode = HttpProxyMode::System;
    settings.proxyUser = ProxyUN;
    settings.proxyPassword = ProxyPW;
    HttpConnection probe(BaseUrl, false, 0, settings);
    Probe first = Send(probe);
    if (!first.replied) return noReply(first);
    if (HoldsWord(first.page, "denied")) WriteLog("Access Denied");
    if (HoldsFilterWord(first.page)) {
      WriteLog("Logon Dlg");
      ShowErrorMessage(191, "", "");
    }
    status = first.status;
    if (status == "200") {
      WriteLog("Connection OK");
    } else {
      status = secondAttempt(probe);
    }
  } else {
    settings.proxyMode = HttpProxyMode::Direct;
    HttpConnection probe(BaseUrl, false, 0, settings);
    Probe first = Send(probe);
    if (!first.replied) return noReply(first);
    if (HoldsFilterWord(first.page)) {
      WriteLog("Logon Dlg");
      Opener().Open(target);
    }
    status = first.status;
    if (status != "200") {
      // secondAttempt is not used here because it shows the failing status itself, and the block
      // below, which handles the final status of this branch, would show it again.
      Probe second = Send(probe);
      if (!second.replied)
        WriteLog("2nd attempt " + std::string(kResponseLog) + std::to_string(second.error));
      status = second.status;
    }
    if (status != "200") {
      show(kResponseBox + status);
      WriteLog(kResponseLog + status);
    } else {
      WriteLog("Connection OK");
    }
  }
  // status holds the last attempt's code: 503 followed by 200 gives 0, and 503 twice gives 1.
  return status == "200" ? 0 : 1;
}

bool CParvistoPDoc::IsUserAdmin() { return MachineFacts().IsAdministrator(); }

#include <algorithm>
#include <chrono>

#include "core/ParvistoPDoc.h"
#include "server/PacedPosts.h"
#include "server/ReplyReader.h"
#include "server/RequestFailure.h"
#include "server/ServerState.h"
#include "server/TransportLog.h"

namespace {

constexpr int kMaxSends = 4;
constexpr long kMinSendMs = 1000;
constexpr int kPumpEveryMs = 100;

}  // namespace

std::string CParvistoPDoc::PostXMLData(const std::string& path, const std::string& body,
                                       const std::string& verb, int flag) {
  m_bLogInternetStatus = flag;
  CServerState& state = Server();
  if (!state.connection) {
    if (!state.session && !CreateInternetSession(BaseUrl, ServiceUN, ServicePW, 0))
      WriteLog("WARNING CreateInternetSession failed");
    if (!state.connection) {
      state.lastNetError = kNetCannotConnect;
      WriteLog("Stopped PostXMLData - no HttpConn");
      return std::string();
    }
  }
  HttpConnection& connection = *state.connection;
  HttpSettings& settings = connection.Settings();
  settings.neverResendPost = m_bPostNeverResent != 0;
  if (ProxyType > 0 && !ProxyUN.empty()) {
    settings.proxyUser = ProxyUN;
    settings.proxyPassword = ProxyPW;
  } else {
    settings.proxyUser.clear();
    settings.proxyPassword.clear();
  }
  // While the request waits, window messages are let through now and then; a program
  // that is closing ends the request.
  auto lastPump = std::chrono::steady_clock::now();
  settings.onProgress = [this, &lastPump](uint64_t, uint64_t) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPump < std::chrono::milliseconds(kPumpEveryMs)) return true;
    lastPump = now;
    return PumpMessages() != 0;
  };
  // Every send of one call shares one budget of Timeout seconds, so nothing waits
  // without limit; each send gets what is left, but at least a second.
  const auto start = std::chrono::steady_clock::now();
  const long budgetMs = std::max(Timeout, 1) * 1000L;
  HttpResult reply;
  int sends = 0;
  do {
    if (sends > 0)
      WriteLog("Http error : " + std::to_string(reply.status) + " in: " + path + ", request: ");
    const long usedMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - start)
                                              .count());
    settings.timeoutMs = std::max(kMinSendMs, budgetMs - usedMs);
    reply = connection.Post(path, body, "application/x-www-form-urlencoded; charset=utf-8");
    ++sends;
    // A loop that paces its own window leaves it to that loop.
    if (!CPacedPosts::Active()) PumpMessages();
  } while (reply.Ok() && reply.status == 401 && sends < kMaxSends);
  settings.onProgress = nullptr;
  state.lastContentType = reply.contentType;
  state.lastNetError = reply.error;

  if (!reply.Ok()) {
    const std::string line = InternetFailureLine(reply.error, reply.errorText, path);
    WriteLog(line);
    if (reply.error == kNetTimeout) ++state.timeouts;
    if (flag) ShowRequestFailure(*this, reply.error, line);
    return std::string();
  }
  if (reply.status == 200) {
    std::string note;
    std::string text = ReadPostReply(reply, &note);
    if (!note.empty()) WriteLog(note + ": " + path);
    if (text.empty()) return "OK!";
    return text;
  }
  const std::string statusText = state.session ? state.session->StatusTextNow() : std::string();
  const std::string line = HttpFailureLine(reply.status, path, statusText);
  WriteLog(line);
  if (flag) ShowErrorMessage(336, line, "");
  (void)verb;  // every request is a POST
  return std::string();
}

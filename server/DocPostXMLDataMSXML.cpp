/*
 * Posts one form body to the service host and returns the status, error and decoded text together
 * in one value. The connection lives in the shared server state and is reused until the host,
 * security setting or sign-in changes. A request that got no answer comes back with status 0. Any
 * other status keeps the reply's text, so callers must test for 200 before using it.
 */
#include <algorithm>

#include "core/ParvistoPDoc.h"
#include "server/ReplyReader.h"
#include "server/RequestFailure.h"
#include "server/ServerState.h"
#include "server/TransportLog.h"
#include "server/XmlHttpRequest.h"

CXmlHttpRequest CParvistoPDoc::PostXMLDataMSXML(const std::string& path, const std::string& body,
                                                const std::string& verb, int flag) {
  CXmlHttpRequest request;
  m_bLogInternetStatus = flag;
  CServerState& state = Server();
  // The second transport follows the system's settings and goes to the service host,
  // whatever BaseUrl says; its connection is kept for the next request to the same place.
  const std::string key =
      m_strServiceHost + (m_bSecureLink ? "|s|" : "|p|") + ServiceUN + "|" + ServicePW;
  // The key holds everything the connection is built from, so a changed setting takes effect with
  // the next request.
  if (!state.xmlHttpConnection || state.xmlHttpKey != key) {
    HttpSettings settings;
    settings.proxyMode = HttpProxyMode::System;
    settings.user = ServiceUN;
    settings.password = ServicePW;
    state.xmlHttpConnection =
        std::make_unique<HttpConnection>(m_strServiceHost, m_bSecureLink != 0, 0, settings);
    state.xmlHttpKey = key;
  }
  HttpConnection& connection = *state.xmlHttpConnection;
  // These settings are renewed for each request because a kept connection would otherwise go on
  // with old values.
  connection.Settings().neverResendPost = m_bPostNeverResent != 0;
  // A Timeout of 0 or less still gives one second, 1000 ms.
  const long limitMs = std::max(Timeout, 1) * 1000L;
  connection.Settings().connectTimeoutMs = limitMs;
  connection.Settings().timeoutMs = limitMs;
  const HttpResult reply = connection.Post("/" + path, body, "application/x-www-form-urlencoded");
  request.status = reply.status;
  request.error = reply.error;
  request.errorText = reply.errorText;
  if (!reply.Ok()) {
    request.status = 0;
    const std::string line = InternetFailureLine(reply.error, reply.errorText, path);
    WriteLog(line);
    if (reply.error == kNetTimeout) ++state.timeouts;
    if (flag) ShowRequestFailure(*this, reply.error, line);
    return request;
  }
  std::string note;
  request.responseText = DecodeReplyText(reply, &note);
  if (!note.empty()) WriteLog(note + ": " + path);
  if (reply.status == 200) return request;
  const std::string statusText = state.session ? state.session->StatusTextNow() : std::string();
  const std::string line = HttpFailureLine(reply.status, path, statusText);
  WriteLog(line);
  if (flag) ShowErrorMessage(336, line, "");
  (void)verb;  // every request is a POST
  return request;
}

/*
 * Holds the proxy, agent and time-out that each HTTP connection opened through it receives, and
 * turns the progress events of those connections into status texts. An event goes from the
 * connection's callback to OnStatusCallback, is translated by StatusText and, unless ignored, is
 * remembered and passed to ShowStatus. ShowStatus counts responses, writes to the document's log
 * when logging is on, and updates the wait window's status line. Separately, a static lookup turns
 * WinINet error numbers into readable text.
 */
#include "server/MyInternetSession.h"

#include <cstdio>

#include "core/ParvistoPDoc.h"

// The document pointer is kept but not owned: the destructor does not delete it. It may be null,
// in which case statuses are still counted and remembered but shown nowhere.
CMyInternetSession::CMyInternetSession(CParvistoPDoc* doc, std::string agent,
                                       HttpProxyMode proxyMode, std::string proxy)
    : m_pDoc(doc),
      m_strAgent(std::move(agent)),
      m_ProxyMode(proxyMode),
      m_strProxy(std::move(proxy)) {}

CMyInternetSession::~CMyInternetSession() = default;

std::unique_ptr<HttpConnection> CMyInternetSession::OpenConnection(const std::string& server,
                                                                   bool secure, int port,
                                                                   const std::string& user,
                                                                   const std::string& password) {
  // The settings are filled in afresh for each connection, so a change by SetConnectTimeout
  // reaches only connections opened after it.
  HttpSettings settings;
  settings.proxyMode = m_ProxyMode;
  settings.proxy = m_strProxy;
  settings.user = user;
  settings.password = password;
  settings.connectTimeoutMs = m_nConnectTimeoutMs;
  settings.userAgent = m_strAgent;
  // The callback captures this session by its bare pointer, so the session has to outlive each
  // connection it opens for as long as that connection can report events.
  settings.onEvent = [this](int status, const std::string& info) {
    OnStatusCallback(status, info);
  };
  return std::make_unique<HttpConnection>(server, secure, port, std::move(settings));
}

// Needs no session, so it can be called on its own. The ignored flag is written on each call and
// must point to a valid bool; it separates an event to be passed over from one that has a text.
std::string CMyInternetSession::StatusText(int status, const std::string& information,
                                           bool* ignored) {
  *ignored = false;
  switch (status) {
    // Only the two name-resolution events add the information, for example "Resolving name "
    // followed by the host; the other texts leave it out.
    case 10: return "Resolving name " + information;
    case 11: return "Name resolved " + information;
    case 20: return "Connecting to socket address";
    case 21: return "Connected to socket address";
    case 30: return "Sending request";
    case 31: return "Request sent";
    // Both codes yield an empty text with the flag set, so the last real status stays in view
    // instead of being blanked.
    case 40:
    case 70: *ignored = true; return std::string();
    // Codes 41 and 120 share this exact text, so ShowStatus counts both as responses; the text for
    // 320 differs and is not counted.
    case 41: return "Response received";
    case 50: return "Closing the connection to the server";
    case 51: return "Connection to the server closed";
    case 60: return "Handle created";
    case 100: return "Request complete";
    case 110: return "Being redirected";
    case 120: return "Response received";
    case 320: return "Response received(320)";
    // An unlisted code is still shown with its number, e.g. 42 gives "Unknown status: 42".
    default: return "Unknown status: " + std::to_string(status);
  }
}

void CMyInternetSession::OnStatusCallback(int status, const std::string& information) {
  bool ignored = false;
  std::string text = StatusText(status, information, &ignored);
  // Leaving before the assignment keeps m_strStatus at the last event that had a text.
  if (ignored) return;
  m_strStatus = text;
  ShowStatus(text);
}

// Can also be called directly with a text of the caller's own; m_strStatus is then left as it was,
// since only OnStatusCallback sets it.
void CMyInternetSession::ShowStatus(const std::string& text) {
  // Responses are recognised by their wording, so changing this text in StatusText without
  // changing it here would stop the count.
  const bool response = text == "Response received";
  if (response) ++m_nResponseCount;
  // The count has already been raised, so the first and second responses are logged and the third,
  // with a count of 3, is not. Nothing in this class resets the count, so the limit covers the
  // whole life of the session, not one request. Other texts are logged without a limit.
  if (m_pDoc && m_pDoc->m_bLogInternetStatus != 0 && (!response || m_nResponseCount < 3))
    m_pDoc->WriteLog(text);
  // The status line is updated even for responses that the log leaves out, and whether or not
  // logging is on.
  if (m_pDoc) m_pDoc->SetWaitStatusLine(text);
}

// The result starts with a blank so that it can follow other text directly. For 12002 it is "
// ERROR_INTERNET_TIMEOUT", a line break and "The request has timed out."
std::string CMyInternetSession::GetInternetErrorText(int number) {
  struct Entry {
    int number;
    const char* name;
    // May be null, as for 12003 and 12009; the result is then the name alone with no second line.
    const char* text;
  };
  // Static, so the table is set up once and not on each call. The numbers have gaps, for example
  // between 12033 and 12036, so they cannot serve as an index and the table is searched instead.
  static const Entry kEntries[] = {
      {12001, "ERROR_INTERNET_OUT_OF_HANDLES", "No more handles could be generated at this time."},
      {12002, "ERROR_INTERNET_TIMEOUT", "The request has timed out."},
      {12003, "ERROR_INTERNET_EXTENDED_ERROR", nullptr},
      {12004, "ERROR_INTERNET_INTERNAL_ERROR", "An internal error has occurred."},
      {12005, "ERROR_INTERNET_INVALID_URL", "The URL is invalid."},
      {12006, "ERROR_INTERNET_UNRECOGNIZED_SCHEME",
       "The URL scheme could not be recognized, or is not supported."},
      {12007, "ERROR_INTERNET_NAME_NOT_RESOLVED", "The server name could not be resolved."},
      {12008, "ERROR_INTERNET_PROTOCOL_NOT_FOUND", "The requested protocol could not be located."},
      {12009, "ERROR_INTERNET_INVALID_OPTION", nullptr},
      {12010, "ERROR_INTERNET_BAD_OPTION_LENGTH",
       "The length of an option supplied to InternetQueryOption or InternetSetOption is incorrect "
       "for the type of "
       "option specified."},
      {12011, "ERROR_INTERNET_OPTION_NOT_SETTABLE",
       "The request option cannot be set, only queried."},
      {12012, "ERROR_INTERNET_SHUTDOWN",
       "The Win32 Internet function support is being shut down or unloaded."},
      {12013, "ERROR_INTERNET_INCORRECT_USER_NAME",
       "The request to connect and log on to an FTP server could not be completed because the "
       "supplied user name is "
       "incorrect."},
      {12014, "ERROR_INTERNET_INCORRECT_PASSWORD",
       "The request to connect and log on to an FTP server could not be completed because the "
       "supplied password is "
       "incorrect."},
      {12015, "ERROR_INTERNET_LOGIN_FAILURE",
       "The request to connect to and log on to an FTP server failed."},
      {12016, "ERROR_INTERNET_INVALID_OPERATION", "The requested operation is invalid."},
      {12017, "ERROR_INTERNET_OPERATION_CANCELLED",
       "The operation was canceled, usually because the handle on which the request was operating "
       "was closed before "
       "the operation completed."},
      {12018, "ERROR_INTERNET_INCORRECT_HANDLE_TYPE",
       "The type of handle supplied is incorrect for this operation."},
      {12019, "ERROR_INTERNET_INCORRECT_HANDLE_STATE",
       "The requested operation cannot be carried out because the handle supplied is not in the "
       "correct state."},
      {12020, "ERROR_INTERNET_NOT_PROXY_REQUEST", "The request cannot be made via a proxy."},
      {12021, "ERROR_INTERNET_REGISTRY_VALUE_NOT_FOUND",
       "A required registry value could not be located."},
      {12022, "ERROR_INTERNET_BAD_REGISTRY_PARAMETER",
       "A required registry value was located but is an incorrect type or has an invalid value."},
      {12023, "ERROR_INTERNET_NO_DIRECT_ACCESS",
       "Direct network access cannot be made at this time."},
      {12024, "ERROR_INTERNET_NO_CONTEXT",
       "An asynchronous request could not be made because a zero context value was supplied."},
      {12025, "ERROR_INTERNET_NO_CALLBACK",
       "An asynchronous request could not be made because a callback function has not been set."},
      {12026, "ERROR_INTERNET_REQUEST_PENDING",
       "The required operation could not be completed because one or more requests are pending."},
      {12027, "ERROR_INTERNET_INCORRECT_FORMAT", "The format of the request is invalid."},
      {12028, "ERROR_INTERNET_ITEM_NOT_FOUND", "The requested item could not be located."},
      {12029, "ERROR_INTERNET_CANNOT_CONNECT", "The attempt to connect to the server failed."},
      {12030, "ERROR_INTERNET_CONNECTION_ABORTED",
       "The connection with the server has been terminated."},
      {12031, "ERROR_INTERNET_CONNECTION_RESET", "The connection with the server has been reset."},
      {12032, "ERROR_INTERNET_FORCE_RETRY",
       "The Win32 Internet function needs to redo the request."},
      {12033, "ERROR_INTERNET_INVALID_PROXY_REQUEST", "The request to the proxy was invalid."},
      {12036, "ERROR_INTERNET_HANDLE_EXISTS",
       "The request failed because the handle already exists."},
      {12037, "ERROR_INTERNET_SEC_CERT_DATE_INVALID",
       "SSL certificate date that was received from the server is bad. The certificate is "
       "expired."},
      {12038, "ERROR_INTERNET_SEC_CERT_CN_INVALID",
       "SSL certificate common name (host name field) is incorrect."},
      {12039, "ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR",
       "The application is moving from a non-SSL to an SSL connection because of a redirect."},
      {12040, "ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR",
       "The application is moving from an SSL to an non-SSL connection because of a redirect."},
      {12041, "ERROR_INTERNET_MIXED_SECURITY", "The content is not entirely secure."},
      {12042, "ERROR_INTERNET_CHG_POST_IS_NON_SECURE",
       "The application is posting and attempting to change multiple lines of text on a server "
       "that is not secure."},
      {12043, "ERROR_INTERNET_POST_IS_NON_SECURE",
       "The application is posting data to a server that is not secure."},
      {12150, "ERROR_HTTP_HEADER_NOT_FOUND", "The requested header could not be located."},
      {12151, "ERROR_HTTP_DOWNLEVEL_SERVER", "The server did not return any headers."},
      {12152, "ERROR_HTTP_INVALID_SERVER_RESPONSE", "The server response could not be parsed."},
      {12153, "ERROR_HTTP_INVALID_HEADER", "The supplied header is invalid."},
      {12154, "ERROR_HTTP_INVALID_QUERY_REQUEST", "The request made to HttpQueryInfo is invalid."},
      {12155, "ERROR_HTTP_HEADER_ALREADY_EXISTS",
       "The header could not be added because it already exists."},
      {12156, "ERROR_HTTP_REDIRECT_FAILED",
       "The redirection failed because either the scheme changed or all attempts made to redirect "
       "failed."},
  };
  // The first matching entry ends the search, so a second entry with the same number would never
  // be reached.
  for (const Entry& e : kEntries) {
    if (e.number != number) continue;
    std::string text = std::string(" ") + e.name;
    if (e.text) text += std::string("\n") + e.text;
    return text;
  }
  // A number not in the table, such as 12034 or 0, gives a single blank and not an empty string,
  // so a test for emptiness does not detect it.
  return " ";
}

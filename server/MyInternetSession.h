// The document's internet session: how requests of the first transport reach the
// service (proxy, time-outs, the service's log-in), the HTTP connection to BaseUrl, and
// the status texts that the exchange's progress turns into.
#pragma once

#include <memory>
#include <string>

#include "platform/HttpConnection.h"

class CParvistoPDoc;

class CMyInternetSession {
 public:
  // `proxy` is "host:port" for HttpProxyMode::Named and ignored otherwise.
  CMyInternetSession(CParvistoPDoc* doc, std::string agent, HttpProxyMode proxyMode,
                     std::string proxy);
  virtual ~CMyInternetSession();
  CMyInternetSession(const CMyInternetSession&) = delete;
  CMyInternetSession& operator=(const CMyInternetSession&) = delete;

  void SetConnectTimeout(long milliseconds) { m_nConnectTimeoutMs = milliseconds; }
  long ConnectTimeout() const { return m_nConnectTimeoutMs; }
  HttpProxyMode ProxyMode() const { return m_ProxyMode; }
  const std::string& Proxy() const { return m_strProxy; }

  // Opens the HTTP connection through this session; nothing is sent yet.
  std::unique_ptr<HttpConnection> OpenConnection(const std::string& server, bool secure, int port,
                                                 const std::string& user,
                                                 const std::string& password);

  // A progress event of an exchange made through this session.
  virtual void OnStatusCallback(int status, const std::string& information);
  void ShowStatus(const std::string& text);
  static std::string StatusText(int status, const std::string& information, bool* ignored);
  static std::string GetInternetErrorText(int number);

  const std::string& StatusTextNow() const { return m_strStatus; }
  int ResponseCount() const { return m_nResponseCount; }

 private:
  CParvistoPDoc* m_pDoc;
  std::string m_strAgent;
  HttpProxyMode m_ProxyMode;
  std::string m_strProxy;
  long m_nConnectTimeoutMs = 0;
  std::string m_strStatus;
  int m_nResponseCount = 0;
};

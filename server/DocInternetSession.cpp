#include "core/ParvistoPDoc.h"
#include "server/ServerState.h"

namespace {

// The proxy that a session of the first transport goes through.
void ChooseProxy(const CParvistoPDoc& doc, HttpProxyMode* mode, std::string* proxy) {
  proxy->clear();
  if (doc.ProxyType > 1 && !doc.ProxyAddress.empty()) {
    *mode = HttpProxyMode::Named;
    *proxy = doc.m_bSecureLink ? doc.ProxyAddress_sec + ":" + doc.ProxyPort_sec
                               : doc.ProxyAddress + ":" + doc.ProxyPort;
  } else if (doc.ProxyType == 0) {
    *mode = HttpProxyMode::Direct;
  } else {
    *mode = HttpProxyMode::System;
  }
}

}  // namespace

bool CParvistoPDoc::CreateInternetSession(const std::string& server, const std::string& user,
                                          const std::string& password, unsigned short port) {
  WriteLog("Creating internet session");
  CServerState& state = Server();
  if (state.session) {
    DeleteInternetSession();
    return CreateInternetSession(server, user, password, 0);
  }
  HttpProxyMode mode = HttpProxyMode::System;
  std::string proxy;
  ChooseProxy(*this, &mode, &proxy);
  state.session = std::make_unique<CMyInternetSession>(this, "ParvistoP", mode, proxy);
  state.session->SetConnectTimeout(static_cast<long>(Timeout) * 1000L);
  state.connection.reset();
  int usePort = port;
  if (usePort == 0 && m_bSecureLink) usePort = 443;
  // A host setting that carries its own port keeps it unless a port was asked for.
  if (port == 0 && server.find(':') != std::string::npos) usePort = 0;
  state.connection =
      state.session->OpenConnection(server, m_bSecureLink != 0, usePort, user, password);
  WriteLog("Session Created");
  return state.connection != nullptr;
}

void CParvistoPDoc::DeleteInternetSession() {
  if (!m_pServer) return;
  CServerState& state = *m_pServer;
  // The end of an exchange also lets go of the second transport's kept connection.
  state.xmlHttpConnection.reset();
  state.connection.reset();
  if (state.session) {
    WriteLog("Deleting internet session");
    state.session.reset();
  }
}

int CParvistoPDoc::AutoDial() { return m_fnAutoDial ? m_fnAutoDial() : 1; }

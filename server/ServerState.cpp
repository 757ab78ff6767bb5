#include "server/ServerState.h"

#include "core/ParvistoPDoc.h"

CServerState::CServerState(CParvistoPDoc& doc) : download(&doc.m_nDownloadState) {}

// The connection goes before the session it was opened through; a running download
// is waited for by the download object itself.
CServerState::~CServerState() {
  connection.reset();
  session.reset();
}

void CParvistoPDoc::ServerStateDeleter::operator()(CServerState* state) const { delete state; }

CServerState& CParvistoPDoc::Server() {
  if (!m_pServer) m_pServer.reset(new CServerState(*this));
  return *m_pServer;
}

CMyInternetSession* CParvistoPDoc::GetInternetSession() { return Server().session.get(); }

CMyDownloadClass& CParvistoPDoc::GetDownloader() { return Server().download; }

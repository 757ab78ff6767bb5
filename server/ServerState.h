// What the document holds for the server exchange: the internet session with its HTTP
// connection, and the document's download object.
#pragma once

#include <memory>

#include "platform/HttpConnection.h"
#include "server/CallIdsInPlace.h"
#include "server/CallRows.h"
#include "server/MyDownloadClass.h"
#include "server/MyInternetSession.h"

class CParvistoPDoc;

class CServerState {
 public:
  explicit CServerState(CParvistoPDoc& doc);
  ~CServerState();
  CServerState(const CServerState&) = delete;
  CServerState& operator=(const CServerState&) = delete;

  std::unique_ptr<CMyInternetSession> session;
  std::unique_ptr<HttpConnection> connection;
  // The second transport's connection, kept while it goes to the same place.
  std::unique_ptr<HttpConnection> xmlHttpConnection;
  std::string xmlHttpKey;
  CMyDownloadClass download;
  // The Content-Type of the last reply of PostXMLData (readers that must tell an error
  // page from the service's answer look at it).
  std::string lastContentType;
  // How the last request of PostXMLData ended: kNetOk when a reply came (of any status),
  // else the transport's error number.
  int lastNetError = 0;
  // The call identifiers of the rows that the upload under way has seen in place.
  CCallIdsInPlace callIds;
  // The call list's rows that the results download under way applies its records to.
  CCallRows callRows;
  // Requests of either transport that the service did not answer in time.
  int timeouts = 0;
  // Whether the Send/Receive under way has told the office of the calls held back: its
  // uploads of new and of other calls each settle the same marks, and the box goes once.
  bool heldSaid = false;
  // Whether it has told the office that a new day on another workstation removed the calls
  // its upload had not sent: the box of an upload taken over would say it again.
  bool newDaySaid = false;
};

/*
 * Reads two lists of phone numbers from the database as XML and posts each as a form value to the
 * same web service path. The constructor builds both queries and runs Upload, which takes each
 * list through GetData, PostData and SendData in turn. The lists succeed or fail separately: a
 * failed first list does not stop the second. Failures go to the document's log, and the two sent
 * flags keep the outcome.
 */
#include "server/BlockUpload.h"

#include <algorithm>
#include <cstdio>

#include "core/ParvistoPDoc.h"
#include "platform/HttpConnection.h"
#include "platform/TextCodec.h"

namespace {

const char kTavrelPath[] = "/modwebservice/service1.asmx/AddInterfaceBlocksAdded";

}  // namespace

CBlockUpload::CBlockUpload(CParvistoPDoc* doc) : m_pDoc(doc) {
  m_pDoc->WriteLog("Upload Blocks and Added Numbers");
  const std::string school = std::to_string(m_pDoc->SchID);
  // The right join keeps every Restricted row, even one whose StudentID has no match in Temp2; its
  // pupil columns are then NULL. The second query differs in its table and in BlockedRestricted, 0
  // instead of 1.
  m_strBlockedQuery =
      "SELECT Restricted.[ID] as AddedId, Restricted.[StudentID], Restricted.[PhoneNo], 1 AS "
      "[Type], '-' AS "
      "[date_blocked], Temp2.RecID, Temp2.Forename, Temp2.Surname, 'On Roll' AS On_Roll, "
      "Temp2.Yr_Reg, " +
      school +
      " as SchoolId, 'PV' as Product, 1 as BlockedRestricted FROM Temp2 RIGHT JOIN Restricted ON "
      "Temp2.RecID=Restricted.StudentID";
  m_strAddedQuery =
      "SELECT UnRestricted.[ID] as AddedId, UnRestricted.[StudentID] as Student_ID, "
      "UnRestricted.[PhoneNo], 1 AS "
      "[Type], '-' AS [date_blocked], Temp2.RecID, Temp2.Forename, Temp2.Surname, 'On Roll' AS "
      "On_Roll, "
      "Temp2.Yr_Reg, " +
      school +
      " as SchoolId, 'PV' as Product, 0 as BlockedRestricted FROM Temp2 RIGHT JOIN UnRestricted ON "
      "Temp2.RecID=UnRestricted.StudentID";
  // Both queries must be set by now, as Upload reads them.
  Upload();
}

// Defined here because destroying the unique_ptr needs the complete HttpConnection, which the
// header only declares.
CBlockUpload::~CBlockUpload() = default;

void CBlockUpload::Upload() {
  std::string xml;
  m_pDoc->WriteLog("Upload Blocks");
  // A failed read is passed on as null, so PostData reports the list as not sent.
  m_bBlockedSent = PostData(GetData(m_strBlockedQuery, &xml) ? &xml : nullptr);
  if (m_bBlockedSent) m_pDoc->WriteLog("Blocked Numbers sent Ok");
  m_pDoc->WriteLog("Upload Added Numbers");
  xml.clear();
  m_bAddedSent = PostData(GetData(m_strAddedQuery, &xml) ? &xml : nullptr);
  if (m_bAddedSent) m_pDoc->WriteLog("Added Numbers sent Ok");
}

bool CBlockUpload::GetData(const std::string& query, std::string* xml) {
  m_pDoc->WriteLog("Get data from database");
  const HRESULT hr = m_pDoc->SaveADORecordset(query, xml);
  if (FAILED(hr)) {
    char code[16];
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(hr));
    m_pDoc->WriteLog(std::string("Com Error on GetData: ") + code);
    return false;
  }
  return true;
}

bool CBlockUpload::PostData(const std::string* xml) {
  m_pDoc->WriteLog("Post Blocks and Added Numbers");
  m_pDoc->TestInternetConnection();
  if (!xml) return false;
  // Letters beyond ASCII go as character references before the conversion to the code
  // page, so none becomes "?" and the document reads alike as UTF-8 (which a form value
  // without a charset and a document without a declaration are) and as Windows-1252.
  return SendData("xmlMsg=" + URLEncode(pv::Utf8ToCp1252(pv::XmlCharRefs(*xml))));
}

bool CBlockUpload::SendData(const std::string& body) {
  // One connection serves both lists: the second post goes over the first one's, kept
  // open, rather than a connection (and a secure handshake) of its own.
  if (!m_connection) {
    HttpSettings settings;
    settings.proxyMode = HttpProxyMode::System;
    m_connection = std::make_unique<HttpConnection>(
        m_pDoc->m_strTavrelXmlHost, m_pDoc->m_bSecureLink != 0, 0, std::move(settings));
  }
  // Set again before each post because the connection is kept. Timeout counts seconds, and
  // anything below 1 is raised to 1: 0 gives 1000 ms.
  const long limitMs = std::max(m_pDoc->Timeout, 1) * 1000L;
  m_connection->Settings().connectTimeoutMs = limitMs;
  m_connection->Settings().timeoutMs = limitMs;
  const HttpResult result =
      m_connection->Post(kTavrelPath, body, "application/x-www-form-urlencoded");
  // Covers a request that got no usable answer; an answer with a status other than 200 is refused
  // further down.
  if (!result.Ok()) {
    m_pDoc->WriteLog("A Com error on sending blocks and added numbers: " +
                     std::to_string(result.error) + " " + result.errorText);
    return false;
  }
  if (result.status == 200) {
    m_pDoc->WriteLog("Data sent OK");
    return true;
  }
  m_pDoc->WriteLog("Error sending data");
  return false;
}

std::string CBlockUpload::URLEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 2);
  // The unsigned type keeps bytes above 127 from giving a negative index into kHex. "<" is 0x3C:
  // the high half 3 and the low half 12 give "%3C".
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

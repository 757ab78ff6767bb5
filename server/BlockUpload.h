// Posts the blocked and the added numbers, joined with the pupils' names and classes,
// to the Tavrel service at the end of Send/Receive. The constructor does the whole job.
#pragma once

#include <memory>
#include <string>

class CParvistoPDoc;
class HttpConnection;

class CBlockUpload {
 public:
  explicit CBlockUpload(CParvistoPDoc* doc);
  ~CBlockUpload();
  CBlockUpload(const CBlockUpload&) = delete;
  CBlockUpload& operator=(const CBlockUpload&) = delete;

  void Upload();
  // The list as XML in the recordset persistence format; false when it cannot be read.
  bool GetData(const std::string& query, std::string* xml);
  // True when the service accepted the list.
  bool PostData(const std::string* xml);
  bool SendData(const std::string& body);
  // The form encoding of application/x-www-form-urlencoded, which the request names:
  // letters and digits kept, each ASCII white-space character "+", any other byte "%" and
  // two upper-case hexadecimal digits.
  static std::string URLEncode(const std::string& text);

  const std::string& BlockedQuery() const { return m_strBlockedQuery; }
  const std::string& AddedQuery() const { return m_strAddedQuery; }
  // The outcome of the last Upload: each list accepted or not.
  bool BlockedSent() const { return m_bBlockedSent; }
  bool AddedSent() const { return m_bAddedSent; }

 private:
  CParvistoPDoc* m_pDoc;
  std::string m_strAddedQuery;
  std::string m_strBlockedQuery;
  // The connection of the lists' posts, kept from the first to the second.
  std::unique_ptr<HttpConnection> m_connection;
  bool m_bBlockedSent = false;
  bool m_bAddedSent = false;
};

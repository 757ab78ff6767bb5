// What the change password page does when OK is pressed: checks the typed passwords, asks
// the service to change the user's or the administrator's password, and fetches a new
// session hash with the new password. The page only shows the fields and the outcome.
#pragma once

#include <string>

class CParvistoPDoc;

// The request bodies. Each value is form-encoded, so that a password holding "&" or "="
// reaches the service as typed and cannot add keys of its own.
std::string ChangeUserPasswordBody(const std::string& schoolIdText, const std::string& userName,
                                   const std::string& oldPassword, const std::string& newPassword);
std::string ChangeAdminPasswordBody(const std::string& oldPassword, const std::string& newPassword,
                                    int schoolId);

// The length of a typed password in characters (it comes as UTF-8), as the page shows it
// and the minimum of 8 counts it.
size_t PasswordLength(const std::string& utf8);

// The page's guideline texts: a heading and two paragraphs.
extern const char* const kPasswordGuidelines[3];

// The code of a change reply; -1 when the reply is not a well-formed code reply or its
// text does not start with a digit, so that an unreadable reply never counts as success.
int ReadChangeReplyCode(const std::string& reply);

class CPasswordChange {
 public:
  // runAlone: the page runs on its own during the log-in, where settings are written only
  // once the log-in is accepted.
  CPasswordChange(CParvistoPDoc& doc, bool runAlone) : m_doc(doc), m_bRunAlone(runAlone) {}

  // The OK button: true when the service took the new password (the document then holds
  // the new session hash when it could be had).
  bool Submit(const std::string& oldPassword, const std::string& newPassword,
              const std::string& confirmPassword);

  // A new session hash with the new password into the document: 1 stored, else 0.
  int GetUserHash(const std::string& userName, const std::string& schoolIdText,
                  const std::string& password);
  int CheckAdminUserHash(const std::string& schoolIdText, const std::string& password);

  // Whether OK changes a user's own password (else the administrator's).
  bool IsUserChange() const;

 private:
  bool ChangeUserPassword(const std::string& oldPassword, const std::string& newPassword);
  bool ChangeAdminPassword(const std::string& oldPassword, const std::string& newPassword);

  CParvistoPDoc& m_doc;
  bool m_bRunAlone;
};

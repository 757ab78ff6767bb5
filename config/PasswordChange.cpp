/*
 * Checks a typed password change locally, posts it to the service and, once it is accepted, sends
 * a log-in with the new password to renew the session hash. Submit is the entry: IsUserChange
 * picks the user's or the administrator's route, and both read the answer through
 * ReadChangeReplyCode, where 0 alone means changed. The hash goes into the shared document. If
 * none can be had, the change still stands and Submit returns true.
 */
#include "config/PasswordChange.h"

#include <cctype>

#include "core/LoginCheck.h"
#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
#include "platform/Prompter.h"

namespace {

constexpr unsigned kMinimumLength = 8;
// These numbers select the address in GetServerURL. Each route uses two of them, one for the
// change and one for the hash requested afterwards.
constexpr unsigned kChangeUserPW = 29, kChangePassword = 5;
constexpr unsigned kCheckUserPWHash = 61, kCheckAdminUserPWHash = 60;

const char kPageCaption[] = "Password change";
const char kAdminCaption[] = "Password Change";
const char kUserCaption[] = "User Log in";

std::string Lower(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

std::string Upper(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

}  // namespace

std::string ChangeUserPasswordBody(const std::string& schoolIdText, const std::string& userName,
                                   const std::string& oldPassword, const std::string& newPassword) {
  return "SchoolID=" + CleanString(schoolIdText, 1) + "&UserName=" + CleanString(userName, 1) +
         "&OldPass=" + CleanString(oldPassword, 1) + "&NewPass=" + CleanString(newPassword, 1);
}

std::string ChangeAdminPasswordBody(const std::string& oldPassword, const std::string& newPassword,
                                    int schoolId) {
  // The school ID is an integer here, so its text holds nothing that needs encoding, unlike the
  // typed passwords.
  return "Old=" + CleanString(oldPassword, 1) + "&New=" + CleanString(newPassword, 1) +
         "&SchoolID=" + std::to_string(schoolId);
}

size_t PasswordLength(const std::string& utf8) {
  size_t n = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so é, sent as C3 A9,
  // counts once. Counting bytes would let four such letters pass the minimum of 8.
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

const char* const kPasswordGuidelines[3] = {
    "Password guidelines :",
    "We recommend a password with a minimum length of 8 characters containing a mixture of "
    "numbers and letters. ",
    "Should you need to write this password down, please ensure it is disguised in a way no one "
    "could guess what it is."};

int ReadChangeReplyCode(const std::string& reply) {
  std::string value;
  if (!ReadLoginReplyValue(reply, &value)) return -1;
  if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0]))) return -1;
  // Reading stops at the first character that is not a digit, so "12abc" gives 12. The limit stops
  // a long run of digits from overflowing: "99999999" ends as 9999999, which is still not 0.
  long code = 0;
  for (char ch : value) {
    if (!std::isdigit(static_cast<unsigned char>(ch))) break;
    code = code * 10 + (ch - '0');
    if (code > 1000000) break;
  }
  return static_cast<int>(code);
}

bool CPasswordChange::IsUserChange() const {
  // The name is compared without regard to case, so Admin and ADMIN also take the administrator's
  // route, as does everyone while UserAccounts is 0.
  return m_doc.UserAccounts != 0 && Lower(m_doc.m_strUserName) != "admin";
}

bool CPasswordChange::Submit(const std::string& oldPassword, const std::string& newPassword,
                             const std::string& confirmPassword) {
  // An empty new password is refused without a message. The checks all come before anything is
  // sent, and the first one that fails ends the call, so the user sees one message at a time.
  if (newPassword.empty()) return false;
  if (newPassword != confirmPassword) {
    m_doc.MessageBox("New Password & Confirm Password do not match - please try again",
                     kPageCaption, MB_OK | MB_ICONERROR);
    return false;
  }
  if (newPassword == oldPassword) {
    m_doc.MessageBox("New password is the same as old password - please try again", kPageCaption,
                     MB_OK | MB_ICONERROR);
    return false;
  }
  if (PasswordLength(newPassword) < kMinimumLength) {
    m_doc.MessageBox("Please create a longer password - minimum length is 8 characters",
                     kPageCaption, MB_OK);
    return false;
  }
  return IsUserChange() ? ChangeUserPassword(oldPassword, newPassword)
                        : ChangeAdminPassword(oldPassword, newPassword);
}

bool CPasswordChange::ChangeUserPassword(const std::string& oldPassword,
                                         const std::string& newPassword) {
  const std::string user = m_doc.m_strUserName;
  m_doc.ShowWait("Updating User Password");
  const std::string reply = m_doc.PostXMLData(
      m_doc.GetServerURL(kChangeUserPW),
      ChangeUserPasswordBody(m_doc.m_strSchID, user, oldPassword, newPassword), "POST", 0);
  bool changed = false;
  if (reply.empty()) {
    m_doc.MessageBox("Error changing password - please try again", kPageCaption, MB_OK);
  } else {
    const int code = ReadChangeReplyCode(reply);
    if (code == 0) {
      m_doc.WriteLog("Password change OK for " + user);
      m_doc.MessageBox("Password changed OK - Thank you", kUserCaption, MB_OK | MB_ICONINFORMATION);
      // The hash can be asked for only now, since the request carries the new password and the
      // service has just accepted it. The return value is not used, because a missing hash does
      // not undo the change.
      GetUserHash(user, m_doc.m_strSchID, newPassword);
      changed = true;
    } else {
      m_doc.WriteLog("Password change error for " + Upper(user) +
                     " retcode: " + std::to_string(code));
      m_doc.MessageBox("Old Password did not agree with our records\nPlease check and try again",
                       kUserCaption, MB_OK | MB_ICONWARNING);
    }
  }
  // These calls are needed for the branches that did not reach GetUserHash, which ends the session
  // and the wait itself.
  m_doc.DeleteInternetSession();
  m_doc.CloseWait();
  return changed;
}

bool CPasswordChange::ChangeAdminPassword(const std::string& oldPassword,
                                          const std::string& newPassword) {
  const std::string reply =
      m_doc.PostXMLData(m_doc.GetServerURL(kChangePassword),
                        ChangeAdminPasswordBody(oldPassword, newPassword, m_doc.SchID), "POST", 0);
  bool changed = false;
  if (reply.empty()) {
    m_doc.MessageBox("Error updating password - please try again", kAdminCaption, MB_OK);
  } else {
    // Code 2 has its own message. Other non-zero values are shown as a number, including the -1
    // that stands for an unreadable reply.
    const int code = ReadChangeReplyCode(reply);
    if (code == 0) {
      // Before the log-in is accepted nothing is written; the log-in saves what waits.
      if (!m_bRunAlone) m_doc.SaveSettings(0);
      m_doc.MessageBox("Password Changed OK", kAdminCaption, MB_OK | MB_ICONINFORMATION);
      m_doc.WriteLog("Password changed ok");
      // CheckAdminUserHash opens and closes its own wait window; the administrator's change before
      // it shows none.
      CheckAdminUserHash(m_doc.m_strSchID, newPassword);
      changed = true;
    } else if (code == 2) {
      m_doc.MessageBox("Invalid password", kAdminCaption, MB_OK | MB_ICONWARNING);
    } else {
      m_doc.MessageBox(
          "An error occured while updating password\nError Code: " + std::to_string(code),
          kAdminCaption, MB_OK | MB_ICONWARNING);
    }
  }
  m_doc.DeleteInternetSession();
  return changed;
}

int CPasswordChange::GetUserHash(const std::string& userName, const std::string& schoolIdText,
                                 const std::string& password) {
  m_doc.ShowWait("Updating User Password");
  // The user name is sent in lower case however it was typed; the upper-case form is for the log
  // only.
  const std::string reply =
      m_doc.PostXMLData(m_doc.GetServerURL(kCheckUserPWHash),
                        UserLoginBody(schoolIdText, Lower(userName), password), "POST", 1);
  int stored = 0;
  std::string value;
  // The held hash is replaced only by a value that passes IsSessionToken. After any failure the
  // document keeps the previous one and 0 is returned.
  if (ReadLoginReplyValue(reply, &value) && IsSessionToken(value)) {
    m_doc.m_strSessionHash = value;
    m_doc.WriteLog("Retrieved PW hash for " + Upper(userName));
    stored = 1;
  }
  m_doc.DeleteInternetSession();
  m_doc.CloseWait();
  return stored;
}

int CPasswordChange::CheckAdminUserHash(const std::string& schoolIdText,
                                        const std::string& password) {
  m_doc.ShowWait("Updating Admin User Password");
  // The administrator's counterpart of GetUserHash sends no user name: the school ID and the
  // password make up the request, and the log names the school ID instead.
  const std::string reply = m_doc.PostXMLData(m_doc.GetServerURL(kCheckAdminUserPWHash),
                                              AdminLoginBody(schoolIdText, password), "POST", 1);
  int stored = 0;
  std::string value;
  if (ReadLoginReplyValue(reply, &value) && IsSessionToken(value)) {
    m_doc.m_strSessionHash = value;
    m_doc.WriteLog("Retrieved PW hash for " + schoolIdText);
    stored = 1;
  }
  m_doc.DeleteInternetSession();
  m_doc.CloseWait();
  return stored;
}

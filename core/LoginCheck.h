// The service's check of a log-in, without a window: the form bodies of the two check
// requests and what the service's reply means (log line, message, result).
#pragma once

#include <string>

// The user check asks for a user's password, the administrator check for the school's
// administrator password.
enum class LoginCheckKind { User, Admin };

// What a reply says.
enum class LoginVerdict {
  Accepted,        // a session token came back
  WrongPassword,   // codes 1 to 5
  InvalidUser,     // code 10
  Expired,         // code 98: accepted once the password has been changed
  ChangeNow,       // code 99: the same
  ChangeRequired,  // code 100 and above: the same, without a message
  Refused,         // administrator check: code 0
  Locked,          // any other code (user check: also 0)
  Unreadable       // no code could be read: the password was not checked
};

struct LoginReplyAction {
  LoginVerdict verdict = LoginVerdict::Refused;
  int code = 0;
  std::string sessionHash;  // the token of an accepted reply
  std::string logLine;      // "" when nothing is written
  std::string message;      // "" when nothing is shown
  std::string caption;
  unsigned style = 0;
  // The password must be changed before the log-in counts.
  bool forcedChange = false;
  // The remaining attempts become 0.
  bool locksOut = false;
};

// The request bodies. Each value is form-encoded, so that a password holding "&" or "="
// reaches the service as typed and cannot add keys of its own. The administrator
// password is sent in lower case, as the service stores it.
std::string UserLoginBody(const std::string& schoolIdText, const std::string& userName,
                          const std::string& password);
std::string AdminLoginBody(const std::string& schoolIdText, const std::string& password);

// The value of a code reply: true only when the reply is well-formed XML of one element,
// of any name and namespace, that holds text (or nothing) and no element, and is not an
// HTML page (a root "html", an HTML DOCTYPE, or a reply served as text/html). *value gets
// that element's text, CDATA included, with surrounding white space removed; what stands
// after the element (a comment, line ends) is not read.
bool ReadLoginReplyValue(const std::string& reply, std::string* value,
                         const std::string& contentType = std::string());

// A session token: more than 10 characters, none of them white space, controls or XML
// markup characters.
bool IsSessionToken(const std::string& value);

// The meaning of a non-empty reply. `userName` is the lower-cased name that log lines and
// messages name ("admin" for the administrator check). A reply that is not a well-formed
// code reply (an error page, a text longer than a code that is no session token) says
// nothing of the password: it is said and logged as unreadable, and the attempt does not
// count.
LoginReplyAction ReadLoginReply(const std::string& reply, LoginCheckKind kind,
                                const std::string& userName,
                                const std::string& contentType = std::string());

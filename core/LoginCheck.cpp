#include "core/LoginCheck.h"

#include <cctype>
#include <vector>

#include "core/TextHelpers.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"

namespace {

const char kUserCaption[] = "User Log in";

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n\f\v";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// Leading decimal digits; none read as 0. Large numbers stop growing rather than wrap.
int LeadingNumber(const std::string& text) {
  long value = 0;
  for (char ch : text) {
    if (!std::isdigit(static_cast<unsigned char>(ch))) break;
    value = value * 10 + (ch - '0');
    if (value > 1000000) break;
  }
  return static_cast<int>(value);
}

std::string LowerAscii(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// An error page of a web server or proxy rather than the service's answer.
bool IsHtmlPage(const std::string& reply, const CXmlNode& root) {
  std::string name = LowerAscii(root.Name());
  const size_t colon = name.find(':');
  if (colon != std::string::npos) name.erase(0, colon + 1);
  if (name == "html") return true;
  const std::string lower = LowerAscii(reply.substr(0, reply.find('<' + root.Name())));
  return lower.find("<!doctype html") != std::string::npos;
}

// The document element, when the reply is one element and nothing more at its top level
// (a declaration, comments and white space around it are no part of the answer).
CXmlNode TheOneElement(const CXmlDocument& document) {
  const std::vector<CXmlNode> top = document.Root().Children();
  if (top.size() != 1 || !top[0].IsElement()) return CXmlNode();
  return top[0];
}

// What was wrong with a reply that gave no code, for the log: never the reply itself,
// which an error page may fill with anything.
std::string UnreadableReason(const std::string& reply, const std::string& contentType) {
  if (LowerAscii(contentType).find("text/html") != std::string::npos) return "a web page";
  CXmlDocument document;
  if (!document.LoadXML(reply)) return "not XML";
  const CXmlNode root = TheOneElement(document);
  if (!root) return "not XML";
  if (IsHtmlPage(reply, root)) return "a web page";
  for (const CXmlNode& child : root.Children())
    if (child.IsElement()) return "not a code reply";
  return "no code in it";
}

}  // namespace

std::string UserLoginBody(const std::string& schoolIdText, const std::string& userName,
                          const std::string& password) {
  return "SchoolID=" + CleanString(schoolIdText, 1) + "&UserName=" + CleanString(userName, 1) +
         "&Pass=" + CleanString(password, 1);
}

std::string AdminLoginBody(const std::string& schoolIdText, const std::string& password) {
  std::string lower = password;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return "SchoolID=" + CleanString(schoolIdText, 1) + "&Pass=" + CleanString(lower, 1);
}

bool ReadLoginReplyValue(const std::string& reply, std::string* value,
                         const std::string& contentType) {
  if (LowerAscii(contentType).find("text/html") != std::string::npos) return false;
  CXmlDocument document;
  if (!document.LoadXML(reply)) return false;
  const CXmlNode root = TheOneElement(document);
  if (!root || IsHtmlPage(reply, root)) return false;
  for (const CXmlNode& child : root.Children())
    if (child.IsElement()) return false;
  // The element's own text, CDATA included: a comment or a line end after the element
  // is no part of the code or the token.
  if (value) *value = Trim(root.Text());
  return true;
}

bool IsSessionToken(const std::string& value) {
  if (value.size() <= 10) return false;
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F || c == '<' || c == '>' || c == '&' || c == '"' || c == '\'')
      return false;
  }
  return true;
}

LoginReplyAction ReadLoginReply(const std::string& reply, LoginCheckKind kind,
                                const std::string& userName, const std::string& contentType) {
  LoginReplyAction action;
  std::string value;
  const bool readable = ReadLoginReplyValue(reply, &value, contentType);
  if (readable && IsSessionToken(value)) {
    action.verdict = LoginVerdict::Accepted;
    action.sessionHash = value;
    action.logLine = "Login OK for " + userName;
    return action;
  }
  // A text of more than 10 characters that is not a token is not a code either. On the
  // user check, where any number but the few known ones locks the user out, a text that
  // does not begin with a digit (an empty element among them) holds no code at all.
  const bool noCode = kind == LoginCheckKind::User &&
                      (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0])));
  if (!readable || value.size() > 10 || noCode) {
    action.verdict = LoginVerdict::Unreadable;
    action.logLine = "Log in of " + userName + ": the reply of the Parvisto service could not " +
                     "be read (" + UnreadableReason(reply, contentType) + ", " +
                     std::to_string(reply.size()) + " bytes) - the password was not checked";
    action.message =
        "The Parvisto service's answer to this log-in could not be read, so the password was "
        "not checked. Nothing has been changed, and this try does not count.\n\nPlease try "
        "again in a few minutes. If this goes on, please contact Parvisto Support.";
    action.caption = kUserCaption;
    action.style = MB_OK | MB_ICONWARNING;
    return action;
  }
  action.code = LeadingNumber(value);
  const int code = action.code;

  if (kind == LoginCheckKind::Admin && code == 0) {
    action.verdict = LoginVerdict::Refused;
    return action;
  }
  if (code >= 1 && code <= 5) {
    action.verdict = LoginVerdict::WrongPassword;
    action.logLine = "Invalid password for " + userName + " tries: " + std::to_string(code);
    action.message = "Invalid password\nPlease check and try again";
    action.caption = kUserCaption;
    action.style = MB_OK | MB_ICONWARNING;
  } else if (code == 10) {
    action.verdict = LoginVerdict::InvalidUser;
    action.logLine = "Invalid username/password for " + userName;
    action.message = "Invalid username/password\nPlease check and try again";
    action.caption = kUserCaption;
    action.style = MB_OK | MB_ICONWARNING;
  } else if (code == 98) {
    action.verdict = LoginVerdict::Expired;
    action.logLine = "Password expired for " + userName;
    action.message = "Your password has expired, please change now";
    action.caption = kUserCaption;
    action.style = MB_OK | MB_ICONINFORMATION;
    action.forcedChange = true;
  } else if (code == 99) {
    action.verdict = LoginVerdict::ChangeNow;
    action.logLine = "Password ok, but needs to be changed now for " + userName;
    action.message = "You have successfully logged in, but your password needs to be changed";
    action.caption = kUserCaption;
    action.style = MB_OK | MB_ICONINFORMATION;
    action.forcedChange = true;
  } else if (code >= 100) {
    action.verdict = LoginVerdict::ChangeRequired;
    action.forcedChange = true;
  } else {
    action.verdict = LoginVerdict::Locked;
    action.logLine = "User locked " + userName;
    action.message = "User name " + userName + " locked\n\nPlease refer to admin user to unblock";
    action.caption = "Password Change";
    action.style = MB_OK | MB_ICONWARNING;
    action.locksOut = true;
  }
  return action;
}

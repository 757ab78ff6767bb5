#include "core/LoginCheck.h"

#include <cctype>

#include "core/TextHelpers.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"

namespace {

// The element in which the service answers its code requests.
const char kCodeElement[] = "r";
const char kCodeNamespace[] = "urn:parvisto-service:reply:code-value-of-the-request";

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

std::string LocalName(const std::string& name) {
  const size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::string Prefix(const std::string& name) {
  const size_t colon = name.find(':');
  return colon == std::string::npos ? std::string() : name.substr(0, colon);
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

bool ReadLoginReplyValue(const std::string& reply, std::string* value) {
  CXmlDocument document;
  if (!document.LoadXML(reply)) return false;
  const CXmlNode root = document.DocumentElement();
  if (!root || LocalName(root.Name()) != kCodeElement) return false;
  const std::string prefix = Prefix(root.Name());
  const std::string xmlns = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
  if (root.Attribute(xmlns) != kCodeNamespace) return false;
  for (const CXmlNode& child : root.Children())
    if (child.IsElement()) return false;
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
                                const std::string& userName) {
  LoginReplyAction action;
  std::string value;
  const bool readable = ReadLoginReplyValue(reply, &value);
  if (readable && IsSessionToken(value)) {
    action.verdict = LoginVerdict::Accepted;
    action.sessionHash = value;
    action.logLine = "Login OK for " + userName;
    return action;
  }
  // A text of more than 10 characters that is not a token is not a code either.
  const bool hasCode = readable && value.size() <= 10;
  action.code = hasCode ? LeadingNumber(value) : 0;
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

// The log-in check's reply comes from the service, or from a proxy or web server that
// stands in its way: only a text-only XML reply may give a session token or a code.
#include "core/LoginCheck.h"

#include <cstring>

#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // control byte (bit 0: administrator check) \0 content type \0 reply
  std::vector<std::string> parts = fuzz::SplitParts(data, size, 3);
  const LoginCheckKind kind =
      fuzz::TakeByte(parts[0]) & 1 ? LoginCheckKind::Admin : LoginCheckKind::User;
  const std::string& contentType = parts[1];
  const std::string& reply = parts[2];

  std::string value = "stale";
  const bool readable = ReadLoginReplyValue(reply, &value, contentType);
  if (readable) {
    // The element's text, whatever its length and whatever follows the element, without
    // the blanks around it.
    const char* blanks = " \t\r\n\f\v";
    FUZZ_CHECK(value.empty() || (std::strchr(blanks, value.front()) == nullptr &&
                                 std::strchr(blanks, value.back()) == nullptr),
               value);
    // With no entity, comment, CDATA section or processing instruction in the reply, the
    // text stands in it as sent (its line ends read as XML reads them: CR LF and a lone CR
    // as LF).
    if (reply.find('&') == std::string::npos && reply.find("<!") == std::string::npos &&
        reply.find("<?") == std::string::npos) {
      std::string sent;
      for (size_t i = 0; i < reply.size(); ++i) {
        if (reply[i] != '\r') {
          sent += reply[i];
        } else if (i + 1 >= reply.size() || reply[i + 1] != '\n') {
          sent += '\n';
        }
      }
      FUZZ_CHECK(value.find('<') == std::string::npos, value);
      FUZZ_CHECK(value.empty() || sent.find(value) != std::string::npos, value);
    }
  }

  const LoginReplyAction action = ReadLoginReply(reply, kind, "user", contentType);
  if (action.verdict == LoginVerdict::Accepted) {
    FUZZ_CHECK(readable && action.sessionHash == value, action.sessionHash);
    FUZZ_CHECK(IsSessionToken(action.sessionHash), action.sessionHash);
  } else {
    FUZZ_CHECK(action.sessionHash.empty(), action.sessionHash);
  }
  // A reply that cannot be read gives no code and says nothing of the password: it is
  // told and logged as unreadable, never as a refusal or a lock, and the log line never
  // quotes the reply.
  if (!readable) {
    FUZZ_CHECK(action.code == 0, reply);
    FUZZ_CHECK(action.verdict == LoginVerdict::Unreadable, reply);
  }
  if (action.verdict == LoginVerdict::Unreadable) {
    FUZZ_CHECK(!action.message.empty() && !action.logLine.empty(), reply);
    // The line is made of the program's own words, the reply's size and nothing of the
    // reply itself (a reply may by chance spell some of those words).
    bool ownWords = false;
    for (const char* reason : {"a web page", "not XML", "not a code reply", "no code in it"})
      ownWords = ownWords ||
                 action.logLine ==
                     "Log in of user: the reply of the Parvisto service could not be read (" +
                         std::string(reason) + ", " + std::to_string(reply.size()) +
                         " bytes) - the password was not checked";
    FUZZ_CHECK(ownWords, action.logLine);
  }
  FUZZ_CHECK(action.code >= 0, reply);
  const bool changes = action.verdict == LoginVerdict::Expired ||
                       action.verdict == LoginVerdict::ChangeNow ||
                       action.verdict == LoginVerdict::ChangeRequired;
  FUZZ_CHECK(action.forcedChange == changes, reply);
  FUZZ_CHECK(action.locksOut == (action.verdict == LoginVerdict::Locked), reply);
  return 0;
}

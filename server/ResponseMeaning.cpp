/*
 * Turns the code in a message box into advice for a school office. ResponseMeaning lets only plain
 * digits through, Meaning picks the sentence, and the advice is added after it. Codes with a
 * sentence of their own are settled in the switch; the ranges after it catch the other server
 * errors and connection errors, and whatever is left gives no text.
 */
#include "server/ResponseMeaning.h"

#include <cstdlib>

#include "platform/HttpConnection.h"
#include "server/MyInternetSession.h"

namespace {

// "The number above" is the code itself, which the returned text does not contain: the box must
// show it before this text.
const char kCheckConnection[] =
    "Please check that this computer can open web pages, then try again. If it keeps "
    "happening, tell whoever looks after the school's network, quoting the number above.";

std::string Meaning(int code) {
  switch (code) {
    case kNetTimeout: return "The Parvisto service did not answer in time.";
    case kNetNameNotResolved:
      return "This computer could not find the Parvisto service by its name: the internet "
             "connection or its name server is not working.";
    case kNetCannotConnect:
      return "This computer could not connect to the Parvisto service: the internet connection "
             "is down, or a firewall or proxy server is in the way.";
    case kNetConnectionAborted:
    case kNetConnectionReset: return "The connection to the Parvisto service was broken off.";
    case kNetCertDateInvalid:
    case kNetCertNameInvalid:
    case kNetCertAuthorityInvalid:
    case kNetSecureFailure:
      return "The secure connection to the Parvisto service could not be made: its certificate "
             "was not accepted (check this computer's date and time).";
    case kNetInvalidServerResponse: return "The answer from the Parvisto service could not be read.";
    case 401:
    case 403: return "The Parvisto service did not accept this school's service log-in.";
    case 404: return "The Parvisto service was not found at the address in the settings.";
    case 407:
      return "The proxy server asks for a log-in: please check the proxy settings in Parvisto.";
    default: break;
  }
  if (code >= 500 && code < 600) return "The Parvisto service has a problem at the moment.";
  // The connection error range, less the codes answered above. The first line of the library's
  // text is dropped and the rest is shown; a text of one line gives the general sentence instead.
  if (code >= 12001 && code <= 12175) {
    const std::string text = CMyInternetSession::GetInternetErrorText(code);
    const size_t line = text.find('\n');
    if (line != std::string::npos) return "The connection failed: " + text.substr(line + 1);
    return "The connection to the Parvisto service failed.";
  }
  return "";
}

}  // namespace

std::string ResponseMeaning(const std::string& code) {
  // A sign, a blank or a letter anywhere gives "", so "-1" and "500 " get no words.
  if (code.empty() || code.find_first_not_of("0123456789") != std::string::npos) return "";
  const int number = std::atoi(code.c_str());
  const std::string meaning = Meaning(number);
  if (meaning.empty()) return "";
  // A service that was reached but slow: the connection is not what to check.
  if (number == kNetTimeout) return "\n\n" + meaning + "\nPlease try again in a few minutes.";
  return "\n\n" + meaning + "\n" + kCheckConnection;
}

/*
 * Builds the log lines for failed requests; both line builders shorten the object path with
 * MethodPartOf.
 */
#include "server/TransportLog.h"

#include "server/MyInternetSession.h"

std::string MethodPartOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "/service/GetResp" is cut to "/GetResp", while "/GetResp" and "GetResp" stay whole.
  if (slash == std::string::npos || slash == 0) return path;
  return path.substr(slash);
}

std::string HttpFailureLine(long status, const std::string& path, const std::string& statusText) {
  return "Http error : " + std::to_string(status) + " in: " + MethodPartOf(path) +
         ", \nrequest:  \nerror: " + statusText;
}

std::string InternetFailureLine(int number, const std::string& detail, const std::string& path) {
  std::string line =
      "http error:" + std::to_string(number) + CMyInternetSession::GetInternetErrorText(number);
  // The transport's own detail is added in brackets only when there is one.
  if (!detail.empty()) line += " (" + detail + ")";
  return line + " in: " + MethodPartOf(path);
}

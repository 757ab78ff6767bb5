// Sends form POSTs to the service simulator through each transport of the document and
// from a bare libcurl loop over one kept connection, in turns, and prints requests per
// second for each beside the bare loop's.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/ParvistoPDoc.h"
#include "server/XmlHttpRequest.h"
#include "testing/servicesim/SimProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
using pv::testing::SimProcess;

const int kRequests = 500;
const int kRounds = 5;
const char kBody[] = "SchoolID=1234&InterfaceID=1";
const unsigned kMethod = 44;

double PerSecond(Clock::time_point start, int count) {
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return seconds > 0 ? count / seconds : 0;
}

size_t Discard(char*, size_t size, size_t count, void* sink) {
  static_cast<std::string*>(sink)->append(size * count, ' ');
  return size * count;
}

// The floor: one easy handle, one connection, nothing of the program's own.
int BareLoop(const std::string& url, const std::string& user, const std::string& password,
             bool freshConnections) {
  CURL* curl = curl_easy_init();
  std::string sink;
  curl_slist* headers =
      curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, kBody);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_CAINFO, SimProcess::CaFile().c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
  curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, freshConnections ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, freshConnections ? 1L : 0L);
  int ok = 0;
  for (int i = 0; i < kRequests; ++i) {
    long status = 0;
    if (curl_easy_perform(curl) == CURLE_OK &&
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200)
      ++ok;
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return ok;
}

}  // namespace

int main() {
  SimProcess::Options options;
  options.user = "school";
  options.password = "bench";
  SimProcess sim(options);
  if (!sim.Start()) {
    std::fprintf(stderr, "the service simulator did not start\n");
    return 1;
  }
  setenv("PV_CA_FILE", SimProcess::CaFile().c_str(), 1);
  sim.SetReply("GetServiceStatus", "<?xml version=\"1.0\"?>\r\n<xml><Status>1</Status></xml>");

  CParvistoPDoc doc;
  doc.BaseUrl = sim.HostPort();
  doc.m_strServiceHost = sim.HostPort();
  doc.m_bSecureLink = 1;
  doc.ProxyType = 0;
  doc.ServiceUN = options.user;
  doc.ServicePW = options.password;
  const std::string path = doc.GetServerURL(kMethod);

  // Rounds in turn, best round of each kept: the machine's other work then weighs on
  // all three alike.
  double first = 0, second = 0, bare = 0, fresh = 0;
  int okFirst = 0, okSecond = 0, okBare = 0, okFresh = 0;
  const std::string url = sim.BaseUrl() + path;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    okFirst = 0;
    for (int i = 0; i < kRequests; ++i)
      okFirst += doc.PostXMLData(path, kBody, "POST", 0).empty() ? 0 : 1;
    first = std::max(first, PerSecond(start, kRequests));

    start = Clock::now();
    okSecond = 0;
    for (int i = 0; i < kRequests; ++i)
      okSecond += doc.PostXMLDataMSXML(path, kBody, "POST", 0).status == 200 ? 1 : 0;
    second = std::max(second, PerSecond(start, kRequests));

    start = Clock::now();
    okBare = BareLoop(url, options.user, options.password, false);
    bare = std::max(bare, PerSecond(start, kRequests));

    start = Clock::now();
    okFresh = BareLoop(url, options.user, options.password, true);
    fresh = std::max(fresh, PerSecond(start, kRequests));
  }
  doc.DeleteInternetSession();
  std::printf("%d rounds of %d requests, best round of each\n", kRounds, kRequests);
  std::printf("first transport (PostXMLData):        %4d/%d ok, %8.1f requests/s  %4.0f%%\n",
              okFirst, kRequests, first, bare > 0 ? 100 * first / bare : 0);
  std::printf("second transport (PostXMLDataMSXML):  %4d/%d ok, %8.1f requests/s  %4.0f%%\n",
              okSecond, kRequests, second, bare > 0 ? 100 * second / bare : 0);
  std::printf("bare libcurl loop, one connection:    %4d/%d ok, %8.1f requests/s  (anchor)\n",
              okBare, kRequests, bare);
  // The transports put each POST on a connection of its own, so that a reply lost on a
  // kept connection is never sent again by the library; this loop pays the same.
  std::printf("bare loop, a fresh connection a POST: %4d/%d ok, %8.1f requests/s  %4.0f%%\n",
              okFresh, kRequests, fresh, bare > 0 ? 100 * fresh / bare : 0);
  if (fresh > 0)
    std::printf("transports against the fresh-connection loop: %.0f%% and %.0f%%\n",
                100 * first / fresh, 100 * second / fresh);
  return 0;
}

// The network anchor of the benchmarks: the same request bodies posted to the simulator
// one after another over one kept connection with bare libcurl, each reply kept.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <string>
#include <vector>

#include "testing/servicesim/SimProcess.h"

namespace bench {

inline size_t KeepReply(char* data, size_t size, size_t count, void* sink) {
  static_cast<std::string*>(sink)->append(data, size * count);
  return size * count;
}

// Seconds for the whole loop; the replies in order.
inline double PostEachBare(const pv::testing::SimProcess& sim,
                           const std::vector<pv::testing::SimProcess::Request>& requests,
                           std::vector<std::string>* replies) {
  CURL* curl = curl_easy_init();
  curl_slist* headers =
      curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &KeepReply);
  curl_easy_setopt(curl, CURLOPT_CAINFO, pv::testing::SimProcess::CaFile().c_str());
  const auto start = std::chrono::steady_clock::now();
  for (const auto& r : requests) {
    std::string reply;
    const std::string url = sim.BaseUrl() + r.path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, r.body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_perform(curl);
    replies->push_back(reply);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return seconds;
}

}  // namespace bench

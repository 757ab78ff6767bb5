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

// Posts one request at a time over one kept connection, for anchors that do their own
// work between the requests.
class BarePoster {
 public:
  explicit BarePoster(const pv::testing::SimProcess& sim) : sim_(sim), curl_(curl_easy_init()) {
    headers_ = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &KeepReply);
    curl_easy_setopt(curl_, CURLOPT_CAINFO, pv::testing::SimProcess::CaFile().c_str());
  }
  ~BarePoster() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(curl_);
  }
  BarePoster(const BarePoster&) = delete;
  BarePoster& operator=(const BarePoster&) = delete;

  std::string Post(const pv::testing::SimProcess::Request& r) {
    std::string reply;
    const std::string url = sim_.BaseUrl() + r.path;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, r.body.c_str());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply);
    curl_easy_perform(curl_);
    return reply;
  }

 private:
  const pv::testing::SimProcess& sim_;
  CURL* curl_;
  curl_slist* headers_ = nullptr;
};

// Seconds for the whole loop; the replies in order.
inline double PostEachBare(const pv::testing::SimProcess& sim,
                           const std::vector<pv::testing::SimProcess::Request>& requests,
                           std::vector<std::string>* replies) {
  BarePoster poster(sim);
  const auto start = std::chrono::steady_clock::now();
  for (const auto& r : requests) replies->push_back(poster.Post(r));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace bench

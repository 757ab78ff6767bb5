/*
 * Answers requests from XML documents held by kind, behind an optional log-in check. SetLogin,
 * SetData and Reset change the state that Handle reads, and the mutex they share keeps a request
 * from seeing a half-made change.
 */
#include "testing/servicesim/ProgressoRest.h"

#include <httplib.h>

namespace pv::sim {

void ProgressoRest::SetLogin(const std::string& user, const std::string& password) {
  std::lock_guard<std::mutex> lock(mutex_);
  user_ = user;
  password_ = password;
}

void ProgressoRest::SetData(const std::string& kind, const std::string& xml) {
  std::lock_guard<std::mutex> lock(mutex_);
  data_[kind] = xml;
}

void ProgressoRest::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  user_.clear();
  password_.clear();
  data_.clear();
}

void ProgressoRest::Handle(const httplib::Request& req, httplib::Response& res,
                           const std::string& user, const std::string& password, bool hasLogin) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty user_ turns the check off, so after Reset a request passes whatever log-in it brings.
  if (!user_.empty() && (!hasLogin || user != user_ || password != password_)) {
    res.status = 401;
    res.set_header("WWW-Authenticate", "Basic realm=\"progresso\"");
    res.set_content("unauthorised", "text/plain");
    return;
  }
  // The path must begin with kPrefix: "/progresso/v2/learners" gives "learners". substr throws if
  // the path is shorter than the prefix.
  const std::string kind = req.path.substr(std::string(kPrefix).size());
  if (req.method == "POST") {
    if (kind != "sessionattendance" || !req.has_param("learner") || !req.has_param("marks")) {
      res.status = 400;
      res.set_content("bad request", "text/plain");
      return;
    }
    // The mark is not kept: a later GET still answers with the XML from SetData.
    res.status = 200;
    res.set_content("OK", "text/plain");
    return;
  }
  const auto found = data_.find(kind);
  if (found == data_.end()) {
    res.status = 404;
    res.set_content("no data", "text/plain");
    return;
  }
  res.status = 200;
  res.set_content(found->second, "text/xml; charset=utf-8");
}

}  // namespace pv::sim

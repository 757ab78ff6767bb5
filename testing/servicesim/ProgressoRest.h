#pragma once

#include <map>
#include <mutex>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace pv::sim {

// The stand-in for the Progresso REST service that the Progresso helper reaches under the
// setting V2ProgressoURL (this simulator's address + kPrefix): GET learners, contacts and
// sessionattendance answer with the XML set by control; POST sessionattendance takes one
// written-back mark (form keys learner, date, session, marks). A log-in is asked when one
// is set; the simulator records every request. The simulator's failure control
// (/__control/failure) applies to these requests as to the service's.
class ProgressoRest {
 public:
  static constexpr const char* kPrefix = "/progresso/v2/";

  void SetLogin(const std::string& user, const std::string& password);
  void SetData(const std::string& kind, const std::string& xml);
  void Reset();
  // Answers the request; user and password are those of its Basic log-in (empty: none).
  void Handle(const httplib::Request& req, httplib::Response& res, const std::string& user,
              const std::string& password, bool hasLogin);

 private:
  std::mutex mutex_;
  std::string user_, password_;
  std::map<std::string, std::string> data_;
};

}  // namespace pv::sim

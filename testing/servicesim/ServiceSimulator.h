#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/servicesim/PortSniffer.h"
#include "testing/servicesim/ProgressoRest.h"
#include "testing/servicesim/SimState.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace pv::sim {

// The stand-in for the web service, the Tavrel service and the web host of downloads
// and recordings, on loopback. Tests drive it through the /__control/ paths.
class ServiceSimulator {
 public:
  struct Options {
    int port = 0;
    std::string certFile;
    std::string keyFile;
    std::string rootDir;
    std::string user;
    std::string password;
    std::string stateFile;
    std::string callsFile;  // where the calls are kept between runs; "" none
    bool plainHttp = false;
    // A second, plain-HTTP port with the same state (the program fetches downloads
    // and recordings and probes the connection over plain HTTP): -1 none, 0 free.
    int plainPort = -1;
    // The HTTPS port also answers plain HTTP (relayed to the plain port), as the service's
    // host does on its two standard ports: the connection probe is a plain GET of the
    // service's own host. Needs plainPort.
    bool plainOnServicePort = false;
    // How long a kept connection may stand idle before it is closed; 0: the library's
    // five seconds.
    int keepAliveSeconds = 0;
  };

  explicit ServiceSimulator(const Options& options);
  ~ServiceSimulator();

  // Binds 127.0.0.1; returns the port, or -1 when the server cannot start.
  int Bind();
  // The second port after Bind, or -1 when none was asked for or it cannot be bound.
  int PlainPort() const { return plainBound_; }
  // Serves until Stop (from any thread or a control request).
  void Run();
  void Stop();

 private:
  struct Failure {
    std::string mode = "none";
    int code = 500;
    int ms = 0;
    std::string match;
    int count = 0;  // 0 = every matching request
    int bytes = 0;  // after_cut: the bytes of the reply that go out
    int skip = 0;   // matching requests let through before the failure starts
  };
  struct Recorded {
    int seq = 0;
    std::string verb;
    std::string path;
    std::string method;
    bool auth = false;
    std::string authUser;
    std::string userAgent;
    std::string contentType;
    int status = 0;
    std::string body;
    std::string note;    // why the simulator refused the request, when it did
    int clientPort = 0;  // the client's port: requests over one connection share it
    std::string reply;   // the body answered, kept only while record_replies is set
  };

  void Route(httplib::Server& server);
  void Control(const httplib::Request& req, httplib::Response& res);
  void Service(const httplib::Request& req, httplib::Response& res);
  // True when the failure mode answered the request instead of the service.
  bool ApplyFailure(const httplib::Request& req, httplib::Response& res, const std::string& method);
  bool RefuseUnreadable(const httplib::Request& req, httplib::Response& res,
                        const std::string& method);
  // The download failures "cut" (half the announced body, then the connection ends) and
  // "nolength" (no Content-Length header); true when one answered the request.
  bool ApplyFileFailure(const httplib::Request& req, httplib::Response& res);
  bool Authorized(const httplib::Request& req, std::string& user) const;
  void Record(const httplib::Request& req, const std::string& method, int status,
              const std::string& note = {}, const std::string& reply = {});
  // The failure modes that let the method do its work first (after_close drops the
  // connection, after_cut sends only the first bytes of the reply); true when one of
  // them answered.
  bool ApplyAfterWork(const httplib::Request& req, httplib::Response& res,
                      const std::string& method, const std::string& reply);
  // Counts down the requests a failure lets through first (caller holds mutex_).
  static bool SkipOne(Failure& failure);
  // A recording set by control, served by GET at its path before the root folder.
  bool ServeRecording(const httplib::Request& req, httplib::Response& res);
  void ServeFile(const httplib::Request& req, httplib::Response& res);
  // The web host's voice-message player page, /parse_wav/index.cfm?wav_file=<path>.
  bool ServePlayerPage(const httplib::Request& req, httplib::Response& res);
  std::string RequestsListing() const;

  Options options_;
  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<httplib::Server> plain_;
  int plainBound_ = -1;
  std::unique_ptr<PortSniffer> sniffer_;
  SimState state_;
  ProgressoRest progresso_;
  // The Progresso REST stand-in's requests, answered and recorded.
  void Progresso(const httplib::Request& req, httplib::Response& res);
  mutable std::mutex mutex_;
  Failure failure_;
  std::vector<Recorded> recorded_;
  std::map<std::string, std::string> recordings_;
  int seq_ = 0;
  bool recordReplies_ = false;  // "set record_replies=1": each reply kept with its request
};

}  // namespace pv::sim

#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace pv::testing {

using SimFields = std::vector<std::pair<std::string, std::string>>;

// Runs the service simulator as a child process for one test (or the demo): starts
// it on a free loopback port with the test certificate, drives its control paths,
// reads what it received, and stops it when destroyed.
class SimProcess {
 public:
  struct Options {
    bool plainHttp = false;
    bool alsoPlainPort = false;  // a second, plain-HTTP port with the same state
    bool plainOnServicePort = false;  // with alsoPlainPort: the HTTPS port answers plain HTTP too
    std::string rootDir;         // files served by GET (downloads, recordings)
    std::string user;            // the service's HTTP log-in; empty = none asked
    std::string password;
    std::string stateFile;  // INI: [school] id=..., admin_password=...; [users] name=password
    std::string callsFile;  // the calls kept between runs (the demo's service)
    int keepAliveSeconds = 0;  // an idle kept connection's life; 0: the library's 5 s
    int port = 0;           // the service's port and the plain one; 0 = a free one
    int plainPort = 0;
  };
  struct Request {
    int seq = 0;
    std::string verb;
    std::string path;
    std::string method;  // last part of the path of a POST
    bool auth = false;   // an Authorization header was sent
    std::string authUser;
    std::string userAgent;
    std::string contentType;
    int status = 0;  // 0 = connection dropped without a reply
    std::string body;
    std::string note;    // why the simulator refused or cut it ("" when it did not)
    int clientPort = 0;  // the client's port: the requests of one connection share it
    std::string reply;   // the body answered, while Set("record_replies", "1") holds
    // A key of the form body, decoded ("" when absent).
    std::string Form(const std::string& key) const;
  };
  struct Call {
    int callId = 0;
    std::string clientRecId;
    int method = 0;
    std::string schoolId;
    std::string date;
    bool stopped = false;
    std::string recId;
    int receipts = 0;  // how often the row came in
  };
  struct Response {
    long status = 0;  // 0 when no HTTP reply came
    std::string body;
    int curlCode = 0;  // 0 on a completed exchange
  };

  SimProcess();
  explicit SimProcess(Options options);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool Start();
  void Stop();
  bool Running() const { return pid_ > 0; }

  int Port() const { return port_; }
  // The plain-HTTP port of Options::alsoPlainPort (0 without one), and its host:port.
  int PlainPort() const { return plainPort_; }
  std::string PlainHostPort() const { return "127.0.0.1:" + std::to_string(plainPort_); }
  // "127.0.0.1:<port>", the form a host setting takes.
  std::string HostPort() const;
  // "https://127.0.0.1:<port>" (http:// for a plain simulator).
  std::string BaseUrl() const;
  // The CA that signed the simulator's certificate: the value for PV_CA_FILE.
  static std::string CaFile();
  // Sets PV_CA_FILE to CaFile() in this process, so that the program's transports
  // (and anything it starts) trust the simulator.
  static void ExportCaFile();
  static std::string DefaultWsUrl() { return "/TestService1Setup/Service1.asmx/"; }

  // Control commands; each returns true when the simulator answered OK.
  bool Control(const std::string& command, const SimFields& params, std::string* reply = nullptr);
  bool Reset();
  // mode: none, status (code), slow (ms), empty, badxml, close, and for files cut and
  // nolength; match: a part of the
  // path that the failure is limited to; count: how many requests (0 = all). The setters
  // of a failure must have their answer read: a test that goes on after a refused one
  // tests nothing.
  [[nodiscard]] bool SetFailure(const std::string& mode, int code = 500, int ms = 0,
                                const std::string& match = {}, int count = 0);
  [[nodiscard]] bool ClearFailure() { return SetFailure("none"); }
  // The method's work is done first; then the connection is dropped (after_close) or
  // the reply is cut after `bytes` bytes (after_cut).
  [[nodiscard]] bool SetAfterWorkFailure(const std::string& mode, const std::string& match,
                                         int count = 1, int bytes = 0, int skip = 0);
  // A failure of SetFailure's modes that lets the first `skip` matching requests through.
  [[nodiscard]] bool SetFailureAfter(int skip, const std::string& mode, int code,
                                     const std::string& match, int count);
  // A recording served by GET at `path` (e.g. "/msgs/5001.wav").
  bool AddRecording(const std::string& path, const std::string& data);
  bool SetReply(const std::string& method, const std::string& body, int status = 200,
                bool process = false);
  bool ClearReply(const std::string& method);
  bool AddResult(const SimFields& fields, int method = 1);
  bool AddUser(const std::string& name, const std::string& password, const std::string& code = {});
  bool Set(const std::string& key, const std::string& value);
  bool AddAbsent(const std::string& recId, const std::string& lastAbsent,
                 const std::string& dateExpected);
  bool AddLanguage(const SimFields& fields) { return Control("language", fields); }
  // A school's stored block of a pupil's second parent; a Trace record of a call
  // ("call_ID" first, then the record's elements).
  bool AddBlock(const std::string& school, const std::string& student) {
    return Control("block", {{"SchoolID", school}, {"StudentID", student}});
  }
  bool AddTrace(const SimFields& fields) { return Control("trace", fields); }
  // A user account of a school: "SchoolID" first, then the record's elements in order.
  bool AddAccount(const SimFields& fields) { return Control("account", fields); }
  // A template, incoming text ("textin"), history event ("event", with callid) or the
  // dedicated number ("longnumber"); "no_templates" removes every template.
  bool AddMessage(const std::string& kind, SimFields fields = {}) {
    fields.insert(fields.begin(), {"kind", kind});
    return Control("message", fields);
  }
  bool AddApplication(const SimFields& fields) { return Control("application", fields); }
  bool SetSchoolDetails(const SimFields& fields) { return Control("school", fields); }
  bool SetHttpLogin(const std::string& user, const std::string& password);
  bool ClearRequests() { return Control("clear_requests", {}); }

  std::vector<Request> Requests();
  std::vector<Call> Calls();

  // A plain client for tests of the simulator itself. caFile empty = the system's CAs.
  Response Post(const std::string& path, const std::string& body, const std::string& user = {},
                const std::string& password = {}, const std::string& caFile = CaFile()) const;
  Response Get(const std::string& path, const std::string& caFile = CaFile()) const;
  // GET over the plain-HTTP port.
  Response GetPlain(const std::string& path) const;

  static std::string FormDecode(const std::string& text);
  static std::string FormEncode(const std::string& text);
  // The Tavrel body (its form value xmlMsg) back to text.
  static std::string DecodeBlocksBody(const std::string& body);

 private:
  Response Perform(const std::string& verb, const std::string& url, const std::string& body,
                   const std::string& user, const std::string& password,
                   const std::string& caFile) const;

  Options options_;
  pid_t pid_ = -1;
  int port_ = 0;
  int plainPort_ = 0;
};

}  // namespace pv::testing

#include "testing/servicesim/SimProcess.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "testing/TestCerts.h"

extern char** environ;

namespace pv::testing {

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t tab = line.find('\t', start);
    parts.push_back(
        Unescape(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return parts;
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

std::string Executable() {
  const char* env = std::getenv("PV_SERVICESIM");
  return env && *env ? env : PV_SERVICESIM_EXE;
}
}  // namespace

SimProcess::SimProcess() = default;

SimProcess::SimProcess(Options options) : options_(std::move(options)) {}

SimProcess::~SimProcess() { Stop(); }

std::string SimProcess::CaFile() { return kTestCaCert; }

void SimProcess::ExportCaFile() { setenv("PV_CA_FILE", kTestCaCert, 1); }

std::string SimProcess::HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

std::string SimProcess::BaseUrl() const {
  return (options_.plainHttp ? "http://" : "https://") + HostPort();
}

bool SimProcess::Start() {
  if (pid_ > 0) return true;
  std::vector<std::string> args = {Executable(), "--port", std::to_string(options_.port)};
  if (options_.plainHttp) {
    args.push_back("--http");
  } else {
    args.insert(args.end(), {"--cert", kTestServerCert, "--key", kTestServerKey});
  }
  if (options_.alsoPlainPort)
    args.insert(args.end(), {"--http-port", std::to_string(options_.plainPort)});
  if (options_.alsoPlainPort && options_.plainOnServicePort) args.push_back("--http-on-port");
  if (!options_.rootDir.empty()) args.insert(args.end(), {"--root", options_.rootDir});
  if (!options_.user.empty())
    args.insert(args.end(), {"--user", options_.user, "--password", options_.password});
  if (!options_.stateFile.empty()) args.insert(args.end(), {"--state", options_.stateFile});
  if (!options_.callsFile.empty()) args.insert(args.end(), {"--calls", options_.callsFile});
  if (options_.keepAliveSeconds > 0)
    args.insert(args.end(), {"--keep-alive", std::to_string(options_.keepAliveSeconds)});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  pid_ = pid;

  // Wait for the "LISTENING <port>" line; a simulator that fails closes the pipe at once,
  // so the long limit is only reached by one that is slow to start on a busy machine.
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (out.find("LISTENING") == std::string::npos || out.back() != '\n') {
    if (std::chrono::steady_clock::now() >= deadline) break;
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[256];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  size_t at = out.find("LISTENING ");
  if (at == std::string::npos) {
    Stop();
    return false;
  }
  port_ = std::atoi(out.c_str() + at + 10);
  if (out.rfind("HTTP ", 0) == 0) plainPort_ = std::atoi(out.c_str() + 5);
  return port_ > 0;
}

void SimProcess::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

SimProcess::Response SimProcess::Perform(const std::string& verb, const std::string& url,
                                         const std::string& body, const std::string& user,
                                         const std::string& password,
                                         const std::string& caFile) const {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
  Response r;
  CURL* curl = curl_easy_init();
  if (!curl) {
    r.curlCode = CURLE_FAILED_INIT;
    return r;
  }
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  if (!user.empty()) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  }
  curl_slist* headers = nullptr;
  if (verb == "POST") {
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  r.curlCode = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return r;
}

SimProcess::Response SimProcess::Post(const std::string& path, const std::string& body,
                                      const std::string& user, const std::string& password,
                                      const std::string& caFile) const {
  return Perform("POST", BaseUrl() + path, body, user, password, caFile);
}

SimProcess::Response SimProcess::Get(const std::string& path, const std::string& caFile) const {
  return Perform("GET", BaseUrl() + path, {}, {}, {}, caFile);
}

SimProcess::Response SimProcess::GetPlain(const std::string& path) const {
  return Perform("GET", "http://" + PlainHostPort() + path, {}, {}, {}, {});
}

bool SimProcess::Control(const std::string& command, const SimFields& params, std::string* reply) {
  std::string body;
  for (const auto& p : params) {
    if (!body.empty()) body += '&';
    body += FormEncode(p.first) + "=" + FormEncode(p.second);
  }
  Response r = Perform("POST", BaseUrl() + "/__control/" + command, body, {}, {}, CaFile());
  if (reply) *reply = r.body;
  return r.curlCode == 0 && r.status == 200;
}

bool SimProcess::Reset() { return Control("reset", {}); }

bool SimProcess::SetFailure(const std::string& mode, int code, int ms, const std::string& match,
                            int count) {
  return Control("failure", {{"mode", mode},
                             {"code", std::to_string(code)},
                             {"ms", std::to_string(ms)},
                             {"match", match},
                             {"count", std::to_string(count)}});
}

bool SimProcess::SetReply(const std::string& method, const std::string& body, int status,
                          bool process) {
  return Control("reply", {{"method", method},
                           {"body", body},
                           {"status", std::to_string(status)},
                           {"process", process ? "1" : "0"}});
}

bool SimProcess::ClearReply(const std::string& method) {
  return Control("reply", {{"method", method}, {"clear", "1"}});
}

bool SimProcess::AddResult(const SimFields& fields, int method) {
  SimFields params = {{"method", std::to_string(method)}};
  params.insert(params.end(), fields.begin(), fields.end());
  return Control("result", params);
}

bool SimProcess::AddUser(const std::string& name, const std::string& password,
                         const std::string& code) {
  return Control("user", {{"name", name}, {"password", password}, {"code", code}});
}

bool SimProcess::Set(const std::string& key, const std::string& value) {
  return Control("set", {{key, value}});
}

bool SimProcess::AddAbsent(const std::string& recId, const std::string& lastAbsent,
                           const std::string& dateExpected) {
  return Control("absent",
                 {{"RecID", recId}, {"last_absent", lastAbsent}, {"date_expected", dateExpected}});
}

bool SimProcess::SetHttpLogin(const std::string& user, const std::string& password) {
  return Control("http_login", {{"user", user}, {"password", password}});
}

std::vector<SimProcess::Request> SimProcess::Requests() {
  std::vector<Request> list;
  Response r = Perform("GET", BaseUrl() + "/__control/requests", {}, {}, {}, CaFile());
  std::istringstream in(r.body);
  std::string line;
  while (std::getline(in, line)) {
    auto f = SplitTabs(line);
    if (f.size() < 10) continue;
    Request q;
    q.seq = std::atoi(f[0].c_str());
    q.verb = f[1];
    q.path = f[2];
    q.method = f[3];
    q.auth = f[4] == "1";
    q.authUser = f[5];
    q.userAgent = f[6];
    q.contentType = f[7];
    q.status = std::atoi(f[8].c_str());
    q.body = f[9];
    if (f.size() > 10) q.note = f[10];
    if (f.size() > 11) q.clientPort = std::atoi(f[11].c_str());
    if (f.size() > 12) q.reply = f[12];
    list.push_back(std::move(q));
  }
  return list;
}

std::vector<SimProcess::Call> SimProcess::Calls() {
  std::vector<Call> list;
  Response r = Perform("GET", BaseUrl() + "/__control/calls", {}, {}, {}, CaFile());
  std::istringstream in(r.body);
  std::string line;
  while (std::getline(in, line)) {
    auto f = SplitTabs(line);
    if (f.size() < 7) continue;
    Call c;
    c.callId = std::atoi(f[0].c_str());
    c.clientRecId = f[1];
    c.method = std::atoi(f[2].c_str());
    c.schoolId = f[3];
    c.date = f[4];
    c.stopped = f[5] == "1";
    c.recId = f[6];
    if (f.size() > 7) c.receipts = std::atoi(f[7].c_str());
    list.push_back(std::move(c));
  }
  return list;
}

bool SimProcess::SetAfterWorkFailure(const std::string& mode, const std::string& match, int count,
                                     int bytes, int skip) {
  return Control("failure", {{"mode", mode},
                             {"match", match},
                             {"count", std::to_string(count)},
                             {"bytes", std::to_string(bytes)},
                             {"skip", std::to_string(skip)}});
}

bool SimProcess::SetFailureAfter(int skip, const std::string& mode, int code,
                                 const std::string& match, int count) {
  return Control("failure", {{"mode", mode},
                             {"code", std::to_string(code)},
                             {"match", match},
                             {"count", std::to_string(count)},
                             {"skip", std::to_string(skip)}});
}

bool SimProcess::AddRecording(const std::string& path, const std::string& data) {
  return Control("recording", {{"path", path}, {"data", data}});
}

std::string SimProcess::Request::Form(const std::string& key) const {
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    std::string part = body.substr(start, end - start);
    size_t eq = part.find('=');
    if (FormDecode(part.substr(0, eq)) == key)
      return eq == std::string::npos ? "" : FormDecode(part.substr(eq + 1));
    start = end + 1;
  }
  return {};
}

std::string SimProcess::FormDecode(const std::string& text) {
  std::string plus = text;
  for (auto& c : plus)
    if (c == '+') c = ' ';
  return Unescape(plus);
}

std::string SimProcess::FormEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string SimProcess::DecodeBlocksBody(const std::string& body) {
  return FormDecode(body.rfind("xmlMsg=", 0) == 0 ? body.substr(7) : body);
}

}  // namespace pv::testing

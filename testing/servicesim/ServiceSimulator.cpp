/*
 * Runs the HTTP side of a simulated web service. Route ties URL patterns to handlers, on a main
 * server that speaks TLS unless plainHttp is set and on an optional plain one. A service POST
 * passes the injected failures, the login, the body and key checks, then state_ does the work, and
 * failures that strike after the work may still spoil the answer. Requests under /__control/
 * change that state and list what was recorded. Handlers run on several threads, so failure_,
 * recorded_, recordings_, recordReplies_ and the login are guarded by mutex_. Bind must succeed
 * before Run, which blocks until Stop.
 */
#include "testing/servicesim/ServiceSimulator.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <thread>

#include "testing/servicesim/FormBody.h"
#include "testing/servicesim/StrictReader.h"
#include "testing/servicesim/MethodTable.h"
#include "testing/servicesim/ReplyShape.h"
#include "testing/servicesim/ReplyWriter.h"
#include "testing/servicesim/RequiredKeys.h"
#include "testing/servicesim/WebPages.h"

namespace pv::sim {

namespace {
const char kControlPrefix[] = "/__control/";
const char kTavrelPath[] = "/modwebservice/service1.asmx/AddInterfaceBlocksAdded";
const char kXmlType[] = "text/xml; charset=utf-8";

// Collects six bits a character and emits a byte once eight are there. Since bits starts at -8, a
// value of 0 or more means a byte is ready, with that many bits left over. For "TWFu" it goes -2,
// 4, 2, 0 after each addition, losing 8 at each byte, and gives "Man".
std::string Base64Decode(const std::string& in) {
  static const std::string chars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned val = 0;
  int bits = -8;
  for (char c : in) {
    size_t pos = chars.find(c);
    // Decoding ends at the first character outside the alphabet, which covers the "=" padding;
    // what was decoded so far is returned.
    if (pos == std::string::npos) break;
    // The mask keeps the accumulator from growing with the input. At most 12 of its 24 bits are
    // still needed when a byte is taken out.
    val = ((val << 6) + static_cast<unsigned>(pos)) & 0xFFFFFFu;
    bits += 6;
    if (bits >= 0) {
      out += static_cast<char>((val >> bits) & 0xFF);
      bits -= 8;
    }
  }
  return out;
}

// Fields of the recorder listing: one request a line, tab-separated, so tabs, line
// ends and the escape character itself are percent-encoded.
std::string Field(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Read as unsigned so that UTF-8 bytes from 0x80 up are not taken for control characters. A tab
  // becomes "%09" and a percent sign "%25"; other bytes from 0x20 up pass unchanged.
  for (unsigned char c : s) {
    if (c == '%' || c < 0x20) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Drops the connection of a request without any reply: the request's socket is found
// by its two ports and shut down, so that the client sees the peer go away.
void DropConnection(const httplib::Request& req) {
  // Linux lists the process's open descriptors here, one entry each. If the directory cannot be
  // opened, the connection is left as it is.
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    int fd = std::atoi(e->d_name);
    // Skips the standard streams, and also "." and "..", which atoi turns into 0.
    if (fd <= 2) continue;
    sockaddr_in local{}, peer{};
    socklen_t len = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 ||
        local.sin_family != AF_INET)
      continue;
    // getsockname wrote the address size it used into len, so it is set again for the next call.
    len = sizeof peer;
    // A listening socket has the same local port but no peer, so it drops out here.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
    if (ntohs(local.sin_port) == req.local_port && ntohs(peer.sin_port) == req.remote_port) {
      // Shut down and not closed: the descriptor still belongs to the HTTP library, and closing it
      // here could let its number be reused while the library holds it.
      shutdown(fd, SHUT_RDWR);
      break;
    }
  }
  closedir(dir);
}

// The HTTP library refuses form bodies above 8,192 bytes with 413 when it reads them
// itself (a limit built into it); an upload document is far larger. A handler that
// reads the body through the content reader gets it whole at any size.
httplib::Server::HandlerWithContentReader WithBody(
    std::function<void(const httplib::Request&, httplib::Response&)> handler) {
  return [handler](const httplib::Request& req, httplib::Response& res,
                   const httplib::ContentReader& reader) {
    // The handler gets a copy of the request because the original is const and its body has not
    // been read yet.
    httplib::Request full = req;
    full.body.clear();
    reader([&full](const char* data, size_t length) {
      full.body.append(data, length);
      return true;
    });
    handler(full, res);
  };
}

// The part after the last slash: "/a/b.asmx/GetX" gives "GetX", and a path that ends in a slash
// gives an empty name.
std::string MethodOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

// Creates the servers and their routes without opening a port; that is left to Bind. A negative
// plainPort means no second server, while 0 asks for any free port. The route handlers keep this
// object's address, so it must stay in place while the servers run.
ServiceSimulator::ServiceSimulator(const Options& options) : options_(options) {
  if (options_.plainHttp)
    server_ = std::make_unique<httplib::Server>();
  else
    server_ =
        std::make_unique<httplib::SSLServer>(options_.certFile.c_str(), options_.keyFile.c_str());
  if (!options_.stateFile.empty()) state_.LoadIni(options_.stateFile);
  if (!options_.callsFile.empty()) state_.UseCallsFile(options_.callsFile);
  Route(*server_);
  if (options_.plainPort >= 0) {
    plain_ = std::make_unique<httplib::Server>();
    Route(*plain_);
  }
}

ServiceSimulator::~ServiceSimulator() = default;

// Returns the port that clients should use, or a value of 0 or less on failure. All addresses are
// loopback.
int ServiceSimulator::Bind() {
  // A TLS server is invalid when its certificate or key could not be loaded.
  if (!server_->is_valid()) return -1;
  server_->set_keep_alive_max_count(100);
  if (options_.keepAliveSeconds > 0) server_->set_keep_alive_timeout(options_.keepAliveSeconds);
  if (plain_) {
    plain_->set_keep_alive_max_count(100);
    if (options_.keepAliveSeconds > 0) plain_->set_keep_alive_timeout(options_.keepAliveSeconds);
    if (options_.plainPort == 0)
      plainBound_ = plain_->bind_to_any_port("127.0.0.1");
    else
      plainBound_ = plain_->bind_to_port("127.0.0.1", options_.plainPort) ? options_.plainPort : -1;
    // A failure of the plain server fails the whole Bind, before the main port is taken.
    if (plainBound_ <= 0) return -1;
  }
  // Here the sniffer takes the service port and is told the ports of both servers. The TLS server
  // therefore moves to any free port, which callers never see.
  if (plain_ && options_.plainOnServicePort && !options_.plainHttp) {
    const int tlsPort = server_->bind_to_any_port("127.0.0.1");
    if (tlsPort <= 0) return -1;
    sniffer_ = std::make_unique<PortSniffer>(tlsPort, plainBound_);
    return sniffer_->Bind(options_.port);
  }
  if (options_.port == 0) return server_->bind_to_any_port("127.0.0.1");
  return server_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1;
}

// The main server listens on the calling thread, the plain server and the sniffer on their own.
// Run returns after all that were started have ended, so Stop has to stop each of them or the
// joins would wait forever.
void ServiceSimulator::Run() {
  std::thread plainThread, sniffThread;
  if (plain_) plainThread = std::thread([this] { plain_->listen_after_bind(); });
  if (sniffer_) sniffThread = std::thread([this] { sniffer_->Run(); });
  server_->listen_after_bind();
  if (plainThread.joinable()) plainThread.join();
  if (sniffThread.joinable()) sniffThread.join();
}

void ServiceSimulator::Stop() {
  if (sniffer_) sniffer_->Stop();
  server_->stop();
  if (plain_) plain_->stop();
}

void ServiceSimulator::Route(httplib::Server& server) {
  // Without Nagle's delay: a reply written in two pieces would otherwise wait for the
  // client's delayed acknowledgement, about 40 ms a request. Accepted sockets inherit
  // the option from the listening one.
  server.set_tcp_nodelay(true);
  // A client keeps its connection for the day's requests, as the service lets it; the
  // library's default closes it after five.
  server.set_keep_alive_max_count(100000);
  server.set_payload_max_length(std::numeric_limits<size_t>::max());
  // The library tries patterns in the order they were added, so the control and progresso routes
  // have to come before the catch-all ones below.
  server.Get(R"(/__control/.*)",
             [this](const httplib::Request& req, httplib::Response& res) { Control(req, res); });
  server.Post(R"(/__control/.*)", WithBody([this](const httplib::Request& req,
                                                  httplib::Response& res) { Control(req, res); }));
  server.Get(R"(/progresso/v2/.*)",
             [this](const httplib::Request& req, httplib::Response& res) { Progresso(req, res); });
  // Routes that read their body come before plain ones in the library: this one reads its
  // body too, so that the service's route below does not take the write-back's POST.
  server.Post(R"(/progresso/v2/.*)",
              WithBody([this](const httplib::Request& req, httplib::Response& res) {
                httplib::Request form = req;
                // The library parses form fields when it reads the body itself. As WithBody read
                // it here, the fields are put into params by hand for Progresso.
                httplib::detail::parse_query_text(form.body, form.params);
                Progresso(form, res);
              }));
  server.Post(R"(.*)", WithBody([this](const httplib::Request& req, httplib::Response& res) {
                Service(req, res);
              }));
  server.Get(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) {
    // The modes "cut" and "nolength" need the file's content, so they are tried before the general
    // failures. Both calls record the request themselves when they answer it, hence the early
    // returns.
    if (ApplyFileFailure(req, res)) return;
    if (ApplyFailure(req, res, {})) return;
    if (!ServeRecording(req, res) && !ServePlayerPage(req, res)) ServeFile(req, res);
    Record(req, {}, res.status);
  });
}

void ServiceSimulator::Progresso(const httplib::Request& req, httplib::Response& res) {
  // The service's failure modes reach the REST stand-in too (match "/progresso/v2/contacts"
  // limits one to that answer).
  if (ApplyFailure(req, res, "progresso")) return;
  std::string user, password;
  const std::string header = req.get_header_value("Authorization");
  const bool hasLogin = header.rfind("Basic ", 0) == 0;
  if (hasLogin) {
    const std::string pair = Base64Decode(header.substr(6));
    const size_t colon = pair.find(':');
    // Without a colon, substr(0, npos) takes the whole text as the user and the password stays
    // empty.
    user = pair.substr(0, colon);
    password = colon == std::string::npos ? "" : pair.substr(colon + 1);
  }
  // Answered apart first: a failure that cuts the answer sends it from a fresh reply, as a
  // body already set would go out whole.
  httplib::Response served;
  progresso_.Handle(req, served, user, password, hasLogin);
  // Answers other than 200 go out as they are and do not use up a pending failure.
  if (served.status == 200 && ApplyAfterWork(req, res, "progresso", served.body)) return;
  res = std::move(served);
  Record(req, "progresso", res.status);
}

// Fills user from a Basic header even when the login is then refused. With no user configured,
// requests pass with or without a header. Otherwise the pair is split at its first colon, so
// "u:x:y" means user "u" with password "x:y", and a pair without a colon is refused.
bool ServiceSimulator::Authorized(const httplib::Request& req, std::string& user) const {
  std::string header = req.get_header_value("Authorization");
  if (header.rfind("Basic ", 0) == 0) {
    std::string pair = Base64Decode(header.substr(6));
    size_t colon = pair.find(':');
    user = pair.substr(0, colon);
    std::lock_guard<std::mutex> lock(mutex_);
    if (options_.user.empty()) return true;
    return colon != std::string::npos && user == options_.user &&
           pair.substr(colon + 1) == options_.password;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return options_.user.empty();
}

// Takes mutex_ itself, so it must not be called with that lock held; the mutex is not recursive.
// The entry is built before locking to keep the locked part short.
void ServiceSimulator::Record(const httplib::Request& req, const std::string& method, int status,
                              const std::string& note, const std::string& reply) {
  Recorded r;
  r.note = note;
  r.reply = reply;
  r.verb = req.method;
  r.path = req.path;
  r.method = method;
  std::string header = req.get_header_value("Authorization");
  // Set for any Authorization header, while authUser is filled for the Basic scheme alone.
  r.auth = !header.empty();
  if (header.rfind("Basic ", 0) == 0) {
    std::string pair = Base64Decode(header.substr(6));
    r.authUser = pair.substr(0, pair.find(':'));
  }
  r.userAgent = req.get_header_value("User-Agent");
  r.contentType = req.get_header_value("Content-Type");
  r.status = status;
  r.body = req.body;
  r.clientPort = req.remote_port;
  std::lock_guard<std::mutex> lock(mutex_);
  // Numbered under the same lock as the append, so the numbers rise in list order. Clearing the
  // list does not restart them.
  r.seq = ++seq_;
  recorded_.push_back(std::move(r));
}

// True means the reply is settled and recorded, and the handler must return at once. The two
// "after_" modes are left to ApplyAfterWork, which runs when the method has done its work.
bool ServiceSimulator::ApplyFailure(const httplib::Request& req, httplib::Response& res,
                                    const std::string& method) {
  Failure f;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failure_.mode == "none" || failure_.mode == "after_close" || failure_.mode == "after_cut")
      return false;
    // The match is a plain substring of the path, and an empty one fits every request. Requests
    // that do not fit use up neither skip nor count.
    if (!failure_.match.empty() && req.path.find(failure_.match) == std::string::npos) return false;
    // Skips are spent before the count. With skip 2 and count 1, the first two matching requests
    // pass, the third fails, and the failure is then gone.
    if (SkipOne(failure_)) return false;
    // Copied so that the lock can be released before the delay or the reply; a sleep under the
    // lock would hold up the other requests, the control ones included.
    f = failure_;
    // A count of 0 keeps the failure until it is replaced or reset. A count of 1 falls to 0 here
    // and restores the default failure.
    if (failure_.count > 0 && --failure_.count == 0) failure_ = Failure{};
  }
  if (f.mode == "slow") {
    // A slow request is delayed and then goes on as usual, so the handler records it with its real
    // status.
    std::this_thread::sleep_for(std::chrono::milliseconds(f.ms));
    return false;
  }
  int status = 200;
  if (f.mode == "status") {
    status = f.code;
    if (status == 401) res.set_header("WWW-Authenticate", "Basic realm=\"Parvisto\"");
    res.set_content("<html><body>Error " + std::to_string(status) + "</body></html>", "text/html");
  } else if (f.mode == "empty") {
    res.set_content("", kXmlType);
  } else if (f.mode == "badxml") {
    res.set_content("<?xml version=\"1.0\"?>\r\n<xml><Call><call_ID>1</call_ID><first_na",
                    kXmlType);
  } else if (f.mode == "close") {
    DropConnection(req);
    // Status 0 marks a request without a reply in the listing. The response still gets a valid
    // code below, though its socket is already shut down.
    status = 0;
  }
  res.status = status == 0 ? 500 : status;
  Record(req, method, status);
  return true;
}

// A body the service's own readers cannot take is refused as the service refuses it: a
// server error naming the reader's exception, before any method sees it.
bool ServiceSimulator::RefuseUnreadable(const httplib::Request& req, httplib::Response& res,
                                        const std::string& method) {
  const std::string error = StrictReader::BodyError(req.body, req.get_header_value("Content-Type"));
  if (error.empty()) return false;
  res.status = 500;
  res.set_content("System.InvalidOperationException: Request format is invalid: " + error,
                  "text/plain; charset=utf-8");
  Record(req, method, 500, "unreadable " + error);
  return true;
}

void ServiceSimulator::Service(const httplib::Request& req, httplib::Response& res) {
  // This path is matched whole and answered before the login check, so it needs no credentials.
  if (req.path == kTavrelPath) {
    if (ApplyFailure(req, res, "AddInterfaceBlocksAdded")) return;
    if (RefuseUnreadable(req, res, "AddInterfaceBlocksAdded")) return;
    res.set_content("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<xml></xml>", kXmlType);
    Record(req, "AddInterfaceBlocksAdded", 200);
    return;
  }
  std::string method = MethodOf(req.path);
  // Failures come before the login check, so a test sees them even on a request with wrong
  // credentials.
  if (ApplyFailure(req, res, method)) return;
  std::string user;
  if (!Authorized(req, user)) {
    res.status = 401;
    res.set_header("WWW-Authenticate", "Basic realm=\"Parvisto\"");
    res.set_content("<html><body>401 Unauthorized</body></html>", "text/html");
    Record(req, method, 401);
    return;
  }
  // A method the table does not know skips the reader check.
  if (MethodTable::IsKnown(method) && RefuseUnreadable(req, res, method)) return;
  const FormBody form(req.body);
  const std::string missing = MissingKey(method, form);
  if (!missing.empty()) {
    res.status = 500;
    res.set_content("<html><body>Missing form key: " + missing + "</body></html>", "text/html");
    Record(req, method, 500, "missing key " + missing);
    return;
  }
  // The method's effects on the state happen here. A failure applied afterwards loses the reply
  // but not the work, which lets a test see how a client copes with repeating a request that
  // already took effect.
  SimState::Reply reply = state_.Handle(method, form);
  if (reply.status == 200 && ApplyAfterWork(req, res, method, reply.body)) return;
  res.status = reply.status;
  // Shaping comes after the late failures, so the byte count of "after_cut" applies to the
  // unshaped body.
  const ShapedReply shaped = ShapeReply(reply.body, kXmlType, state_.ReplyShape());
  res.set_content(shaped.body, shaped.contentType);
  bool keepReply = false;
  {
    // The flag is copied in a scope of its own because Record locks the same mutex just below.
    std::lock_guard<std::mutex> lock(mutex_);
    keepReply = recordReplies_;
  }
  Record(req, method, reply.status, {}, keepReply ? shaped.body : std::string());
}

// The caller holds mutex_ and has already checked mode and path, so a skip is spent on a matching
// request.
bool ServiceSimulator::SkipOne(Failure& failure) {
  if (failure.skip <= 0) return false;
  --failure.skip;
  return true;
}

// The counterpart of ApplyFailure for work already done: either the connection is dropped with no
// reply, or the reply stops partway. It uses the same match, skip and count rules and also records
// the request when it returns true.
bool ServiceSimulator::ApplyAfterWork(const httplib::Request& req, httplib::Response& res,
                                      const std::string& method, const std::string& reply) {
  Failure f;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failure_.mode != "after_close" && failure_.mode != "after_cut") return false;
    if (!failure_.match.empty() && req.path.find(failure_.match) == std::string::npos) return false;
    if (SkipOne(failure_)) return false;
    f = failure_;
    if (failure_.count > 0 && --failure_.count == 0) failure_ = Failure{};
  }
  if (f.mode == "after_close") {
    DropConnection(req);
    res.status = 500;
    Record(req, method, 0, "dropped after the work");
    return true;
  }
  // Shared ownership, because the library calls the provider after this function has returned.
  auto body = std::make_shared<std::string>(reply);
  // Clamped to the body: 10 bytes of a 4-byte reply send 4, and a negative setting sends none.
  const size_t sent = std::min(body->size(), static_cast<size_t>(std::max(f.bytes, 0)));
  res.status = 200;
  // The full size is announced as the length, so the client can tell that the body it received is
  // short.
  res.set_content_provider(body->size(), kXmlType,
                           [body, sent](size_t, size_t, httplib::DataSink& sink) {
                             sink.write(body->data(), sent);
                             return false;  // the connection ends mid-body
                           });
  Record(req, method, 200, "cut after " + std::to_string(sent) + " bytes");
  return true;
}

bool ServiceSimulator::ServeRecording(const httplib::Request& req, httplib::Response& res) {
  std::string data;
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = recordings_.find(req.path);
    if (it != recordings_.end()) {
      // Copied under the lock, since a control request may replace or clear the recordings while
      // this one is being sent.
      data = it->second;
      found = true;
    }
  }
  // A recording set through the control path wins over those that state_ offers for the same path.
  if (!found && !state_.ReportDetailRecording(req.path, &data) &&
      !state_.AutoRecording(req.path, &data))
    return false;
  res.status = 200;
  res.set_content(data, "audio/wav");
  return true;
}

bool ServiceSimulator::ServePlayerPage(const httplib::Request& req, httplib::Response& res) {
  if (req.path != "/parse_wav/index.cfm") return false;
  const std::string file = req.get_param_value("wav_file");
  res.status = 200;
  // Escaped because the parameter is placed inside a quoted HTML attribute.
  res.set_content("<html><body><audio controls autoplay src=\"" + ReplyWriter::Escape(file) +
                      "\"></audio></body></html>",
                  "text/html");
  return true;
}

void ServiceSimulator::ServeFile(const httplib::Request& req, httplib::Response& res) {
  namespace fs = std::filesystem;
  // Leading slashes are removed because joining an absolute path to rootDir would discard rootDir.
  std::string rel = req.path;
  while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  fs::path relPath(rel);
  // Whole path components are compared, so "a/../b" gets 404 while a name such as "a..b.wav" is
  // allowed.
  for (const auto& part : relPath)
    if (part == "..") {
      res.status = 404;
      return;
    }
  if (rel.empty()) {
    fs::path index = fs::path(options_.rootDir) / "index.html";
    if (options_.rootDir.empty() || !fs::is_regular_file(index)) {
      std::string page;
      WebPage("/", &page);
      res.set_content(page, "text/html; charset=utf-8");
      return;
    }
    relPath = "index.html";
  }
  fs::path full = fs::path(options_.rootDir) / relPath;
  // A file on disk wins over a built-in page with the same path. With no rootDir, the built-in
  // pages and downloads are all there is.
  if (options_.rootDir.empty() || !fs::is_regular_file(full)) {
    std::string page;
    if (WebPage(req.path, &page)) {
      res.set_content(page, "text/html; charset=utf-8");
      return;
    }
    if (RemoteSupportDownload(req.path, &page)) {
      res.set_content(page, "text/plain; charset=utf-8");
      return;
    }
    res.status = 404;
    res.set_content("<html><body>404 Not Found</body></html>", "text/html");
    return;
  }
  std::ifstream in(full, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  std::string ext = full.extension().string();
  // The comparison is case-sensitive, so ".WAV" is sent as application/octet-stream.
  const char* type = ext == ".wav"                     ? "audio/wav"
                     : ext == ".html" || ext == ".htm" ? "text/html"
                     : ext == ".txt"                   ? "text/plain"
                                                       : "application/octet-stream";
  res.set_content(data.str(), type);
}

// Lets ServeFile build the normal reply, then sends its body in a damaged way: "cut" stops
// halfway, "nolength" sends it all without a Content-Length. The count is spent before the file is
// looked up, so a 404 uses one up too.
bool ServiceSimulator::ApplyFileFailure(const httplib::Request& req, httplib::Response& res) {
  std::string mode;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failure_.mode != "cut" && failure_.mode != "nolength") return false;
    if (!failure_.match.empty() && req.path.find(failure_.match) == std::string::npos) return false;
    mode = failure_.mode;
    if (failure_.count > 0 && --failure_.count == 0) failure_ = Failure{};
  }
  ServeFile(req, res);
  if (res.status == 404) {
    Record(req, {}, 404);
    return true;
  }
  auto body = std::make_shared<std::string>(std::move(res.body));
  const std::string type = res.get_header_value("Content-Type");
  res.body.clear();
  // The provider calls below add a Content-Type of their own; leaving the old one would send the
  // header twice.
  res.headers.erase("Content-Type");
  if (mode == "cut") {
    res.set_content_provider(body->size(), type, [body](size_t, size_t, httplib::DataSink& sink) {
      // Half is rounded down, so 9 bytes send 4 while the length header still says 9.
      sink.write(body->data(), body->size() / 2);
      return false;  // the connection ends mid-body
    });
  } else {
    res.set_chunked_content_provider(type, [body](size_t offset, httplib::DataSink& sink) {
      // The whole rest is written in one go, and done() then sends the final chunk, so the client
      // gets a complete body whose size it was not told beforehand.
      if (offset < body->size()) sink.write(body->data() + offset, body->size() - offset);
      sink.done();
      return true;
    });
  }
  Record(req, {}, 200);
  return true;
}

std::string ServiceSimulator::RequestsListing() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out;
  // Thirteen columns a line. Text goes through Field so that a tab or line end in a body cannot
  // break the layout; the numbers and the 0/1 login flag need no encoding.
  for (const auto& r : recorded_)
    out += std::to_string(r.seq) + "\t" + Field(r.verb) + "\t" + Field(r.path) + "\t" +
           Field(r.method) + "\t" + (r.auth ? "1" : "0") + "\t" + Field(r.authUser) + "\t" +
           Field(r.userAgent) + "\t" + Field(r.contentType) + "\t" + std::to_string(r.status) +
           "\t" + Field(r.body) + "\t" + Field(r.note) + "\t" + std::to_string(r.clientPort) +
           "\t" + Field(r.reply) + "\n";
  return out;
}

void ServiceSimulator::Control(const httplib::Request& req, httplib::Response& res) {
  // sizeof counts the terminating zero, hence the -1: "/__control/reset" leaves "reset".
  std::string command = req.path.substr(sizeof kControlPrefix - 1);
  FormBody form(req.body);
  auto ok = [&res]() { res.set_content("OK\n", "text/plain"); };
  auto fail = [&res](const std::string& why) {
    res.status = 400;
    res.set_content("ERROR " + why + "\n", "text/plain");
  };
  if (command == "requests") {
    res.set_content(RequestsListing(), "text/plain");
  } else if (command == "calls") {
    res.set_content(state_.CallsListing(), "text/plain");
  } else if (command == "log_upload") {
    res.set_content(state_.LogUpload(form.Get("name")), "application/octet-stream");
  } else if (command == "clear_requests") {
    std::lock_guard<std::mutex> lock(mutex_);
    recorded_.clear();
    ok();
  } else if (command == "reset") {
    // Both resets run before mutex_ is taken. The login set by http_login and the request
    // numbering are kept.
    state_.Reset();
    progresso_.Reset();
    std::lock_guard<std::mutex> lock(mutex_);
    recorded_.clear();
    recordings_.clear();
    failure_ = Failure{};
    recordReplies_ = false;
    ok();
  } else if (command == "shutdown") {
    ok();
    // Stop runs on a thread of its own so that this handler can return and its OK can be sent. The
    // thread is detached and uses this object, which must therefore outlive it.
    std::thread([this] { Stop(); }).detach();
  } else if (command == "failure") {
    Failure f;
    // Without a mode the command clears the failure. Numbers that do not parse become 0, which for
    // count means no limit.
    f.mode = form.Get("mode", "none");
    f.code = std::atoi(form.Get("code", "500").c_str());
    f.ms = std::atoi(form.Get("ms", "0").c_str());
    f.match = form.Get("match");
    f.count = std::atoi(form.Get("count", "0").c_str());
    f.bytes = std::atoi(form.Get("bytes", "0").c_str());
    f.skip = std::atoi(form.Get("skip", "0").c_str());
    static const char* modes[] = {"none",  "status", "slow",     "empty",       "badxml",
                                  "close", "cut",    "nolength", "after_close", "after_cut"};
    bool known = false;
    for (const char* m : modes) known = known || f.mode == m;
    // Checked before anything is assigned, so an unknown mode leaves the current failure in force.
    if (!known) return fail("unknown mode " + f.mode);
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = f;
    ok();
  } else if (command == "failure_mode") {
    // The failure now set: "none" once a counted failure has met its last request, so a
    // test can tell that the request it stalls has arrived.
    std::lock_guard<std::mutex> lock(mutex_);
    res.set_content(failure_.mode + "\n", "text/plain");
  } else if (command == "progresso_login") {
    progresso_.SetLogin(form.Get("user"), form.Get("password"));
    ok();
  } else if (command == "progresso_data") {
    progresso_.SetData(form.Get("kind"), form.Get("xml"));
    ok();
  } else if (command == "recording") {
    const std::string path = form.Get("path");
    // The path is later compared whole with the request's path, which begins with a slash.
    if (path.empty() || path[0] != '/') return fail("path missing");
    std::lock_guard<std::mutex> lock(mutex_);
    recordings_[path] = form.Get("data");
    ok();
  } else if (command == "reply") {
    std::string method = form.Get("method");
    if (method.empty()) return fail("method missing");
    if (form.Get("clear") == "1")
      state_.ClearOverride(method);
    else
      state_.SetOverride(method, std::atoi(form.Get("status", "200").c_str()), form.Get("body"),
                         form.Get("process") == "1");
    ok();
  } else if (command == "result") {
    // All pairs but "method" become fields of the result, in the order they were sent.
    Fields fields;
    for (const auto& p : form.Pairs())
      if (p.first != "method") fields.push_back(p);
    state_.AddResult(std::atoi(form.Get("method", "1").c_str()), fields);
    ok();
  } else if (command == "user") {
    if (form.Get("name").empty()) return fail("name missing");
    state_.AddUser(form.Get("name"), form.Get("password"), form.Get("code"));
    ok();
  } else if (command == "set") {
    // Pairs are applied one by one. An unknown key stops the loop with 400, and the pairs before
    // it stay set.
    for (const auto& p : form.Pairs()) {
      if (p.first == "record_replies") {
        std::lock_guard<std::mutex> lock(mutex_);
        recordReplies_ = p.second == "1";
      } else if (!state_.SetValue(p.first, p.second)) {
        return fail("unknown key " + p.first);
      }
    }
    ok();
  } else if (command == "absent") {
    state_.AddAbsent(form.Get("RecID"), form.Get("last_absent"), form.Get("date_expected"));
    ok();
  } else if (command == "block") {
    if (form.Get("StudentID").empty()) return fail("StudentID missing");
    state_.AddBlock(form.Get("SchoolID"), form.Get("StudentID"));
    ok();
  } else if (command == "message") {
    if (!state_.AddMessageRecord(form.Pairs())) return fail("unknown message kind");
    ok();
  } else if (command == "trace") {
    state_.AddTrace(form.Pairs());
    ok();
  } else if (command == "account") {
    state_.AddAccount(form.Pairs());
    ok();
  } else if (command == "language") {
    state_.AddLanguage(form.Pairs());
    ok();
  } else if (command == "school") {
    state_.SetSchoolDetails(form.Pairs());
    ok();
  } else if (command == "application") {
    state_.AddApplication(form.Pairs());
    ok();
  } else if (command == "http_login") {
    // Authorized reads the login under the same lock, so it never sees a new user with an old
    // password. An empty user turns the check off.
    std::lock_guard<std::mutex> lock(mutex_);
    options_.user = form.Get("user");
    options_.password = form.Get("password");
    ok();
  } else {
    res.status = 404;
    res.set_content("ERROR unknown command\n", "text/plain");
  }
}

}  // namespace pv::sim

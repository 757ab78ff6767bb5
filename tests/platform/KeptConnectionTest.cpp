// One connection object carrying a run of requests whose settings change between them:
// each request must go out as its own settings say (method, body, headers, log-in,
// time-out), on the kept connection, with the same status events every time.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/HttpConnection.h"
#include "tests/platform/LoopbackListener.h"

namespace {

// Answers every request "ok" on a kept connection; a request for /slow waits a second and
// a half before its answer. Records each request's head and body.
class RecordingServer {
 public:
  RecordingServer() {
    fd_ = ListenOnLoopback(&port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RecordingServer() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  int Port() const { return port_; }
  struct Request {
    int connection;
    std::string head;
    std::string body;
  };
  std::vector<Request> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  bool ReadRequest(int c, std::string& pending, Request* r) {
    char buf[4096];
    auto more = [&] {
      pollfd q{c, POLLIN, 0};
      while (!stop_) {
        const int ready = poll(&q, 1, 50);
        if (ready < 0) return false;
        if (ready == 0) continue;
        const ssize_t n = read(c, buf, sizeof buf);
        if (n <= 0) return false;
        pending.append(buf, static_cast<size_t>(n));
        return true;
      }
      return false;
    };
    return TakeHttpRequest(pending, more, &r->head, &r->body);
  }

  void Serve() {
    int connections = 0;
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      const int connection = ++connections;
      std::string pending;
      Request r;
      while (!stop_ && ReadRequest(c, pending, &r)) {
        r.connection = connection;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          requests_.push_back(r);
        }
        if (r.head.find(" /slow ") != std::string::npos)
          std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
        if (send(c, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size()))
          break;
      }
      close(c);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Request> requests_;
};

bool Has(const std::string& head, const std::string& line) {
  return head.find(line + "\r\n") != std::string::npos;
}

TEST(KeptConnection, EachRequestGoesOutAsItsOwnSettingsSay) {
  RecordingServer server;
  std::vector<int> events;
  HttpSettings settings;
  settings.proxyMode = HttpProxyMode::Direct;
  settings.timeoutMs = 5000;
  settings.onEvent = [&events](int event, const std::string&) { events.push_back(event); };
  HttpConnection connection("127.0.0.1", false, server.Port(), settings);
  const std::string form = "application/x-www-form-urlencoded";

  struct Step {
    const char* what;
    std::function<void(HttpSettings&)> change;
    bool post;
    std::string path;
    std::string body;
    std::string contentType;
    int error;                        // what the request comes back with
    std::vector<std::string> has;     // lines of the request's head
    std::vector<std::string> hasNot;  // parts no line of it may hold
  };
  const auto none = [](HttpSettings&) {};
  const Step steps[] = {
      {"a plain post", none, true, "/a", "one=1", form, kNetOk,
       {"POST /a HTTP/1.1", "Content-Type: " + form, "Content-Length: 5"},
       {"Authorization:", "User-Agent:", "Expect:"}},
      {"a log-in and an agent", [](HttpSettings& s) {
         s.user = "school";
         s.password = "secret";
         s.userAgent = "Agent/1";
       },
       true, "/b", "two=22", form, kNetOk,
       {"POST /b HTTP/1.1", "Authorization: Basic c2Nob29sOnNlY3JldA==", "User-Agent: Agent/1",
        "Content-Length: 6"},
       {}},
      {"another password", [](HttpSettings& s) { s.password = "other"; }, true, "/b", "x=", form,
       kNetOk, {"Authorization: Basic c2Nob29sOm90aGVy"}, {}},
      {"a get after posts", none, false, "/c", "", "", kNetOk,
       {"GET /c HTTP/1.1", "Authorization: Basic c2Nob29sOm90aGVy"},
       {"Content-Type:", "Content-Length:"}},
      {"no log-in, no agent, another type, sent once",
       [](HttpSettings& s) {
         s.user.clear();
         s.userAgent.clear();
         s.neverResendPost = true;
       },
       true, "/d", "three=333", "text/plain", kNetOk,
       {"POST /d HTTP/1.1", "Content-Type: text/plain", "Content-Length: 9"},
       {"Authorization:", "User-Agent:"}},
      {"back to the library's own body", [](HttpSettings& s) { s.neverResendPost = false; },
       true, "/e", "four", form, kNetOk, {"POST /e HTTP/1.1", "Content-Length: 4"}, {}},
      {"a time-out shorter than the reply", [](HttpSettings& s) { s.timeoutMs = 300; }, true,
       "/slow", "five", form, kNetTimeout, {"POST /slow HTTP/1.1"}, {}},
      {"no time-out of its own", [](HttpSettings& s) { s.timeoutMs = 0; }, true, "/slow", "six",
       form, kNetOk, {"POST /slow HTTP/1.1", "Content-Length: 3"}, {}},
  };
  size_t seen = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(connection.Settings());
    const HttpResult r = step.post ? connection.Post(step.path, step.body, step.contentType)
                                   : connection.Get(step.path);
    EXPECT_EQ(step.error, r.error) << r.errorText;
    if (step.error == kNetOk) {
      EXPECT_EQ(200, r.status);
      EXPECT_EQ("ok", r.body);
    }
    const auto requests = server.Requests();
    ASSERT_EQ(seen + 1, requests.size());
    const RecordingServer::Request& got = requests[seen++];
    EXPECT_EQ(step.body, got.body);
    for (const std::string& line : step.has) EXPECT_TRUE(Has(got.head, line)) << got.head;
    for (const std::string& part : step.hasNot)
      EXPECT_EQ(std::string::npos, got.head.find(part)) << got.head;
  }
  // Until the time-out every request went on the first connection; the one after it needed
  // a new one, as the timed-out exchange left the connection closed.
  const auto requests = server.Requests();
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(1, requests[i].connection) << i;
  EXPECT_EQ(2, requests[7].connection);

  // A new connection, then the kept one; the time-out closes it, and the last request
  // opens another.
  const std::vector<int> opening = {kHttpResolving, kHttpResolved, kHttpConnecting,
                                    kHttpConnected, kHttpSending,  kHttpSent,
                                    kHttpReceived,  kHttpComplete};
  const std::vector<int> kept = {kHttpResolving, kHttpSending, kHttpSent, kHttpReceived,
                                 kHttpComplete};
  const std::vector<int> timedOut = {kHttpResolving, kHttpSending, kHttpSent,
                                     kHttpClosing,   kHttpClosed,  kHttpComplete};
  std::vector<int> expected = opening;
  for (int i = 0; i < 5; ++i) expected.insert(expected.end(), kept.begin(), kept.end());
  expected.insert(expected.end(), timedOut.begin(), timedOut.end());
  expected.insert(expected.end(), opening.begin(), opening.end());
  EXPECT_EQ(expected, events);
}

}  // namespace

// A POST that must never reach the service twice, on a kept connection that the server
// drops after it has read a request but before it answers: the situation in which the
// HTTP library would send the request again by itself.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/HttpConnection.h"
#include "tests/platform/LoopbackListener.h"

namespace {

// Keeps each connection open for further requests and answers every request but the
// `dropAt`-th (counted from 1 over all connections), after which it closes the connection
// without a word. Records each request's body and the connection it came on.
class KeepAliveServer {
 public:
  explicit KeepAliveServer(int dropAt) : dropAt_(dropAt) {
    fd_ = ListenOnLoopback(&port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~KeepAliveServer() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  int Port() const { return port_; }
  struct Request {
    int connection;
    std::string body;
  };
  std::vector<Request> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  // One request from the connection: false when it closed or stalled (said nothing for half
  // a minute: a client on a busy machine may be slow to send its next request).
  static bool ReadRequest(int c, std::string& pending, std::string* body) {
    char buf[4096];
    auto more = [&] {
      pollfd q{c, POLLIN, 0};
      if (poll(&q, 1, 30000) <= 0) return false;
      const ssize_t n = read(c, buf, sizeof buf);
      if (n <= 0) return false;
      pending.append(buf, static_cast<size_t>(n));
      return true;
    };
    std::string head;
    return TakeHttpRequest(pending, more, &head, body);
  }

  void Serve() {
    int connections = 0;
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      const int connection = ++connections;
      std::string pending, body;
      while (!stop_ && ReadRequest(c, pending, &body)) {
        size_t count;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          requests_.push_back({connection, body});
          count = requests_.size();
        }
        if (static_cast<int>(count) == dropAt_) break;
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
        if (send(c, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size()))
          break;
      }
      close(c);
    }
  }

  int dropAt_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Request> requests_;
};

TEST(PostOnce, ALostReplyIsNeverFollowedByTheSameRequestAgain) {
  struct Case {
    bool neverResend;
    long secondStatus;  // what the second POST, whose reply is lost, comes back with
    std::vector<std::string> bodiesSeen;
  };
  const Case cases[] = {
      // Left to itself the library sends the second request again on a new connection,
      // and the caller cannot tell.
      {false, 200, {"first", "second", "second", "third"}},
      // Guarded, the second request fails as one without a reply and is not repeated;
      // the next one goes on a new connection.
      {true, 0, {"first", "second", "third"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.neverResend ? "never resent" : "library's default");
    KeepAliveServer server(2);
    HttpSettings settings;
    settings.proxyMode = HttpProxyMode::Direct;
    settings.neverResendPost = c.neverResend;
    settings.timeoutMs = 5000;
    HttpConnection connection("127.0.0.1", false, server.Port(), settings);
    const char* type = "application/x-www-form-urlencoded";
    EXPECT_EQ(200, connection.Post("/a", "first", type).status);
    const HttpResult second = connection.Post("/a", "second", type);
    EXPECT_EQ(c.secondStatus, second.status);
    EXPECT_EQ(c.secondStatus == 200, second.Ok()) << second.errorText;
    const HttpResult third = connection.Post("/a", "third", type);
    EXPECT_EQ(200, third.status);
    EXPECT_EQ("ok", third.body);

    const auto requests = server.Requests();
    std::vector<std::string> bodies;
    for (const auto& r : requests) bodies.push_back(r.body);
    EXPECT_EQ(c.bodiesSeen, bodies);
    // The first two went on one kept connection: the guard costs no new connection.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].connection, requests[1].connection);
  }
}

}  // namespace

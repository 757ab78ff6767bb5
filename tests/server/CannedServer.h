// A loopback server that answers every connection with the same bytes and records the
// head of each request: a stand-in for a proxy, or for a host that cuts its reply short.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/LoopbackListener.h"

class CannedServer {
 public:
  explicit CannedServer(std::string reply) : reply_(std::move(reply)) {
    fd_ = ListenOnLoopback(&port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~CannedServer() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }

  int Port() const { return port_; }
  std::vector<std::string> Heads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return heads_;
  }
  std::vector<std::string> Bodies() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bodies_;
  }
  // Answers the requests after the first `count` with `reply` instead.
  void ThenAnswer(size_t count, std::string reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    laterAfter_ = count;
    later_ = std::move(reply);
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      std::string head;
      char buf[4096];
      // A client on a busy machine may be slow to send; only a silent one is given up on,
      // and one whose first bytes are no HTTP request (a TLS hello) is answered at once.
      while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd q{c, POLLIN, 0};
        if (poll(&q, 1, 30000) <= 0) break;
        ssize_t n = read(c, buf, sizeof buf);
        if (n <= 0) break;
        head.append(buf, static_cast<size_t>(n));
        if (!std::isupper(static_cast<unsigned char>(head[0]))) break;
      }
      // The body, as long as the head says.
      const size_t end = head.find("\r\n\r\n");
      std::string body = end == std::string::npos ? std::string() : head.substr(end + 4);
      size_t length = 0;
      const size_t at = head.find("Content-Length: ");
      if (at != std::string::npos && at < end) length = std::stoul(head.substr(at + 16));
      while (body.size() < length) {
        pollfd q{c, POLLIN, 0};
        if (poll(&q, 1, 30000) <= 0) break;
        ssize_t n = read(c, buf, sizeof buf);
        if (n <= 0) break;
        body.append(buf, static_cast<size_t>(n));
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        heads_.push_back(head.substr(0, end));
        bodies_.push_back(body);
      }
      std::string reply;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        reply = heads_.size() > laterAfter_ ? later_ : reply_;
      }
      size_t sent = 0;
      while (sent < reply.size()) {
        ssize_t n = send(c, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      shutdown(c, SHUT_RDWR);
      close(c);
    }
  }

  std::string reply_;
  size_t laterAfter_ = static_cast<size_t>(-1);
  std::string later_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> heads_;
  std::vector<std::string> bodies_;
};

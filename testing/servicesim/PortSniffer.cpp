#include "testing/servicesim/PortSniffer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace pv::sim {
namespace {

constexpr unsigned char kTlsHandshake = 0x16;

int ConnectLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Copies what one side sent to the other; false when that side has closed or failed.
bool Pass(int from, int to) {
  char buffer[16384];
  const ssize_t got = recv(from, buffer, sizeof buffer, 0);
  if (got <= 0) return false;
  for (ssize_t sent = 0; sent < got;) {
    const ssize_t n = send(to, buffer + sent, static_cast<size_t>(got - sent), MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

}  // namespace

PortSniffer::~PortSniffer() {
  Stop();
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return relays_ == 0; });
  if (listen_ >= 0) close(listen_);
}

int PortSniffer::Bind(int port) {
  listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_ < 0) return -1;
  const int one = 1;
  setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listen_, 64) != 0 ||
      getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listen_);
    listen_ = -1;
    return -1;
  }
  return ntohs(address.sin_port);
}

void PortSniffer::Run() {
  while (!stopping_) {
    const int client = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;  // the listening socket was shut by Stop
    }
    const int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      close(client);
      break;
    }
    ++relays_;
    open_.insert(client);
    std::thread([this, client] { Relay(client); }).detach();
  }
}

void PortSniffer::Relay(int client) {
  int server = -1;
  // The client speaks first in both protocols; one that says nothing for a while is let go.
  pollfd first{client, POLLIN, 0};
  unsigned char byte = 0;
  if (poll(&first, 1, 30000) == 1 && recv(client, &byte, 1, MSG_PEEK) == 1) {
    server = ConnectLoopback(byte == kTlsHandshake ? tlsPort_ : plainPort_);
    if (server >= 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      open_.insert(server);
    }
  }
  if (server >= 0) {
    bool clientOpen = true, serverOpen = true;
    while (clientOpen || serverOpen) {
      // A side that has closed is left out of the poll: its hang-up would wake it at once,
      // again and again, while the other side finishes.
      pollfd ends[2] = {{clientOpen ? client : -1, POLLIN, 0}, {serverOpen ? server : -1, POLLIN, 0}};
      if (poll(ends, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (clientOpen && (ends[0].revents & (POLLIN | POLLHUP | POLLERR)) && !Pass(client, server)) {
        clientOpen = false;
        shutdown(server, SHUT_WR);
      }
      if (serverOpen && (ends[1].revents & (POLLIN | POLLHUP | POLLERR)) && !Pass(server, client)) {
        serverOpen = false;
        shutdown(client, SHUT_WR);
      }
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  open_.erase(client);
  close(client);
  if (server >= 0) {
    open_.erase(server);
    close(server);
  }
  if (--relays_ == 0) idle_.notify_all();
}

void PortSniffer::Stop() {
  // Does not wait for the relays: a control request that stops the simulator comes through
  // one of them.
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_.exchange(true)) return;
  if (listen_ >= 0) shutdown(listen_, SHUT_RDWR);
  for (int fd : open_) shutdown(fd, SHUT_RDWR);
}

}  // namespace pv::sim

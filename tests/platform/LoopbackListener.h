// A listening TCP socket on the loopback address at a port of the system's choosing, for
// the tests' small stand-in servers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

// The socket, listening; its port in *port.
inline int ListenOnLoopback(int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *port = ntohs(addr.sin_port);
  listen(fd, 8);
  return fd;
}

// One request of a kept connection taken from `pending`, reading more through `more()`
// (false when the connection closed or went silent) until it is whole: its head up to and
// with the line end before its blank line, and its body as long as its Content-Length.
template <typename More>
bool TakeHttpRequest(std::string& pending, More more, std::string* head, std::string* body) {
  size_t end;
  while ((end = pending.find("\r\n\r\n")) == std::string::npos)
    if (!more()) return false;
  size_t length = 0;
  const size_t at = pending.find("Content-Length: ");
  if (at != std::string::npos && at < end) length = std::stoul(pending.substr(at + 16));
  while (pending.size() < end + 4 + length)
    if (!more()) return false;
  *head = pending.substr(0, end + 2);
  *body = pending.substr(end + 4, length);
  pending.erase(0, end + 4 + length);
  return true;
}

#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

namespace pv::sim {

// One loopback port that speaks both HTTPS and plain HTTP, as the service's real host
// answers both: the program sends its service requests over HTTPS to that host and probes
// the connection with a plain GET of the same host. The first byte of each connection tells
// a TLS handshake from a plain request, and the connection is relayed to the simulator's
// HTTPS or plain server.
class PortSniffer {
 public:
  PortSniffer(int tlsPort, int plainPort) : tlsPort_(tlsPort), plainPort_(plainPort) {}
  ~PortSniffer();
  PortSniffer(const PortSniffer&) = delete;
  PortSniffer& operator=(const PortSniffer&) = delete;

  // Binds 127.0.0.1 (`port` 0: a free one); returns the port, or -1.
  int Bind(int port);
  // Accepts and relays until Stop.
  void Run();
  // Stops accepting and ends the open relays (the destructor waits for them).
  void Stop();

 private:
  void Relay(int client);

  const int tlsPort_, plainPort_;
  int listen_ = -1;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable idle_;
  std::set<int> open_;  // the sockets of the running relays
  int relays_ = 0;
};

}  // namespace pv::sim

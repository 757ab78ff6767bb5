#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "testing/servicesim/ServiceSimulator.h"

namespace {
void Usage() {
  std::fprintf(
      stderr,
      "usage: pv_servicesim [--port N] [--cert FILE --key FILE | --http] [--http-port N "
      "[--http-on-port]] [--root DIR]\n"
      "                     [--user NAME --password TEXT] [--state FILE] [--calls FILE]\n"
      "                     [--keep-alive SECONDS]\n");
}
}  // namespace

int main(int argc, char** argv) {
  pv::sim::ServiceSimulator::Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        Usage();
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--port")
      options.port = std::atoi(next().c_str());
    else if (arg == "--cert")
      options.certFile = next();
    else if (arg == "--key")
      options.keyFile = next();
    else if (arg == "--root")
      options.rootDir = next();
    else if (arg == "--user")
      options.user = next();
    else if (arg == "--password")
      options.password = next();
    else if (arg == "--state")
      options.stateFile = next();
    else if (arg == "--calls")
      options.callsFile = next();
    else if (arg == "--http")
      options.plainHttp = true;
    else if (arg == "--http-port")
      options.plainPort = std::atoi(next().c_str());
    else if (arg == "--http-on-port")
      options.plainOnServicePort = true;
    else if (arg == "--keep-alive")
      options.keepAliveSeconds = std::atoi(next().c_str());
    else {
      Usage();
      return 2;
    }
  }
  if (!options.plainHttp && (options.certFile.empty() || options.keyFile.empty())) {
    std::fprintf(stderr, "pv_servicesim: --cert and --key are needed for HTTPS (or --http)\n");
    return 2;
  }

  // Signals are taken by one thread with sigwait, so the server threads never see them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  pv::sim::ServiceSimulator sim(options);
  int port = sim.Bind();
  if (port <= 0) {
    std::fprintf(stderr, "pv_servicesim: cannot listen on 127.0.0.1 (certificate, key or port)\n");
    return 1;
  }
  // The "LISTENING" line comes last: a starter may stop reading after it.
  if (sim.PlainPort() > 0) std::printf("HTTP %d\n", sim.PlainPort());
  std::printf("LISTENING %d\n", port);
  std::fflush(stdout);

  std::thread waiter([&sim, signals]() {
    int sig = 0;
    sigwait(&signals, &sig);
    sim.Stop();
  });
  waiter.detach();
  sim.Run();
  return 0;
}

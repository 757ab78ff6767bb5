// Stands in for helper and update programs in tests. Each run appends one line to the
// file named by PV_FAKE_RECORD: the working folder, then argv[0] and every argument,
// separated by tabs. It then sleeps PV_FAKE_SLEEP_MS milliseconds and exits with
// PV_FAKE_EXIT (0 when not set).
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (const char* record = std::getenv("PV_FAKE_RECORD")) {
    char cwd[4096];
    std::string line = getcwd(cwd, sizeof cwd) ? cwd : "?";
    for (int i = 0; i < argc; ++i) {
      line += '\t';
      line += argv[i];
    }
    line += '\n';
    int fd = open(record, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // One write, so that lines of programs running at once do not mix.
      ssize_t written = write(fd, line.data(), line.size());
      close(fd);
      if (written != static_cast<ssize_t>(line.size())) return 120;
    }
  }
  if (const char* sleepMs = std::getenv("PV_FAKE_SLEEP_MS")) {
    long ms = std::atol(sleepMs);
    if (ms > 0) {
      timespec ts{ms / 1000, (ms % 1000) * 1000000L};
      while (nanosleep(&ts, &ts) != 0) {
      }
    }
  }
  const char* exitCode = std::getenv("PV_FAKE_EXIT");
  return exitCode ? std::atoi(exitCode) : 0;
}

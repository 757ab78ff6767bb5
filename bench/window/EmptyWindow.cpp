// An empty top-level window of the toolkit the program is built on, started three times
// as the program is started (a new process each time, on the display in $DISPLAY; run it
// under xvfb-run without one): the seconds to the shown window, the shared libraries
// mapped then and the peak resident memory of the run. It is the anchor of the program's
// start and peak memory: what the toolkit alone takes.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/frame.h>
#include <wx/wx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The shared libraries this process has mapped.
size_t MappedLibraries() {
  std::ifstream maps("/proc/self/maps");
  std::set<std::string> files;
  std::string line;
  while (std::getline(maps, line)) {
    const size_t path = line.find('/');
    if (path != std::string::npos && line.find(".so", path) != std::string::npos)
      files.insert(line.substr(path));
  }
  return files.size();
}

}  // namespace

class EmptyApp : public wxApp {
 public:
  bool OnInit() override {
    auto* frame =
        new wxFrame(nullptr, wxID_ANY, "Empty window", wxDefaultPosition, wxSize(800, 600));
    frame->Show();
    // Once the window has been shown and the queued events are through: what the
    // program's start counts as its main window being up.
    CallAfter([frame] {
      const double seconds = std::chrono::duration<double>(Clock::now() - Start()).count();
      std::printf("window %.3f libraries %zu\n", seconds, MappedLibraries());
      std::fflush(stdout);
      frame->Destroy();
    });
    return true;
  }
  static Clock::time_point& Start() {
    static Clock::time_point start = Clock::now();
    return start;
  }
};

wxIMPLEMENT_APP_NO_MAIN(EmptyApp);

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--window") == 0) {
    EmptyApp::Start();
    // As the program starts: without the OpenGL set-up that draws nothing here.
    setenv("GDK_GL", "disable", 0);
    return wxEntry(argc, argv);
  }
  std::printf("An empty window of the toolkit, a new process a run (%s)\n", argv[0]);
  std::printf("%-6s %10s %10s %10s\n", "run", "window s", "libraries", "peak MB");
  for (int run = 1; run <= 3; ++run) {
    int out[2];
    if (pipe(out) != 0) return 1;
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execl(argv[0], argv[0], "--window", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    double seconds = -1;
    size_t libraries = 0;
    if (std::sscanf(text.c_str(), "window %lf libraries %zu", &seconds, &libraries) != 2 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "the empty window did not start (no display?)\n");
      return 1;
    }
    // Megabytes of 1,000,000 bytes; ru_maxrss counts kibibytes.
    std::printf("%-6d %10.3f %10zu %10.1f\n", run, seconds, libraries,
                usage.ru_maxrss * 1024 / 1e6);
  }
  return 0;
}

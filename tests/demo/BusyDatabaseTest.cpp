// Another program holds the shared database (sqlite3 with BEGIN EXCLUSIVE, which stops
// reads as well as writes) while the real program runs on the display: its window keeps
// answering, a command that must wait does so behind a please-wait window that keeps
// painting and whose Cancel ends it, and a start that meets the held file waits the same
// way instead of closing. The bounds are well under the data source's own busy wait
// (5 s for every statement), which is what a window blocked on the file would show.
#include <atomic>
#include <functional>
#include <thread>

#include "tests/demo/SchoolDayRun.h"

// After the test framework: Xlib's macros would rename its words.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace schoolday;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// sqlite3 holding the file in a transaction until Release: an exclusive one (which stops
// reads as well as writes) or one held for writing, as another workstation hung inside its
// batch's transaction holds it (reads go on).
class DbHolder {
 public:
  explicit DbHolder(const std::string& file) : file_(file) {}
  ~DbHolder() { Release(); }

  // True once sqlite3 has said it holds the file.
  bool Hold(const std::string& how = "EXCLUSIVE") {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execlp("sqlite3", "sqlite3", file_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    // A write hold takes the lock with a change, as a workstation's batch does.
    const std::string begin = "BEGIN " + how + ";\n" +
                              (how == "IMMEDIATE" ? "UPDATE DbBusy SET Busy = Busy;\n" : "") +
                              "SELECT 'held';\n";
    if (write(to_, begin.data(), begin.size()) != static_cast<ssize_t>(begin.size())) return false;
    std::string said;
    char c = 0;
    while (said.find("held") == std::string::npos && read(out[0], &c, 1) == 1) said += c;
    close(out[0]);
    return said.find("held") != std::string::npos;
  }
  void Release() {
    if (pid_ <= 0) return;
    // Nothing of the hold is kept: the file is as it was before it.
    const std::string end = "ROLLBACK;\n.quit\n";
    if (write(to_, end.data(), end.size()) < 0) kill(pid_, SIGTERM);
    close(to_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  std::string file_;
  pid_t pid_ = -1;
  int to_ = -1;
};

// The display as the person at the screen sees it: the program's top-level windows,
// what they show, and the mouse and keys through xdotool.
class Screen {
 public:
  Screen() : display_(XOpenDisplay(nullptr)) {
    // A window may go between the listing and the look at it: that is no failure.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~Screen() {
    if (display_) XCloseDisplay(display_);
  }
  bool Open() const { return display_ != nullptr; }

  // The topmost shown top-level window whose title starts with `title` (0 when none): the
  // one the person sees, when another of that title still lies under it.
  Window Find(const std::string& title) {
    const std::vector<Window> windows = TopLevels();  // bottom to top
    for (auto w = windows.rbegin(); w != windows.rend(); ++w)
      if (!OverrideRedirect(*w) && Title(*w).rfind(title, 0) == 0) return *w;
    return 0;
  }
  // Shown windows that no window manager places: the menus that are open.
  int OpenMenus() {
    int n = 0;
    for (Window w : TopLevels()) n += OverrideRedirect(w) ? 1 : 0;
    return n;
  }
  // A digest of the window's pixels as they are on the screen.
  std::size_t Picture(Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, w, &a)) return 0;
    XImage* image = XGetImage(display_, w, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) return 0;
    std::size_t h = 1469598103934665603ull;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) h = (h ^ XGetPixel(image, x, y)) * 1099511628211ull;
    XDestroyImage(image);
    return h;
  }
  // The window's place on the screen: left, top, width, height.
  bool Place(Window w, int* x, int* y, int* width, int* height) {
    XWindowAttributes a;
    Window child;
    if (!XGetWindowAttributes(display_, w, &a) ||
        !XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, x, y, &child))
      return false;
    *width = a.width;
    *height = a.height;
    return true;
  }
  static void Do(const std::string& xdotool) {
    const std::string command = "xdotool " + xdotool + " > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  }

 private:
  std::vector<Window> TopLevels() {
    std::vector<Window> out;
    XSync(display_, False);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
      return out;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable &&
          a.width > 1 && a.height > 1)
        out.push_back(children[i]);
    }
    if (children) XFree(children);
    return out;
  }
  bool OverrideRedirect(Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(display_, w, &a) && a.override_redirect;
  }
  std::string Title(Window w) {
    char* name = nullptr;
    std::string out;
    if (XFetchName(display_, w, &name) && name) out = name;
    if (name) XFree(name);
    return out;
  }

  Display* display_;
};

// Waits until `done` or `seconds` have passed; false on the time-out.
bool WaitFor(const std::function<bool()>& done, double seconds) {
  const auto start = Clock::now();
  while (!done()) {
    if (SecondsSince(start) > seconds) return false;
    Pause(50);
  }
  return true;
}

// What the please-wait window showed while it was watched: the longest time its picture
// stood still. A window that is repainted changes every moment (its animation, the
// seconds it counts).
double LongestStill(Screen& screen, Window wait, double seconds) {
  const auto start = Clock::now();
  auto changed = start;
  double longest = 0;
  std::size_t last = screen.Picture(wait);
  while (SecondsSince(start) < seconds) {
    Pause(100);
    const std::size_t now = screen.Picture(wait);
    if (now != last) {
      longest = std::max(longest, SecondsSince(changed));
      changed = Clock::now();
      last = now;
    }
  }
  return std::max(longest, SecondsSince(changed));
}

// Presses the please-wait window's Cancel as a person does, with the mouse: clicks down
// the middle of the window, where the button stands, until the window goes.
bool ClickCancel(Screen& screen, Window wait) {
  int x = 0, y = 0, width = 0, height = 0;
  if (!screen.Place(wait, &x, &y, &width, &height)) return false;
  for (int dy = 4; dy < height; dy += 6) {
    Screen::Do("mousemove " + std::to_string(x + width / 2) + " " + std::to_string(y + dy) +
               " click 1");
    if (WaitFor([&] { return screen.Find("Please Wait") == 0; }, 0.2)) return true;
  }
  return false;
}

class BusyDatabase : public SchoolDayRun {
 protected:
  void SetUp() override {
    SetUpWorkstation("");
    if (HasFatalFailure()) return;
    WriteCentral("InterfaceType=2\r\n");
    MakeDemoSchool(40, 8);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(screen.Open()) << "no display";
    // The day's first start (the rollover, the pupils) before the file is held.
    RunResult r = Run("", 0);
    ExpectClean(r, NewLog(), "the day's first start");
  }

  // Runs the program while `scenario` works its windows; the program is ended after it.
  RunResult RunWith(const std::string& answers, const std::function<void()>& scenario) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      scenario();
      done = true;
    });
    RunResult r = Run(answers, 0, "", [&] { return done.load() && !exitAfterStart; });
    worker.join();
    return r;
  }

  Screen screen;
  DbHolder holder{odbc.File("PV_DATA_P.db")};
};

// The window open, the file held: the File menu opens at once, Get Absent Students waits
// behind a please-wait window that keeps painting, and its Cancel ends the command with
// nothing changed.
TEST_F(BusyDatabase, WindowAnswersAndCancelEndsTheWaitingCommand) {
  exitAfterStart = false;
  double menuSeconds = -1, still = -1, cancelSeconds = -1;
  bool held = false, waitShown = false, cancelled = false;
  RunResult r = RunWith("IDOK\n", [&] {
    Window main = 0;
    if (!WaitFor([&] { return (main = screen.Find("Parvisto")) != 0; }, 120)) return;
    held = holder.Hold();
    if (!held) return;
    // The pointer over the window: the idle passes that follow read the toolbar's state.
    for (int i = 0; i < 5; ++i) {
      Screen::Do("mousemove " + std::to_string(100 + 40 * i) + " " + std::to_string(200 + 20 * i));
      Pause(200);
    }
    Screen::Do("windowfocus --sync " + std::to_string(main));
    const auto asked = Clock::now();
    Screen::Do("key alt+f");
    if (WaitFor([&] { return screen.OpenMenus() > 0; }, 60)) menuSeconds = SecondsSince(asked);
    // Get Absent Students from the open menu.
    Screen::Do("key a");
    Window wait = 0;
    waitShown = WaitFor([&] { return (wait = screen.Find("Please Wait")) != 0; }, 60);
    if (!waitShown) return;
    still = LongestStill(screen, wait, 6);
    const auto pressed = Clock::now();
    cancelled = ClickCancel(screen, wait);
    if (cancelled) cancelSeconds = SecondsSince(pressed);
    holder.Release();
    // The command's message, answered by the script, and the window idle again.
    WaitFor([&] { return Log().find("cancelled while waiting for the database") != std::string::npos; },
            30);
  });
  const std::string log = NewLog();
  ASSERT_TRUE(held) << "sqlite3 did not take the file";
  std::printf("menu opened after %.2f s; wait window still at most %.2f s; Cancel took %.2f s\n",
              menuSeconds, still, cancelSeconds);
  EXPECT_GE(menuSeconds, 0) << "the File menu did not open\n" << log;
  EXPECT_LT(menuSeconds, 4.0) << "the File menu waited for the database";
  ASSERT_TRUE(waitShown) << "no please-wait window for Get Absent Students\n" << log;
  EXPECT_LT(still, 3.0) << "the please-wait window stood unpainted";
  EXPECT_TRUE(cancelled) << "Cancel did not end the wait\n" << log;
  EXPECT_NE(std::string::npos,
            log.find("Get Absent Students: cancelled while waiting for the database"))
      << log;
  EXPECT_NE(std::string::npos, r.errors.find("Get Absent Students was cancelled")) << r.errors;
  EXPECT_EQ("0\n", Db("SELECT COUNT(*) FROM CurrentDay"));
}

// The holds a start meets: another program's exclusive one, and another workstation hung
// inside its batch's transaction (the file held for writing, its upload lock's row naming
// it), which the start's own changes would each wait for unseen and give up.
struct StartHold {
  const char* name;
  const char* how;
  const char* words;  // who the start's log and window name
};
const StartHold kStartHolds[] = {
    {"exclusive", "EXCLUSIVE", "another workstation or program is using it"},
    {"a workstation hung in its batch", "IMMEDIATE", "Workstation 2 is using it"},
};

// A start that meets the held file waits behind its please-wait window, saying so and who
// holds it, for longer than the data source would wait (which ended it as a wrong data
// source, or gave up its changes one by one), then goes on once the file is free and makes
// every change of its own.
TEST_F(BusyDatabase, StartWaitsForTheHeldFile) {
  for (const StartHold& hold : kStartHolds) {
    SCOPED_TRACE(hold.name);
    NewLog();
    if (std::string(hold.how) == "IMMEDIATE")
      odbc.Exec("PV_DATA_P.db",
                "UPDATE DbBusy SET Busy = 2, BusySince = strftime('%s','now'), "
                "BusyBeat = strftime('%s','now')");
    DbHolder other(odbc.File("PV_DATA_P.db"));
    ASSERT_TRUE(other.Hold(hold.how)) << "sqlite3 did not take the file";
    const auto heldAt = Clock::now();
    const std::string waiting =
        std::string("Start-up: the database is in use elsewhere - waiting (") + hold.words + ")";
    bool waitShown = false;
    double freedAt = -1, completeAt = -1;
    // Only this run's lines: the case before wrote the same words.
    const size_t logStart = Log().size();
    RunResult r = RunWith("", [&] {
      waitShown = WaitFor(
          [&] {
            return screen.Find("Please Wait") != 0 &&
                   Log().find(waiting, logStart) != std::string::npos;
          },
          60);
      // A picture of the wait for whoever reads the run (PV_TEST_SHOT_DIR names its folder).
      if (const char* shots = std::getenv("PV_TEST_SHOT_DIR"); shots && waitShown) {
        Pause(1500);
        const std::string shot =
            std::string("scrot -o ") + shots + "/start-wait-" + hold.how + ".png";
        if (std::system(shot.c_str()) != 0) std::fprintf(stderr, "no screenshot\n");
      }
      // Held past the data source's two waits that used to end the start (longer when
      // PV_TEST_START_HOLD_SECONDS asks, to time a start against a long hold).
      const char* asked = std::getenv("PV_TEST_START_HOLD_SECONDS");
      const double holdFor = asked ? std::atof(asked) : 12;
      auto complete = [&] {
        if (completeAt < 0 && Log().find("Start-up complete", logStart) != std::string::npos)
          completeAt = SecondsSince(heldAt);
        return completeAt >= 0;
      };
      while (SecondsSince(heldAt) < holdFor) {
        complete();
        Pause(100);
      }
      other.Release();
      freedAt = SecondsSince(heldAt);
      WaitFor(complete, 120);
    });
    other.Release();
    const std::string log = NewLog();
    std::printf("%s: the start was complete %.1f s after the hold began (released at %.1f s)\n",
                hold.name, completeAt, freedAt);
    EXPECT_TRUE(waitShown) << log;
    EXPECT_EQ(std::string::npos, log.find("check dsn")) << log;
    ExpectClean(r, log, "the start that waited");
    EXPECT_NE(std::string::npos, log.find("Start-up: the database is free again - going on"))
        << log;
    // Its own changes were made once the file was free, none given up.
    EXPECT_EQ(std::string::npos, log.find("not saved")) << log;
    EXPECT_EQ(std::string::npos, log.find("were not marked selected")) << log;
    EXPECT_EQ(std::string::npos, log.find("database is locked")) << log;
    EXPECT_NE(std::string::npos, log.find("Validated ")) << log;
    odbc.Exec("PV_DATA_P.db", "UPDATE DbBusy SET Busy = 0, BusySince = NULL, BusyBeat = NULL");
  }
}

// The same start, its wait watched: the please-wait window keeps painting while the file
// is held, and its Cancel ends the start with a message; the program closes without having
// changed the file, which stays as it was.
TEST_F(BusyDatabase, StartWaitPaintsAndCancelEndsTheStart) {
  for (const StartHold& hold : kStartHolds) {
    SCOPED_TRACE(hold.name);
    NewLog();
    if (std::string(hold.how) == "IMMEDIATE")
      odbc.Exec("PV_DATA_P.db",
                "UPDATE DbBusy SET Busy = 2, BusySince = strftime('%s','now'), "
                "BusyBeat = strftime('%s','now')");
    const std::string file = odbc.File("PV_DATA_P.db");
    const std::string before = ReadAll(file);
    DbHolder other(file);
    ASSERT_TRUE(other.Hold(hold.how)) << "sqlite3 did not take the file";
    double still = -1, cancelSeconds = -1;
    bool waitShown = false, cancelled = false;
    // Only this run's lines: the case before wrote the same words.
    const size_t logStart = Log().size();
    RunResult r = RunWith("IDOK\n", [&] {
      Window wait = 0;
      waitShown = WaitFor(
          [&] {
            return (wait = screen.Find("Please Wait")) != 0 &&
                   Log().find("Start-up: the database is in use elsewhere - waiting",
                              logStart) != std::string::npos;
          },
          60);
      if (!waitShown) return;
      still = LongestStill(screen, wait, 6);
      const auto pressed = Clock::now();
      cancelled = ClickCancel(screen, wait);
      if (cancelled) cancelSeconds = SecondsSince(pressed);
      // Held until the program has closed: nothing it does after the Cancel may need the
      // file.
      WaitFor(
          [&] { return Log().find("cancelled while waiting", logStart) != std::string::npos; },
          30);
    });
    const std::string log = NewLog();
    other.Release();
    std::printf("%s: start's wait window still at most %.2f s; Cancel took %.2f s\n", hold.name,
                still, cancelSeconds);
    ASSERT_TRUE(waitShown) << "no please-wait window at the start\n" << log;
    EXPECT_LT(still, 3.0) << "the start's please-wait window stood unpainted";
    EXPECT_TRUE(cancelled) << "Cancel did not end the wait\n" << log;
    EXPECT_TRUE(r.exited) << "the program did not close after the Cancel\n" << r.errors << log;
    EXPECT_NE(std::string::npos, log.find("Start-up: cancelled while waiting for the database"))
        << log;
    EXPECT_NE(std::string::npos, r.errors.find("Parvisto was not started")) << r.errors;
    EXPECT_EQ(std::string::npos, r.errors.find("no answer left")) << r.errors;
    EXPECT_EQ(std::string::npos, log.find("check dsn")) << log;
    EXPECT_EQ(std::string::npos, log.find("Start-up complete")) << log;
    EXPECT_TRUE(before == ReadAll(file)) << "the database file changed";
    odbc.Exec("PV_DATA_P.db", "UPDATE DbBusy SET Busy = 0, BusySince = NULL, BusyBeat = NULL");
  }
}

}  // namespace

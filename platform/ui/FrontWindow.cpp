#include "platform/ui/FrontWindow.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include <wx/app.h>
#include <wx/timer.h>

// After wxWidgets: Xlib's macros would rename its words.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace pv {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

DisplayPtr OpenDisplay() {
  // No X display (a Wayland session without one, a program run without a display): nothing
  // to bring forward.
  return DisplayPtr(XOpenDisplay(nullptr));
}

std::vector<unsigned long> WindowList(Display* display, Window window, const char* name,
                                      Atom type) {
  std::vector<unsigned long> values;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type,
                         &actual, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

std::vector<unsigned long> Others(Display* display) {
  std::vector<unsigned long> others;
  const unsigned long self = static_cast<unsigned long>(::getpid());
  for (unsigned long window :
       WindowList(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW)) {
    const std::vector<unsigned long> pid =
        WindowList(display, static_cast<Window>(window), "_NET_WM_PID", XA_CARDINAL);
    if (pid.empty() || pid[0] != self) others.push_back(window);
  }
  return others;
}

// The window manager's activation on behalf of a task bar, which it grants whatever the
// user did last.
void Activate(Display* display, unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(window);
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a task bar or pager
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

// Looks for the new window now and then until it shows or the wait is over; it goes with
// the last look.
class NewWindowWatch : public wxTimer {
 public:
  NewWindowWatch(std::vector<unsigned long> before, int waitMs)
      : m_before(std::move(before)),
        m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs)) {}

  // True when the window was brought forward (or no display lists windows).
  bool Look() {
    DisplayPtr display = OpenDisplay();
    if (!display) return true;
    const std::vector<unsigned long> now = Others(display.get());
    for (auto it = now.rbegin(); it != now.rend(); ++it)
      if (std::find(m_before.begin(), m_before.end(), *it) == m_before.end()) {
        Activate(display.get(), *it);
        return true;
      }
    return false;
  }

  void Notify() override {
    if (Look() || std::chrono::steady_clock::now() >= m_end) {
      Stop();
      // Not from inside its own call.
      wxTheApp->CallAfter([this] { delete this; });
    }
  }

 private:
  std::vector<unsigned long> m_before;
  std::chrono::steady_clock::time_point m_end;
};

}  // namespace

std::vector<unsigned long> OtherProgramsWindows() {
  DisplayPtr display = OpenDisplay();
  return display ? Others(display.get()) : std::vector<unsigned long>();
}

void BringNewWindowToFront(const std::vector<unsigned long>& before, int waitMs) {
  auto* watch = new NewWindowWatch(before, waitMs);
  if (watch->Look() || waitMs <= 0) {
    delete watch;
    return;
  }
  watch->Start(200);
}

}  // namespace pv

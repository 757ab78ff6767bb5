// Starts wxWidgets once for a GUI test program and runs its event loop on request.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/timer.h>

class WxTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    ASSERT_TRUE(wxEntryStart(argc, argv));
    wxInitAllImageHandlers();
    // A failed wx check fails the test instead of waiting on a dialog.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                          const wxString& cond, const wxString& msg) {
      ADD_FAILURE() << file << ":" << line << " " << func << ": " << cond << " " << msg;
    });
  }
  void TearDown() override { wxEntryCleanup(); }
};

inline ::testing::Environment* const g_wxTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

// Lets the event loop run for `ms` milliseconds.
inline void RunEventLoopFor(int ms) {
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    while (loop.Pending()) loop.Dispatch();
    wxTheApp->ProcessPendingEvents();
    loop.DispatchTimeout(10);
  }
}

// Lets the event loop run until `done` holds; the limit is reached only by a test that fails
// (a busy machine may take long to show, paint or fire a timer). Gives `done`'s last answer.
inline bool RunEventLoopUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    RunEventLoopFor(20);
  }
  return true;
}

// Saves what the window shows on screen as a PNG in the build folder; false when it could
// not be written.
inline bool SaveScreenshot(wxWindow* window, const std::string& fileName) {
  const wxRect rect = window->GetScreenRect();
  wxBitmap shot(rect.width, rect.height);
  {
    wxScreenDC screen;
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  }
  const char* dir = std::getenv("PV_BINARY_DIR");
  return shot.SaveFile(std::string(dir ? dir : ".") + "/" + fileName, wxBITMAP_TYPE_PNG);
}

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/webview.h>

#include "controls/ui/SimpleBrowser.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/controls/WxTestEnv.h"

namespace {

// Pages are local files, but for the simulator's page of the https case.
// A dialog-like parent that records the browser's notifications and may veto navigations.
class Host : public wxFrame {
 public:
  Host() : wxFrame(nullptr, wxID_ANY, "News", wxDefaultPosition, wxSize(700, 500)) {
    Bind(EVT_SIMPLE_BROWSER_NOTIFY, [this](SimpleBrowserEvent& event) {
      records.push_back(event.record);
      if (event.record.code == SimpleBrowser::kBeforeNavigate && !vetoed.empty() &&
          event.record.url.find(vetoed) != std::string::npos)
        event.Veto();
    });
  }
  std::vector<SimpleBrowserNotification> records;
  std::string vetoed;
};

std::string Page(const std::string& name, const std::string& title) {
  const std::string path = "/tmp/pv_browser_" + std::to_string(getpid()) + "_" + name;
  FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f, "<html><head><title>%s</title></head><body>%s</body></html>", title.c_str(),
               title.c_str());
  std::fclose(f);
  return "file://" + path;
}

// The limit only ends a test whose page never comes; a busy machine may take long to load.
void WaitFor(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!done() && std::chrono::steady_clock::now() < end) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
}

TEST(SimpleBrowser, NotificationsInOrderVetoAndResize) {
  auto* host = new Host;
  host->Show();
  std::vector<std::string> log;
  auto* browser = new SimpleBrowser([&](const std::string& l) { log.push_back(l); });
  ASSERT_TRUE(browser->Create(0, wxRect(10, 10, 400, 300), host, 1234));
  EXPECT_TRUE(log.empty());
  host->records.clear();

  const std::string first = Page("pv_first.html", "Quick Start");
  browser->Navigate(first);
  WaitFor([&] {
    for (auto& r : host->records)
      if (r.code == SimpleBrowser::kTitleChange) return true;
    return false;
  });
  std::vector<int> codes;
  for (auto& r : host->records) codes.push_back(r.code);
  ASSERT_GE(codes.size(), 6u);
  // Before navigating, the loading begins, navigated, loaded, the loading complete.
  EXPECT_EQ((std::vector<int>{0, 2, 5, 1, 4}), std::vector<int>(codes.begin(), codes.begin() + 5));
  EXPECT_EQ(first, host->records[0].url);
  EXPECT_EQ(browser, host->records[0].hwndFrom);
  EXPECT_EQ(1234, host->records[0].idFrom);
  EXPECT_TRUE(host->records[0].postData.empty());
  bool titled = false;
  for (auto& r : host->records) titled |= r.code == 7 && r.text == "Quick Start";
  EXPECT_TRUE(titled);

  host->vetoed = "pv_second";
  host->records.clear();
  browser->Navigate(Page("pv_second.html", "Second"));
  WaitFor([&] { return !host->records.empty(); });
  for (int i = 0; i < 50; ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  ASSERT_FALSE(host->records.empty());
  EXPECT_EQ(0, host->records[0].code);
  // A vetoed page does not begin loading.
  for (auto& r : host->records) EXPECT_NE(SimpleBrowser::kDownloadBegin, r.code);
  EXPECT_EQ(first, browser->CurrentURL());

  browser->SetSize(500, 350);
  wxTheApp->Yield(true);
  EXPECT_EQ(browser->GetClientSize(), browser->GetDocument()->GetSize());
  host->Destroy();
}

// The news page comes over https from the service's web host: with the one extra
// certificate authority that the demo and the tests trust (PV_CA_FILE), the simulator's
// page loads in the web view as it loads in the program's transports.
TEST(SimpleBrowser, AnHttpsPageSignedByTheTrustedAuthorityLoads) {
  pv::testing::SimProcess::ExportCaFile();
  pv::testing::SimProcess::Options options;
  options.alsoPlainPort = true;
  options.plainOnServicePort = true;
  pv::testing::SimProcess sim(options);
  ASSERT_TRUE(sim.Start());
  auto* host = new Host;
  host->Show();
  auto* browser = new SimpleBrowser();
  ASSERT_TRUE(browser->Create(0, wxRect(10, 10, 400, 300), host, 1234));
  host->records.clear();
  browser->Navigate("https://" + sim.HostPort() + "/redesign2/help/quick-start.cfm?v=false");
  auto titled = [&] {
    for (auto& r : host->records)
      if (r.code == SimpleBrowser::kTitleChange && r.text == "Parvisto help") return true;
    return false;
  };
  WaitFor(titled);
  EXPECT_TRUE(titled());
  host->Destroy();
}

TEST(SimpleBrowser, WithoutABackendCreateFailsAndNavigateDoesNothing) {
  auto* host = new Host;
  SimpleBrowser::SetBackend("no-such-backend");
  std::vector<std::string> log;
  auto* browser = new SimpleBrowser([&](const std::string& l) { log.push_back(l); });
  EXPECT_FALSE(browser->Create(0, wxRect(0, 0, 100, 100), host, 1));
  SimpleBrowser::SetBackend(wxWebViewBackendDefault);
  ASSERT_EQ(1u, log.size());
  EXPECT_NE(std::string::npos, log[0].find("no web browser"));
  SimpleBrowser idle;
  idle.Navigate("http://example.invalid/");
  idle.Write();
  EXPECT_EQ(nullptr, idle.GetDocument());
  host->Destroy();
}

}  // namespace

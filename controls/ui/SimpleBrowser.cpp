#include "controls/ui/SimpleBrowser.h"

#include <chrono>

#include <wx/app.h>
#include <wx/evtloop.h>

#include "controls/ui/WebMediaModule.h"

wxDEFINE_EVENT(EVT_SIMPLE_BROWSER_NOTIFY, SimpleBrowserEvent);

namespace {

constexpr auto kPageWait = std::chrono::seconds(10);

std::string& Backend() {
  static std::string backend = webmedia::kDefaultBackend;
  return backend;
}

}  // namespace

void SimpleBrowser::SetBackend(const std::string& backend) { Backend() = backend; }

SimpleBrowser::~SimpleBrowser() = default;

bool SimpleBrowser::Create(long style, const wxRect& rect, wxWindow* parent, wxWindowID id) {
  if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(),
                        style | wxFULL_REPAINT_ON_RESIZE)) {
    Log("SimpleBrowser: the browser window could not be created");
    return false;
  }
  std::string why;
  const webmedia::Api* web = webmedia::Load(&why);
  if (web == nullptr || !web->isBackendAvailable(Backend())) {
    Log("SimpleBrowser: no web browser is available (" +
        (web == nullptr      ? why
         : Backend().empty() ? std::string("the default")
                             : Backend()) +
        ")");
    Destroy();
    return false;
  }
  webmedia::WebViewEvents events;
  events.navigating = [this](const std::string& url, const std::string& target) {
    return OnNavigating(url, target);
  };
  events.navigated = [this](const std::string& url, const std::string& target) {
    OnNavigated(url, target);
  };
  events.loaded = [this](const std::string& url, const std::string& target) {
    OnLoaded(url, target);
  };
  events.error = [this](const std::string& target) { OnError(target); };
  events.titleChanged = [this](const std::string& title) { OnTitleChange(title); };
  m_pBrowser =
      web->createWebView(Backend(), this, GetClientSize().x, GetClientSize().y, std::move(events));
  if (!m_pBrowser) {
    Log("SimpleBrowser: the web browser could not be created");
    Destroy();
    return false;
  }
  Bind(wxEVT_SIZE, &SimpleBrowser::OnSizeEvent, this);
  m_bLoaded = false;
  if (!WaitForPage("Create")) {
    m_pBrowser = nullptr;
    Destroy();
    return false;
  }
  return true;
}

bool SimpleBrowser::CreateFromControl(wxWindow* parent, wxWindowID id) {
  wxWindow* placeholder = parent ? parent->FindWindow(id) : nullptr;
  if (!placeholder || placeholder == parent) return false;
  const wxRect rect = placeholder->GetRect();
  placeholder->Destroy();
  return Create(0, rect, parent, id);
}

void SimpleBrowser::Navigate(const std::string& url) {
  if (m_pBrowser) webmedia::Load()->loadUrl(m_pBrowser, url);
}

std::string SimpleBrowser::CurrentURL() const {
  return m_pBrowser ? webmedia::Load()->currentUrl(m_pBrowser) : std::string();
}

void SimpleBrowser::Write() {
  if (!m_pBrowser) return;
  m_bLoaded = false;
  webmedia::Load()->setPage(m_pBrowser, "", "about:blank");
  WaitForPage("Write");
}

// The empty page comes through the event loop; the wait is bounded so that a web view
// that never finishes does not hold the program.
bool SimpleBrowser::WaitForPage(const char* operation) {
  const auto end = std::chrono::steady_clock::now() + kPageWait;
  while (!m_bLoaded && std::chrono::steady_clock::now() < end) {
    if (wxTheApp) wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
  if (!m_bLoaded)
    Log(std::string("SimpleBrowser::") + operation +
        ": the empty page did not load within 10 seconds");
  return m_bLoaded;
}

void SimpleBrowser::OnSizeEvent(wxSizeEvent& event) {
  event.Skip();
  if (m_pBrowser) m_pBrowser->SetSize(0, 0, GetClientSize().x, GetClientSize().y);
}

bool SimpleBrowser::Notify(SimpleBrowserNotification record) {
  wxWindow* parent = GetParent();
  if (!parent) return false;
  record.hwndFrom = this;
  record.idFrom = GetId();
  SimpleBrowserEvent event(EVT_SIMPLE_BROWSER_NOTIFY, GetId());
  event.SetEventObject(this);
  event.record = std::move(record);
  parent->GetEventHandler()->ProcessEvent(event);
  return !event.IsAllowed();
}

bool SimpleBrowser::OnBeforeNavigate2(const std::string& url, const std::string& frame) {
  SimpleBrowserNotification record;
  record.code = kBeforeNavigate;
  record.url = url;
  record.frame = frame;
  return Notify(record);
}

void SimpleBrowser::OnDocumentComplete(const std::string& url) {
  SimpleBrowserNotification record;
  record.code = kDocumentComplete;
  record.url = url;
  Notify(record);
}

void SimpleBrowser::OnDownloadBegin() {
  SimpleBrowserNotification record;
  record.code = kDownloadBegin;
  Notify(record);
}

void SimpleBrowser::OnProgressChange(int progress, int progressMax) {
  SimpleBrowserNotification record;
  record.code = kProgressChange;
  record.progress = progress;
  record.progressMax = progressMax;
  Notify(record);
}

void SimpleBrowser::OnDownloadComplete() {
  SimpleBrowserNotification record;
  record.code = kDownloadComplete;
  Notify(record);
}

void SimpleBrowser::OnNavigateComplete2(const std::string& url) {
  SimpleBrowserNotification record;
  record.code = kNavigateComplete;
  record.url = url;
  Notify(record);
}

void SimpleBrowser::OnStatusTextChange(const std::string& text) {
  SimpleBrowserNotification record;
  record.code = kStatusTextChange;
  record.text = text;
  Notify(record);
}

void SimpleBrowser::OnTitleChange(const std::string& text) {
  SimpleBrowserNotification record;
  record.code = kTitleChange;
  record.text = text;
  Notify(record);
}

// Frames inside the page name their target; only the top-level page is passed on.
bool SimpleBrowser::OnNavigating(const std::string& url, const std::string& target) {
  if (!target.empty()) return false;
  if (OnBeforeNavigate2(url, target)) return true;
  // A page's loading starts here and ends when it has loaded or failed.
  OnDownloadBegin();
  return false;
}

void SimpleBrowser::OnNavigated(const std::string& url, const std::string& target) {
  if (target.empty()) OnNavigateComplete2(url);
}

void SimpleBrowser::OnLoaded(const std::string& url, const std::string& target) {
  if (!target.empty()) return;
  m_bLoaded = true;
  OnDocumentComplete(url);
  OnDownloadComplete();
}

void SimpleBrowser::OnError(const std::string& target) {
  if (target.empty()) OnDownloadComplete();
}

#include "controls/ui/SimpleBrowser.h"

#include <chrono>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/webview.h>

wxDEFINE_EVENT(EVT_SIMPLE_BROWSER_NOTIFY, SimpleBrowserEvent);

namespace {

constexpr auto kPageWait = std::chrono::seconds(10);

std::string& Backend() {
  static std::string backend = wxWebViewBackendDefault;
  return backend;
}

std::string Utf8(const wxString& text) { return text.utf8_string(); }

}  // namespace

void SimpleBrowser::SetBackend(const std::string& backend) { Backend() = backend; }

SimpleBrowser::~SimpleBrowser() = default;

bool SimpleBrowser::Create(long style, const wxRect& rect, wxWindow* parent, wxWindowID id) {
  if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(),
                        style | wxFULL_REPAINT_ON_RESIZE)) {
    Log("SimpleBrowser: the browser window could not be created");
    return false;
  }
  if (!wxWebView::IsBackendAvailable(Backend())) {
    Log("SimpleBrowser: no web browser is available (" + Backend() + ")");
    Destroy();
    return false;
  }
  m_pBrowser = wxWebView::New(Backend());
  if (!m_pBrowser ||
      !m_pBrowser->Create(this, wxID_ANY, "about:blank", wxPoint(0, 0), GetClientSize())) {
    Log("SimpleBrowser: the web browser could not be created");
    m_pBrowser = nullptr;
    Destroy();
    return false;
  }
  m_pBrowser->Bind(wxEVT_WEBVIEW_NAVIGATING, &SimpleBrowser::OnNavigating, this);
  m_pBrowser->Bind(wxEVT_WEBVIEW_NAVIGATED, &SimpleBrowser::OnNavigated, this);
  m_pBrowser->Bind(wxEVT_WEBVIEW_LOADED, &SimpleBrowser::OnLoaded, this);
  m_pBrowser->Bind(wxEVT_WEBVIEW_ERROR, &SimpleBrowser::OnError, this);
  m_pBrowser->Bind(wxEVT_WEBVIEW_TITLE_CHANGED, &SimpleBrowser::OnTitle, this);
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
  if (m_pBrowser) m_pBrowser->LoadURL(wxString::FromUTF8(url));
}

void SimpleBrowser::Write() {
  if (!m_pBrowser) return;
  m_bLoaded = false;
  m_pBrowser->SetPage("", "about:blank");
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
void SimpleBrowser::OnNavigating(wxWebViewEvent& event) {
  if (!event.GetTarget().empty()) return;
  if (OnBeforeNavigate2(Utf8(event.GetURL()), Utf8(event.GetTarget()))) {
    event.Veto();
    return;
  }
  // A page's loading starts here and ends when it has loaded or failed.
  OnDownloadBegin();
}

void SimpleBrowser::OnNavigated(wxWebViewEvent& event) {
  if (event.GetTarget().empty()) OnNavigateComplete2(Utf8(event.GetURL()));
}

void SimpleBrowser::OnLoaded(wxWebViewEvent& event) {
  if (!event.GetTarget().empty()) return;
  m_bLoaded = true;
  OnDocumentComplete(Utf8(event.GetURL()));
  OnDownloadComplete();
}

void SimpleBrowser::OnError(wxWebViewEvent& event) {
  if (event.GetTarget().empty()) OnDownloadComplete();
}

void SimpleBrowser::OnTitle(wxWebViewEvent& event) { OnTitleChange(Utf8(event.GetString())); }

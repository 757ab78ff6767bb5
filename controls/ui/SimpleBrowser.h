// A child window that shows a web page inside a dialog, on the toolkit's web view. What
// happens to the page reaches the parent as a SimpleBrowserEvent that carries the
// notification record; a parent that vetoes the before-navigate notification keeps the
// page where it is. Without a web-view backend Create is FALSE and the browser does
// nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/window.h>

// The notification record: who sent it and what the event carried; fields a code does
// not use are empty or 0.
struct SimpleBrowserNotification {
  wxWindow* hwndFrom = nullptr;
  int idFrom = 0;
  int code = 0;
  std::string url;
  std::string frame;
  std::vector<unsigned char> postData;  // this platform's web view does not give them
  std::string headers;
  int progress = 0;
  int progressMax = 0;
  std::string text;
};

class SimpleBrowserEvent : public wxNotifyEvent {
 public:
  SimpleBrowserEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxNotifyEvent(type, id) {}
  wxEvent* Clone() const override { return new SimpleBrowserEvent(*this); }
  SimpleBrowserNotification record;
};

wxDECLARE_EVENT(EVT_SIMPLE_BROWSER_NOTIFY, SimpleBrowserEvent);

class SimpleBrowser : public wxWindow {
 public:
  enum Code {
    kBeforeNavigate = 0,
    kDocumentComplete = 1,
    kDownloadBegin = 2,
    kProgressChange = 3,
    kDownloadComplete = 4,
    kNavigateComplete = 5,
    kStatusTextChange = 6,
    kTitleChange = 7
  };
  using LogFunction = std::function<void(const std::string&)>;

  explicit SimpleBrowser(LogFunction log = nullptr) : m_log(std::move(log)) {}
  ~SimpleBrowser() override;

  // Creates the window and the web view over it and waits (10 s at most) for its empty
  // page. FALSE, with a log line and nothing left behind, when any of it fails.
  bool Create(long style, const wxRect& rect, wxWindow* parent, wxWindowID id);
  // In place of the parent's child window of that id, with its id; FALSE without one.
  bool CreateFromControl(wxWindow* parent, wxWindowID id);
  void Navigate(const std::string& url);
  // Empties the page.
  void Write();
  // The web view that holds the page, or none.
  wxWindow* GetDocument() const { return m_pBrowser; }
  // The address of the page shown, "" without a web view.
  std::string CurrentURL() const;

  // The web-view backend Create asks for; tests name one that does not exist.
  static void SetBackend(const std::string& backend);

 protected:
  // Called for the web view's events of the top-level page; each sends its notification
  // to the parent. OnBeforeNavigate2 returns true when the navigation is to be cancelled.
  // Download, progress and status events have no counterpart in the web view and are
  // never called here.
  virtual bool OnBeforeNavigate2(const std::string& url, const std::string& frame);
  virtual void OnDocumentComplete(const std::string& url);
  virtual void OnDownloadBegin();
  virtual void OnProgressChange(int progress, int progressMax);
  virtual void OnDownloadComplete();
  virtual void OnNavigateComplete2(const std::string& url);
  virtual void OnStatusTextChange(const std::string& text);
  virtual void OnTitleChange(const std::string& text);

 private:
  // Sends the record to the parent; true when the parent vetoed it.
  bool Notify(SimpleBrowserNotification record);
  bool WaitForPage(const char* operation);
  void OnSizeEvent(wxSizeEvent& event);
  bool OnNavigating(const std::string& url, const std::string& target);
  void OnNavigated(const std::string& url, const std::string& target);
  void OnLoaded(const std::string& url, const std::string& target);
  void OnError(const std::string& target);
  void Log(const std::string& line) {
    if (m_log) m_log(line);
  }

  LogFunction m_log;
  wxWindow* m_pBrowser = nullptr;  // the web view, made by the web and media module
  bool m_bLoaded = false;
};

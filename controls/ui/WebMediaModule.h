// The toolkit's web view and media control, reached through a module of their own that is
// loaded when the first page or player is made. Linked into the program, their libraries
// (the browser engine, the media framework and what they bring) are mapped and set up at
// every start and cost some 30 MB of memory that most runs never use.
#pragma once

#include <functional>
#include <string>

class wxWindow;

namespace webmedia {

// What the web view reports of a page; `target` names the frame (empty for the page
// itself). `navigating` returns true to stop the navigation.
struct WebViewEvents {
  std::function<bool(const std::string& url, const std::string& target)> navigating;
  std::function<void(const std::string& url, const std::string& target)> navigated;
  std::function<void(const std::string& url, const std::string& target)> loaded;
  std::function<void(const std::string& target)> error;
  std::function<void(const std::string& title)> titleChanged;
};

// The calls of the module; a `view` or `media` is the window it made.
struct Api {
  bool (*isBackendAvailable)(const std::string& backend);
  // The web view as a child of `parent` showing "about:blank", or nullptr.
  wxWindow* (*createWebView)(const std::string& backend, wxWindow* parent, int width, int height,
                             WebViewEvents events);
  void (*loadUrl)(wxWindow* view, const std::string& url);
  void (*setPage)(wxWindow* view, const std::string& html, const std::string& baseUrl);
  std::string (*currentUrl)(wxWindow* view);
  // A media control with its player controls as a child of `parent`, or nullptr when none
  // can be made here.
  wxWindow* (*createMediaCtrl)(wxWindow* parent, int width, int height);
  bool (*loadMedia)(wxWindow* media, const std::string& target, bool isUri);
  void (*playMedia)(wxWindow* media);
  void (*stopMedia)(wxWindow* media);
};

// The module's calls, loading it on the first call; nullptr, with the reason in *error,
// when it cannot be loaded.
const Api* Load(std::string* error = nullptr);

// The backend name that stands for the toolkit's default one.
extern const char kDefaultBackend[];

}  // namespace webmedia

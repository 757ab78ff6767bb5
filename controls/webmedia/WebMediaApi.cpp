// The module that holds the toolkit's web view and media control (see
// controls/ui/WebMediaModule.h); the program loads it when it first needs one of them.
#include <wx/mediactrl.h>
#include <wx/webview.h>

#include <memory>

#include "controls/ui/WebMediaModule.h"

namespace {

std::string Utf8(const wxString& text) { return text.utf8_string(); }

wxString Backend(const std::string& name) {
  return name.empty() ? wxString(wxWebViewBackendDefault) : wxString::FromUTF8(name);
}

bool IsBackendAvailable(const std::string& backend) {
  return wxWebView::IsBackendAvailable(Backend(backend));
}

wxWindow* CreateWebView(const std::string& backend, wxWindow* parent, int width, int height,
                        webmedia::WebViewEvents events) {
  wxWebView* view = wxWebView::New(Backend(backend));
  if (view == nullptr) return nullptr;
  if (!view->Create(parent, wxID_ANY, "about:blank", wxPoint(0, 0), wxSize(width, height))) {
    delete view;
    return nullptr;
  }
  auto shared = std::make_shared<webmedia::WebViewEvents>(std::move(events));
  view->Bind(wxEVT_WEBVIEW_NAVIGATING, [shared](wxWebViewEvent& event) {
    if (shared->navigating && shared->navigating(Utf8(event.GetURL()), Utf8(event.GetTarget())))
      event.Veto();
  });
  view->Bind(wxEVT_WEBVIEW_NAVIGATED, [shared](wxWebViewEvent& event) {
    if (shared->navigated) shared->navigated(Utf8(event.GetURL()), Utf8(event.GetTarget()));
  });
  view->Bind(wxEVT_WEBVIEW_LOADED, [shared](wxWebViewEvent& event) {
    if (shared->loaded) shared->loaded(Utf8(event.GetURL()), Utf8(event.GetTarget()));
  });
  view->Bind(wxEVT_WEBVIEW_ERROR, [shared](wxWebViewEvent& event) {
    if (shared->error) shared->error(Utf8(event.GetTarget()));
  });
  view->Bind(wxEVT_WEBVIEW_TITLE_CHANGED, [shared](wxWebViewEvent& event) {
    if (shared->titleChanged) shared->titleChanged(Utf8(event.GetString()));
  });
  return view;
}

void LoadUrl(wxWindow* view, const std::string& url) {
  static_cast<wxWebView*>(view)->LoadURL(wxString::FromUTF8(url));
}

void SetPage(wxWindow* view, const std::string& html, const std::string& baseUrl) {
  static_cast<wxWebView*>(view)->SetPage(wxString::FromUTF8(html), wxString::FromUTF8(baseUrl));
}

std::string CurrentUrl(wxWindow* view) {
  return Utf8(static_cast<wxWebView*>(view)->GetCurrentURL());
}

wxWindow* CreateMediaCtrl(wxWindow* parent, int width, int height) {
  auto* media = new wxMediaCtrl();
  if (!media->Create(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(width, height))) {
    delete media;
    return nullptr;
  }
  media->ShowPlayerControls(wxMEDIACTRLPLAYERCONTROLS_DEFAULT);
  return media;
}

bool LoadMedia(wxWindow* media, const std::string& target, bool isUri) {
  auto* control = static_cast<wxMediaCtrl*>(media);
  const wxString text = wxString::FromUTF8(target);
  return isUri ? control->LoadURI(text) : control->Load(text);
}

void PlayMedia(wxWindow* media) { static_cast<wxMediaCtrl*>(media)->Play(); }
void StopMedia(wxWindow* media) { static_cast<wxMediaCtrl*>(media)->Stop(); }

const webmedia::Api kApi = {IsBackendAvailable, CreateWebView, LoadUrl,   SetPage,  CurrentUrl,
                            CreateMediaCtrl,    LoadMedia,     PlayMedia, StopMedia};

}  // namespace

extern "C" __attribute__((visibility("default"))) const webmedia::Api* pv_webmedia_api() {
  return &kApi;
}

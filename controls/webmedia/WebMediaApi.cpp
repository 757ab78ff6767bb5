// The module that holds the toolkit's web view and media control (see
// controls/ui/WebMediaModule.h); the program loads it when it first needs one of them.
#include <wx/mediactrl.h>
#include <wx/webview.h>

#include <dlfcn.h>
#include <gio/gio.h>

#include <cstdlib>
#include <memory>

#include "controls/ui/WebMediaModule.h"

namespace {

// The engine's calls that let one certificate through for its host, looked up in the
// engine the toolkit's web view has loaded.
struct EngineCalls {
  void* (*context)(void* view) = nullptr;
  void (*allow)(void* context, GTlsCertificate* certificate, const char* host) = nullptr;
  void (*load)(void* view, const char* uri) = nullptr;
};

const EngineCalls& Engine() {
  // Looked up once, at the first certificate error that asks for it; what was found, null pointers
  // included, then stands for the rest of the run.
  static const EngineCalls calls = [] {
    EngineCalls found;
    for (const char* name : {"libwebkit2gtk-4.0.so.37", "libwebkit2gtk-4.1.so.0"}) {
      // RTLD_NOLOAD gives a handle only when the library is already in the process, so no second
      // engine is ever mapped beside the one in use. The handle is kept open, which keeps the
      // looked-up addresses valid.
      void* library = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
      if (library == nullptr) continue;
      found.context = reinterpret_cast<void* (*)(void*)>(
          dlsym(library, "webkit_web_view_get_context"));
      found.allow = reinterpret_cast<void (*)(void*, GTlsCertificate*, const char*)>(
          dlsym(library, "webkit_web_context_allow_tls_certificate_for_host"));
      found.load =
          reinterpret_cast<void (*)(void*, const char*)>(dlsym(library, "webkit_web_view_load_uri"));
      break;
    }
    return found;
  }();
  return calls;
}

// The one extra certificate authority that the tests and the demo trust (PV_CA_FILE, as
// the program's own transports do) is trusted by the web view too: a page whose
// certificate that authority issued for the page's host is let through and loaded again;
// any other certificate error stays the engine's own.
gboolean OnTlsErrors(void* view, const char* uri, GTlsCertificate* certificate,
                     GTlsCertificateFlags, gpointer) {
  const char* caFile = std::getenv("PV_CA_FILE");
  const EngineCalls& engine = Engine();
  // FALSE leaves the error to the engine's own handling, as if this handler were not connected.
  if (caFile == nullptr || *caFile == 0 || !engine.context || !engine.allow || !engine.load)
    return FALSE;
  GError* error = nullptr;
  GTlsCertificate* authority = g_tls_certificate_new_from_file(caFile, &error);
  if (authority == nullptr) {
    g_clear_error(&error);
    return FALSE;
  }
  // Port 443 applies only when the address names none. The parsed host is what the certificate is
  // checked against.
  GSocketConnectable* identity = g_network_address_parse_uri(uri, 443, nullptr);
  // Zero means that no check failed: issuer, host name and validity dates. The null test has to
  // come first, since GLib leaves out the host name check when it is given no identity.
  const bool trusted =
      identity != nullptr && g_tls_certificate_verify(certificate, identity, authority) == 0;
  if (trusted) {
    // The exception must be in place before the load below, or the new attempt would meet the same
    // error. It covers this certificate on this host only. The host name belongs to `identity`, so
    // that is released afterwards.
    engine.allow(engine.context(view), certificate,
                 g_network_address_get_hostname(G_NETWORK_ADDRESS(identity)));
    engine.load(view, uri);
  }
  if (identity != nullptr) g_object_unref(identity);
  g_object_unref(authority);
  // TRUE tells the engine that the error is dealt with, so it does not show its own error page
  // over the load just started.
  return trusted ? TRUE : FALSE;
}

std::string Utf8(const wxString& text) { return text.utf8_string(); }

wxString Backend(const std::string& name) {
  return name.empty() ? wxString(wxWebViewBackendDefault) : wxString::FromUTF8(name);
}

bool IsBackendAvailable(const std::string& backend) {
  return wxWebView::IsBackendAvailable(Backend(backend));
}

wxWindow* CreateWebView(const std::string& backend, wxWindow* parent, int width, int height,
                        webmedia::WebViewEvents events) {
  // New only makes the object and Create makes the window. Until Create succeeds no parent owns
  // the view, so a failure has to delete it here; afterwards the parent destroys it.
  wxWebView* view = wxWebView::New(Backend(backend));
  if (view == nullptr) return nullptr;
  if (!view->Create(parent, wxID_ANY, "about:blank", wxPoint(0, 0), wxSize(width, height))) {
    delete view;
    return nullptr;
  }
  if (void* native = view->GetNativeBackend())
    g_signal_connect(native, "load-failed-with-tls-errors", G_CALLBACK(OnTlsErrors), nullptr);
  // The five handlers below share this one copy of the callbacks, which lives as long as the
  // view's bindings do. Each callback may be unset and is tested before its call.
  auto shared = std::make_shared<webmedia::WebViewEvents>(std::move(events));
  view->Bind(wxEVT_WEBVIEW_NAVIGATING, [shared](wxWebViewEvent& event) {
    // Only a callback that returns true stops the navigation; with none set, the page goes on
    // loading.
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
  // The cast is unchecked here and in the calls below: `view` must come from CreateWebView and
  // `media` from CreateMediaCtrl.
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
  // Made in two steps like the web view, with the same duty to delete the control when Create
  // fails.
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
  // LoadURI takes an address, while Load with a string takes the name of a local file.
  return isUri ? control->LoadURI(text) : control->Load(text);
}

void PlayMedia(wxWindow* media) { static_cast<wxMediaCtrl*>(media)->Play(); }
void StopMedia(wxWindow* media) { static_cast<wxMediaCtrl*>(media)->Stop(); }

// Filled by position, so the order must follow the fields of Api. PlayMedia and StopMedia have the
// same type: swapped, they would still compile.
const webmedia::Api kApi = {IsBackendAvailable, CreateWebView, LoadUrl,   SetPage,  CurrentUrl,
                            CreateMediaCtrl,    LoadMedia,     PlayMedia, StopMedia};

}  // namespace

// C linkage keeps the name unmangled, as Load looks it up by that exact text, and the visibility
// attribute exports it even when the build hides symbols by default.
extern "C" __attribute__((visibility("default"))) const webmedia::Api* pv_webmedia_api() {
  return &kApi;
}

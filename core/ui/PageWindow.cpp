#include "core/ui/PageWindow.h"

#include <dlfcn.h>
#include <strings.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "controls/ui/SimpleBrowser.h"
#include "core/ParvistoPDoc.h"

namespace {

bool IsWebAddress(const std::string& target) {
  return strncasecmp(target.c_str(), "http://", 7) == 0 ||
         strncasecmp(target.c_str(), "https://", 8) == 0;
}

// A page opened from a modal window (Help in Text Messages In) must take the mouse and
// keys while that window stays open: the toolkit holds them for the modal window's group
// of windows, so the page window gets a group of its own.
void OwnWindowGroup(wxFrame* frame) {
  using NewGroup = void* (*)();
  using AddWindow = void (*)(void*, void*);
  static const auto create = reinterpret_cast<NewGroup>(dlsym(RTLD_DEFAULT, "gtk_window_group_new"));
  static const auto add =
      reinterpret_cast<AddWindow>(dlsym(RTLD_DEFAULT, "gtk_window_group_add_window"));
  if (create && add && frame->GetHandle()) add(create(), frame->GetHandle());
}

class CPageFrame : public wxFrame {
 public:
  explicit CPageFrame(wxWindow* owner)
      : wxFrame(owner, wxID_ANY, "Parvisto", wxDefaultPosition, wxSize(1000, 760)) {
    Bind(EVT_SIMPLE_BROWSER_NOTIFY, [this](SimpleBrowserEvent& event) {
      if (event.record.code == SimpleBrowser::kTitleChange && !event.record.text.empty())
        SetTitle(wxString::FromUTF8(event.record.text) + " - Parvisto");
    });
  }
  bool Load(const std::string& address) {
    m_pBrowser = new SimpleBrowser();
    const wxSize size = GetClientSize();
    if (!m_pBrowser->Create(0, wxRect(0, 0, size.x, size.y), this, wxID_ANY)) {
      delete m_pBrowser;
      m_pBrowser = nullptr;
      return false;
    }
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(m_pBrowser, 1, wxEXPAND);
    SetSizer(all);
    m_pBrowser->Navigate(address);
    return true;
  }

 private:
  SimpleBrowser* m_pBrowser = nullptr;
};

}  // namespace

wxFrame* CPageWindowOpener::ShowPage(const std::string& address, std::string* problem) {
  wxWindow* owner = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  auto* frame = new CPageFrame(owner);
  if (owner) frame->CentreOnParent();
  if (!frame->Load(address)) {
    frame->Destroy();
    if (problem)
      *problem = "This computer has no web view that Parvisto can show pages in (the "
                 "WebKitGTK library). Please ask your IT administrator.";
    return nullptr;
  }
  OwnWindowGroup(frame);
  frame->Show();
  frame->Raise();
  return frame;
}

bool CPageWindowOpener::Open(const std::string& target) {
  m_problem.clear();
  if (m_doc.PagesInWindow == 0 || !IsWebAddress(target)) {
    const bool opened = m_desktop.Open(target);
    m_problem = m_desktop.Problem();
    return opened;
  }
  return ShowPage(target, &m_problem) != nullptr;
}

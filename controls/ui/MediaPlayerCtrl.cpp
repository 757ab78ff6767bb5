/*
 * Plays an address in a media control obtained from the web and media module, and falls back to
 * the desktop's opener when there is no control or it refuses the address. The constructor settles
 * whether a control exists; SetURL then chooses the route anew for each address.
 */
#include "controls/ui/MediaPlayerCtrl.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "controls/ui/WebMediaModule.h"
#include "platform/Opener.h"

CMediaPlayerCtrl::CMediaPlayerCtrl(wxWindow* parent, int id, pv::IOpener& opener,
                                   std::function<void(const std::string&)> log,
                                   std::function<bool(const std::string&)> handOn)
    : wxPanel(parent, id), m_opener(opener), m_log(std::move(log)), m_handOn(std::move(handOn)) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  const webmedia::Api* module = webmedia::Load();
  m_pMedia = module ? module->createMediaCtrl(this, 240, 40) : nullptr;
  if (m_pMedia) {
    sizer->Add(m_pMedia, 1, wxEXPAND);
  } else {
    sizer->Add(new wxStaticText(this, wxID_ANY, "Messages play in the desktop's own player"), 0,
               wxALL, 4);
  }
  SetSizerAndFit(sizer);
}

void CMediaPlayerCtrl::SetEnabled(bool enabled) {
  m_bEnabled = enabled;
  Enable(enabled);
}

void CMediaPlayerCtrl::SetURL(const std::string& url) {
  m_strURL = url;
  if (m_pMedia) {
    // The pointer goes unchecked because m_pMedia is set only when the module loaded in the
    // constructor.
    const webmedia::Api* module = webmedia::Load();
    if (url.empty()) {
      module->stopMedia(m_pMedia);
      return;
    }
    if (module->loadMedia(m_pMedia, url, url.rfind("http", 0) == 0)) {
      if (m_bAutoStart) module->playMedia(m_pMedia);
      return;
    }
  }
  if (url.empty()) return;
  if (m_log) m_log("No media player in this window - voice message handed to the desktop: " + url);
  if (!m_handOn || m_handOn(url)) m_opener.Open(url);
}

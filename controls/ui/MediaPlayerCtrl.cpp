#include "controls/ui/MediaPlayerCtrl.h"

#include <wx/mediactrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/Opener.h"

CMediaPlayerCtrl::CMediaPlayerCtrl(wxWindow* parent, int id, pv::IOpener& opener,
                                   std::function<void(const std::string&)> log,
                                   std::function<bool(const std::string&)> handOn)
    : wxPanel(parent, id), m_opener(opener), m_log(std::move(log)), m_handOn(std::move(handOn)) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* media = new wxMediaCtrl();
  if (media->Create(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(240, 40))) {
    media->ShowPlayerControls(wxMEDIACTRLPLAYERCONTROLS_DEFAULT);
    m_pMedia = media;
    sizer->Add(media, 1, wxEXPAND);
  } else {
    delete media;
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
    if (url.empty()) {
      m_pMedia->Stop();
      return;
    }
    const wxString target = wxString::FromUTF8(url);
    const bool loaded =
        url.rfind("http", 0) == 0 ? m_pMedia->LoadURI(target) : m_pMedia->Load(target);
    if (loaded) {
      if (m_bAutoStart) m_pMedia->Play();
      return;
    }
  }
  if (url.empty()) return;
  if (m_log) m_log("No media player in this window - voice message handed to the desktop: " + url);
  if (!m_handOn || m_handOn(url)) m_opener.Open(url);
}

// The voice-message player of the pages: a media control in the window when one can be
// made here; without a media back end or sound device each file or address goes to the
// desktop's own player through the opener, with a line in the day log.
#pragma once

#include <functional>
#include <string>

#include <wx/panel.h>

#include "controls/MediaPlayer.h"

namespace pv {
class IOpener;
}

class CMediaPlayerCtrl : public wxPanel, public IMediaPlayer {
 public:
  // `handOn` says which addresses may go to the opener when the control cannot play them
  // (all when unset).
  CMediaPlayerCtrl(wxWindow* parent, int id, pv::IOpener& opener,
                   std::function<void(const std::string&)> log,
                   std::function<bool(const std::string&)> handOn = {});
  // Whether a loaded address starts playing at once (it does unless switched off).
  void SetAutoStart(bool start) { m_bAutoStart = start; }
  void SetURL(const std::string& url) override;
  void SetEnabled(bool enabled) override;
  bool HasControl() const { return m_pMedia != nullptr; }
  const std::string& URL() const { return m_strURL; }

 private:
  wxWindow* m_pMedia = nullptr;  // the media control, made by the web and media module
  pv::IOpener& m_opener;
  std::function<void(const std::string&)> m_log;
  std::function<bool(const std::string&)> m_handOn;
  bool m_bAutoStart = true;
  std::string m_strURL;
  bool m_bEnabled = false;
};

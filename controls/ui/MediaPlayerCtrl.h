// The voice-message player of the pages: a media control in the window when one can be
// made here; without a media back end or sound device each file or address goes to the
// desktop's own player through the opener, with a line in the day log.
#pragma once

#include <functional>
#include <string>

#include <wx/panel.h>

#include "controls/MediaPlayer.h"

class wxMediaCtrl;
namespace pv {
class IOpener;
}

class CMediaPlayerCtrl : public wxPanel, public IMediaPlayer {
 public:
  CMediaPlayerCtrl(wxWindow* parent, int id, pv::IOpener& opener,
                   std::function<void(const std::string&)> log);
  void SetURL(const std::string& url) override;
  void SetEnabled(bool enabled) override;
  bool HasControl() const { return m_pMedia != nullptr; }
  const std::string& URL() const { return m_strURL; }

 private:
  wxMediaCtrl* m_pMedia = nullptr;
  pv::IOpener& m_opener;
  std::function<void(const std::string&)> m_log;
  std::string m_strURL;
  bool m_bEnabled = false;
};

// A clickable link: its caption underlined in a colour that follows the mouse, a hand
// cursor, its address as a tooltip, and on a click the address opened in the browser
// and/or a button-click command sent to the parent.
#pragma once

#include <string>

#include <wx/control.h>
#include <wx/timer.h>

#include "controls/HMXStatic.h"

namespace pv {
class IOpener;
}

class CHyperLink : public wxControl {
 public:
  CHyperLink(wxWindow* parent, wxWindowID id, const wxString& label,
             const wxPoint& pos = wxDefaultPosition);

  // The address a click opens; empty for none. It is also the tooltip.
  void SetURL(const std::string& address);
  const std::string& GetURL() const { return m_strURL; }
  void SetOpenOnClick(bool open) { m_bOpenOnClick = open; }
  // The opener of addresses; the platform's own when none is set.
  void SetOpener(pv::IOpener* opener) { m_pOpener = opener; }
  void SetUnderlineWhenNormal(bool underline) {
    m_bUnderlineNormal = underline;
    Refresh();
  }

  bool Enable(bool enable = true) override;
  void SetLabel(const wxString& label) override;

  bool IsHover() const { return m_bHover; }
  bool IsPressed() const { return m_bPressed; }
  HyperLinkLook CurrentLook() const;

 protected:
  wxSize DoGetBestClientSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMouseMove(wxMouseEvent& event);
  void OnMouseLeave(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnLeftDClick(wxMouseEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void FitToText();
  bool MouseInside() const;

  std::string m_strURL;
  bool m_bOpenOnClick = true;
  bool m_bUnderlineNormal = false;
  HyperLinkColours m_colours;
  bool m_bDisabled = false;
  bool m_bHover = false;
  bool m_bPressed = false;
  wxRect m_rectDown;  // the control in screen coordinates when the button went down
  wxTimer m_leaveTimer;
  pv::IOpener* m_pOpener = nullptr;
};

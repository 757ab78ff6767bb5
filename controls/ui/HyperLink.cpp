/*
 * Draws a caption as a link and turns mouse events into a small state: hovered, pressed, disabled.
 * The handlers change those flags and ask for a repaint, and OnPaint derives colours and underline
 * from them through CurrentLook. A press captures the mouse and records where the link stood; the
 * release compares its position with that rectangle, then opens the address, tells the parent, or
 * both. A one-shot timer ends a hover kept alive by the tooltip.
 */
#include "controls/ui/HyperLink.h"

#include <wx/settings.h>
#include <wx/tooltip.h>

#include "controls/ui/BufferDC.h"
#include "controls/ui/HMXStatic.h"
#include "platform/Opener.h"

namespace {
constexpr int kLeaveTimerId = 1001;
}

CHyperLink::CHyperLink(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos)
    : wxControl(parent, id, pos, wxDefaultSize, wxBORDER_NONE), m_leaveTimer(this, kLeaveTimerId) {
  // Tells the toolkit not to erase the background itself, so OnPaint has to fill the whole client
  // area.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetFont(wxFont(wxFontInfo(wxSize(0, 14)).FaceName("Arial").AntiAliased()));
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE));
  wxControl::SetLabel(label);
  FitToText();
  // Both tooltip times are static settings of wxToolTip: they hold for the whole program, not just
  // for this link.
  wxToolTip::SetDelay(1200);
  wxToolTip::SetAutoPop(1600);
  Bind(wxEVT_PAINT, &CHyperLink::OnPaint, this);
  Bind(wxEVT_MOTION, &CHyperLink::OnMouseMove, this);
  Bind(wxEVT_LEAVE_WINDOW, &CHyperLink::OnMouseLeave, this);
  Bind(wxEVT_LEFT_DOWN, &CHyperLink::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CHyperLink::OnLeftUp, this);
  Bind(wxEVT_LEFT_DCLICK, &CHyperLink::OnLeftDClick, this);
  Bind(wxEVT_TIMER, &CHyperLink::OnTimer, this, kLeaveTimerId);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CHyperLink::OnCaptureLost, this);
}

void CHyperLink::SetURL(const std::string& address) {
  m_strURL = address;
  if (m_strURL.empty())
    UnsetToolTip();
  else
    SetToolTip(wxString::FromUTF8(m_strURL));
}

bool CHyperLink::Enable(bool enable) {
  m_bDisabled = !enable;
  const bool changed = wxControl::Enable(enable);
  Refresh();
  return changed;
}

void CHyperLink::SetLabel(const wxString& label) {
  wxControl::SetLabel(label);
  FitToText();
  Refresh();
}

wxSize CHyperLink::DoGetBestClientSize() const {
  wxClientDC dc(const_cast<CHyperLink*>(this));
  dc.SetFont(GetFont());
  const wxSize text = dc.GetTextExtent(GetLabel());
  // The margin leaves room for the one-pixel left offset and the underline: text of 80 by 16 gives
  // a client area of 86 by 19.
  return wxSize(text.x + 6, text.y + 3);
}

// The control always takes the size of its text, whatever size its creator gave it.
void CHyperLink::FitToText() {
  InvalidateBestSize();
  const wxSize best = DoGetBestClientSize();
  // The minimum keeps a sizer from squeezing the link below its caption.
  SetMinClientSize(best);
  SetClientSize(best);
}

HyperLinkLook CHyperLink::CurrentLook() const {
  return LookOfHyperLink(m_colours, m_bDisabled, m_bHover, m_bPressed, m_bUnderlineNormal);
}

void CHyperLink::OnPaint(wxPaintEvent&) {
  CBufferDC dc(this);
  const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE);
  dc.SetBackground(wxBrush(background));
  dc.Clear();
  dc.SetFont(GetFont());
  const wxString text = GetLabel();
  const wxSize extent = dc.GetTextExtent(text);
  const int lineHeight = extent.y + 2;
  // With text 16 high in a client area 19 high, the line height is 18 and y is 0, which puts the
  // underline at 16. A window too low for the text starts it at the top edge.
  const int y = std::max(0, GetClientSize().y - lineHeight - 1) / 2;
  const HyperLinkLook look = CurrentLook();
  dc.SetTextForeground(look.greyText ? wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW)
                                     : ToWxColour(look.text));
  dc.DrawText(text, 1, y);
  // A disabled link draws no underline.
  if (!look.greyText) {
    dc.SetPen(wxPen(look.underlineInBackground ? background : ToWxColour(look.underline)));
    dc.DrawLine(1, y + extent.y, 1 + extent.x, y + extent.y);
  }
}

// Asks for the pointer's present position instead of an event's, so the timer handler can use it
// too.
bool CHyperLink::MouseInside() const { return GetScreenRect().Contains(wxGetMousePosition()); }

void CHyperLink::OnMouseMove(wxMouseEvent& event) {
  if (!m_bDisabled) SetCursor(wxCursor(wxCURSOR_HAND));
  // Only the first movement of a hover changes state and repaints; a button already held at that
  // point counts as pressed.
  if (!m_bHover) {
    m_bHover = true;
    m_bPressed = event.LeftIsDown();
    Refresh();
  }
  event.Skip();
}

void CHyperLink::OnMouseLeave(wxMouseEvent& event) {
  m_bHover = false;
  if (MouseInside()) {
    // Leaving onto the link's own tooltip: keep the hover look and check again shortly.
    m_bHover = true;
    m_leaveTimer.StartOnce(300);
  } else {
    Refresh();
  }
  if (!m_bDisabled) SetCursor(wxNullCursor);
  event.Skip();
}

void CHyperLink::OnTimer(wxTimerEvent&) {
  m_leaveTimer.Stop();
  // While the button is held the hover look stays, because OnLeftUp works out the hover state
  // itself.
  if (m_bPressed || MouseInside()) return;
  m_bHover = false;
  Refresh();
}

void CHyperLink::OnLeftDown(wxMouseEvent& event) {
  if (m_bDisabled) return;
  SetCursor(wxCursor(wxCURSOR_HAND));
  m_bPressed = true;
  // Capture brings the release here even when the pointer has left the link. The test avoids
  // capturing twice, which the toolkit does not allow.
  if (!HasCapture()) CaptureMouse();
  Refresh();
  m_rectDown = GetScreenRect();
  event.Skip();
}

// The second press of a double click arrives as this event instead of a button-down, so it must
// set up the same state for the release that follows.
void CHyperLink::OnLeftDClick(wxMouseEvent& event) { OnLeftDown(event); }

// The toolkit expects any window that captures the mouse to handle this event. The capture is
// already gone, so it must not be released here.
void CHyperLink::OnCaptureLost(wxMouseCaptureLostEvent&) {
  m_bPressed = false;
  Refresh();
}

void CHyperLink::OnLeftUp(wxMouseEvent& event) {
  if (m_bDisabled) return;
  SetCursor(wxCursor(wxCURSOR_HAND));
  m_bPressed = false;
  // Both sides are in screen coordinates. Dragging off the link before letting go makes this
  // false, and ReleaseOfHyperLink receives that result.
  m_bHover = m_rectDown.Contains(ClientToScreen(event.GetPosition()));
  // The mouse is given back before the browser or the parent's handler runs, so neither works
  // while this link holds it.
  if (HasCapture()) ReleaseMouse();
  Refresh();
  const HyperLinkRelease release =
      ReleaseOfHyperLink(m_bDisabled, m_bHover, !m_strURL.empty(), m_bOpenOnClick, true);
  if (release.open) {
    // A failure of the browser to start is not reported.
    static pv::COpener platformOpener;
    (m_pOpener ? m_pOpener : &platformOpener)->Open(m_strURL);
  }
  // A link with id 0 sends no command. The parent's handler runs to its end inside ProcessEvent,
  // and the link does nothing after it.
  if (release.notify && GetId() != 0 && GetParent()) {
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    GetParent()->GetEventHandler()->ProcessEvent(click);
  }
}

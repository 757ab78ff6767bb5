/*
 * Stores a label's chosen colours in its own fields and pushes them to the toolkit window whenever
 * a setter runs. The chosen background is kept even while the label is transparent, so
 * ApplyBackground can switch between it and the parent's colour whichever setter was called last.
 */
#include "controls/ui/HMXStatic.h"

#include <wx/settings.h>

wxColour ToWxColour(ColorRef colour) {
  return wxColour(ColorRefRed(colour), ColorRefGreen(colour), ColorRefBlue(colour));
}

ColorRef FromWxColour(const wxColour& colour) {
  return MakeColorRef(colour.Red(), colour.Green(), colour.Blue());
}

CHMXStatic::CHMXStatic(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                       const wxSize& size, long style)
    : wxStaticText(parent, id, label, pos, size, style),
      m_textColour(FromWxColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT))),
      m_backColour(FromWxColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW))) {
  SetForegroundColour(ToWxColour(m_textColour));
}

bool CHMXStatic::SetTextColor(ColorRef colour) {
  m_textColour = colour;
  SetForegroundColour(ToWxColour(colour));
  Refresh();
  return true;
}

bool CHMXStatic::SetBackgroundColor(ColorRef colour) {
  m_backColour = colour;
  ApplyBackground();
  return true;
}

bool CHMXStatic::SetTransparent(bool transparent) {
  m_bTransparent = transparent;
  ApplyBackground();
  return true;
}

void CHMXStatic::ApplyBackground() {
  if (m_bTransparent) {
    // The parent's colour is copied at this moment, so a parent that changes colour later is
    // followed only when a setter runs this again.
    SetBackgroundColour(GetParent() ? GetParent()->GetBackgroundColour() : wxNullColour);
  } else {
    SetBackgroundColour(ToWxColour(m_backColour));
  }
  Refresh();
}

bool CHMXStatic::SetBold(bool bold) {
  wxFont font = GetFont();
  if (!font.IsOk()) font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
  SetFont(font);
  Refresh();
  return true;
}

bool CHMXStatic::SetFontStyle(int points, bool bold, bool italic, const std::string& face) {
  // The helper's result is negated because wxFontInfo takes a positive pixel height; a resolution
  // reported as zero counts as 96.
  const int pixels = -FontHeightFromPoints(points, GetDPI().y > 0 ? GetDPI().y : 96);
  wxFont font(
      wxFontInfo(wxSize(0, pixels)).FaceName(wxString::FromUTF8(face)).Bold(bold).Italic(italic));
  SetFont(font);
  // The cached best size was measured with the former font, so layout must measure again.
  InvalidateBestSize();
  Refresh();
  return true;
}

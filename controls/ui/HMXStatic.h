// Colour static text: a label whose text colour, background colour, transparency and font
// the program sets at run time (headings and coloured notices of dialogs).
#pragma once

#include <string>

#include <wx/stattext.h>

#include "controls/HMXStatic.h"

class CHMXStatic : public wxStaticText {
 public:
  CHMXStatic(wxWindow* parent, wxWindowID id, const wxString& label,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
             long style = 0);

  bool SetTextColor(ColorRef colour);
  bool SetBackgroundColor(ColorRef colour);
  // Transparent (the default) shows the parent's background behind the text.
  bool SetTransparent(bool transparent);
  // The toolkit's window alpha stays reachable beside it.
  using wxStaticText::SetTransparent;
  // The current font in bold or normal weight.
  bool SetBold(bool bold);
  // A font of `face`, `points` high at the screen's resolution.
  bool SetFontStyle(int points, bool bold, bool italic, const std::string& face);

  ColorRef GetTextColor() const { return m_textColour; }
  ColorRef GetBackgroundColor() const { return m_backColour; }
  bool IsTransparent() const { return m_bTransparent; }

 private:
  void ApplyBackground();

  ColorRef m_textColour;
  ColorRef m_backColour;
  bool m_bTransparent = true;
};

wxColour ToWxColour(ColorRef colour);
ColorRef FromWxColour(const wxColour& colour);

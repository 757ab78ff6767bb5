// Colour static text and hyperlink: the parts of their look that are plain arithmetic, so
// that they are tested without a display. The controls are in controls/ui/.
#pragma once

#include <cmath>

// A colour as 0x00BBGGRR, the form the program's colour settings and calls use.
using ColorRef = unsigned long;

constexpr ColorRef MakeColorRef(int red, int green, int blue) {
  return static_cast<ColorRef>(red & 0xFF) | (static_cast<ColorRef>(green & 0xFF) << 8) |
         (static_cast<ColorRef>(blue & 0xFF) << 16);
}
constexpr int ColorRefRed(ColorRef c) { return static_cast<int>(c & 0xFF); }
constexpr int ColorRefGreen(ColorRef c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int ColorRefBlue(ColorRef c) { return static_cast<int>((c >> 16) & 0xFF); }

// The logical height of a font of `points` at `pixelsPerInch`: negative, so that it
// names the character height rather than the cell height; rounded to the nearest pixel.
inline int FontHeightFromPoints(int points, int pixelsPerInch) {
  return -static_cast<int>(std::lround(points * static_cast<double>(pixelsPerInch) / 72.0));
}

// The hyperlink's colours in each state.
struct HyperLinkColours {
  ColorRef normal = 0xFF0000;   // blue
  ColorRef hover = 0x0000FF;    // red
  ColorRef pressed = 0xE100C8;  // purple
};

struct HyperLinkLook {
  bool greyText = false;  // disabled: the 3-D shadow colour, no underline
  ColorRef text = 0;
  // The underline colour; when `underlineInBackground` it is drawn in the background
  // colour, so it does not show.
  ColorRef underline = 0;
  bool underlineInBackground = false;
};

inline HyperLinkLook LookOfHyperLink(const HyperLinkColours& colours, bool disabled, bool hover,
                                     bool pressed, bool underlineWhenNormal) {
  HyperLinkLook look;
  if (disabled) {
    look.greyText = true;
    look.underlineInBackground = true;
  } else if (hover && pressed) {
    look.text = look.underline = colours.pressed;
  } else if (hover) {
    look.text = look.underline = colours.hover;
  } else {
    look.text = look.underline = colours.normal;
    look.underlineInBackground = !underlineWhenNormal;
  }
  return look;
}

// What a release of the left button does: open the address, tell the parent, both or
// neither. `notifyStyle` is always set on a subclassed link, so a release over an enabled
// link always tells the parent.
struct HyperLinkRelease {
  bool open = false;
  bool notify = false;
};

inline HyperLinkRelease ReleaseOfHyperLink(bool disabled, bool overLink, bool hasAddress,
                                           bool openOnClick, bool notifyStyle) {
  HyperLinkRelease r;
  if (disabled || !overLink) return r;
  r.open = hasAddress && openOnClick;
  r.notify = !openOnClick || notifyStyle;
  return r;
}

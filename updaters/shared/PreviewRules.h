// The arithmetic of the progress window's picture: the size a picture is scaled to so that
// it fits its control keeping its aspect, when a scaled picture must be rebuilt, and how
// often the window repaints. Plain rules, so they are tested without a display.
#pragma once

#include <chrono>

struct PreviewRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }
  bool operator==(const PreviewRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

namespace previewrules {

// (0, 0, w, h): the source scaled by the smaller of the two ratios, rounded; empty when
// the target is empty or the source has no width or height.
PreviewRect GetFitSize(int sourceWidth, int sourceHeight, const PreviewRect& target);

// Whether a scaled picture of w x h must be rebuilt for a client area of cw x ch: when it
// no longer fits, or leaves room on both sides. A picture that fills one side stays.
bool NeedsRescale(bool hasScaled, int w, int h, int cw, int ch);

}  // namespace previewrules

// Lets a window repaint at most 20 times a second; a change of its text always repaints.
class CRepaintThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{50};

  // True when a repaint is due now (and counts it as done).
  bool Due(Clock::time_point now, bool textChanged);

 private:
  bool m_painted = false;
  Clock::time_point m_last;
};

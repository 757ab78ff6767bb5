/*
 * Holds the sizing rules for a scaled picture and the time check for repaints; only the throttle
 * keeps state between calls.
 */
#include "updaters/shared/PreviewRules.h"

#include <algorithm>

namespace previewrules {

PreviewRect GetFitSize(int sourceWidth, int sourceHeight, const PreviewRect& target) {
  if (target.IsEmpty() || sourceWidth <= 0 || sourceHeight <= 0) return PreviewRect{};
  const double s = std::min(static_cast<double>(target.Width()) / sourceWidth,
                            static_cast<double>(target.Height()) / sourceHeight);
  // A 400 x 300 source in a 200 x 200 target takes the ratio 0.5 and gives 200 x 150; adding 0.5
  // rounds to the nearest pixel.
  return PreviewRect{0, 0, static_cast<int>(sourceWidth * s + 0.5),
                     static_cast<int>(sourceHeight * s + 0.5)};
}

bool NeedsRescale(bool hasScaled, int w, int h, int cw, int ch) {
  if (!hasScaled) return false;
  // A 200 x 150 picture stays in a 200 x 200 area but is rebuilt for 250 x 200.
  return cw < w || ch < h || (w < cw && h < ch);
}

}  // namespace previewrules

bool CRepaintThrottle::Due(Clock::time_point now, bool textChanged) {
  // m_last means nothing before the first paint, hence the m_painted test. A repaint for changed
  // text also restarts the interval.
  if (m_painted && !textChanged && now - m_last < kInterval) return false;
  m_painted = true;
  m_last = now;
  return true;
}

/*
 * Geometry helpers for window placement: centring a window on a monitor's work area, keeping a
 * rectangle inside a work area, and clamping a value to optional limits.
 */
#include "trellis/placement.hpp"

#include <algorithm>
#include <cmath>

namespace trellis {

CentredPosition centreOnWorkArea(double logicalWidth, double logicalHeight, const PixelRect& workArea,
                                 double scaleFactor) {
  const auto width = static_cast<std::int32_t>(std::lround(logicalWidth * scaleFactor));
  const auto height = static_cast<std::int32_t>(std::lround(logicalHeight * scaleFactor));
  CentredPosition position;
  // Integer division in C++ truncates toward zero, as the placement rule asks.
  position.x = workArea.x + (workArea.width - width) / 2;
  position.y = workArea.y + (workArea.height - height) / 2;
  // The logical position divides the physical pixels back by the scale, so it may be fractional.
  position.logicalX = position.x / scaleFactor;
  position.logicalY = position.y / scaleFactor;
  return position;
}

LogicalRect keepInside(LogicalRect window, const LogicalRect& workArea, double marginWidth, double marginHeight) {
  // The size is limited before the position is clamped, so the clamp works with the final width
  // and height.
  window.width = std::max(0.0, std::min(window.width, workArea.width - marginWidth));
  window.height = std::max(0.0, std::min(window.height, workArea.height - marginHeight));
  window.x = std::clamp(window.x, workArea.x, workArea.x + workArea.width - window.width);
  window.y = std::clamp(window.y, workArea.y, workArea.y + workArea.height - window.height);
  return window;
}

double clampToLimits(double value, std::optional<double> minimum, std::optional<double> maximum) {
  // The minimum is applied last, so when the limits cross, the minimum wins. A value of 12 with
  // max 8 and min 10 first becomes 8 and then 10.
  if (maximum && value > *maximum) value = *maximum;
  if (minimum && value < *minimum) value = *minimum;
  return value;
}

}  // namespace trellis

// Window placement: where a centred window goes on a display's work area.
#pragma once

#include <cstdint>
#include <optional>

namespace trellis {

struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct CentredPosition {
  std::int32_t x = 0;  // device pixels
  std::int32_t y = 0;
  double logicalX = 0;  // the same, divided by the scale factor
  double logicalY = 0;
};

// The content size (logical points) is converted to device pixels at the
// display's scale factor, rounded to the nearest pixel; each halving of the
// free space truncates toward zero, so a display smaller than the window
// gives negative offsets.
CentredPosition centreOnWorkArea(double logicalWidth, double logicalHeight, const PixelRect& workArea,
                                 double scaleFactor);

// A rectangle in logical points.
struct LogicalRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const LogicalRect&) const = default;
};

// A window kept inside a display's work area: its size is at most the work
// area less the margin (the space left free on that axis), and it is moved,
// as little as needed, so that it lies inside the work area.
LogicalRect keepInside(LogicalRect window, const LogicalRect& workArea, double marginWidth, double marginHeight);

// A logical size kept within optional minimum and maximum sizes.
double clampToLimits(double value, std::optional<double> minimum, std::optional<double> maximum);

}  // namespace trellis

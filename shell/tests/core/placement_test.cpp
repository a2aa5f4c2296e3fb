/*
 * Tests the window placement helpers. centreOnWorkArea places a window of a given logical size on
 * a work area given in device pixels. clampToLimits bounds a size by an optional minimum and
 * maximum. keepInside moves and shrinks a logical rectangle to fit an area less a margin.
 */
#include <gtest/gtest.h>

#include "trellis/placement.hpp"

namespace {

TEST(Placement, CentresTheContentOnTheWorkArea) {
  struct Case {
    double width, height;
    trellis::PixelRect area;
    double scale;
    std::int32_t x, y;
  };
  // The position is the area origin plus half the free space. For 1200x820 on 1920x1080 at scale
  // 1, x is (1920 - 1200) / 2 = 360 and y is (1080 - 820) / 2 = 130. At scale 2 the size is scaled
  // first, and the logical coordinates are the pixel ones divided by the scale. In the last row,
  // 100.6 rounds to 101 and (300 - 101) / 2 = 99.5 truncates to 99.
  const Case cases[] = {
      {1200, 820, {0, 0, 1920, 1080}, 1, 360, 130},
      {1200, 820, {0, 27, 1920, 1053}, 1, 360, 143},  // work area below a top panel: 27 + 233/2 = 143
      {1200, 820, {0, 0, 3840, 2160}, 2, 720, 260},   // 2400x1640 device pixels
      // A display narrower than the window: 1000 px wide puts the left edge 100 px left of it.
      {1200, 820, {0, 0, 1000, 700}, 1, -100, -60},
      {1200, 820, {1920, 0, 1000, 700}, 1, 1820, -60},
      // Odd free space: halving truncates toward zero, in both directions.
      {1200, 820, {0, 0, 1201, 821}, 1, 0, 0},
      {1200, 820, {0, 0, 1199, 819}, 1, 0, 0},
      {1200, 820, {0, 0, 1197, 817}, 1, -1, -1},
      {100.4, 100.6, {0, 0, 300, 300}, 1, 100, 99},  // sizes round to the nearest pixel
  };
  for (const auto& c : cases) {
    const auto position = trellis::centreOnWorkArea(c.width, c.height, c.area, c.scale);
    EXPECT_EQ(position.x, c.x) << c.area.width << "x" << c.area.height;
    EXPECT_EQ(position.y, c.y) << c.area.width << "x" << c.area.height;
    EXPECT_DOUBLE_EQ(position.logicalX, c.x / c.scale);
    EXPECT_DOUBLE_EQ(position.logicalY, c.y / c.scale);
  }
}

TEST(Placement, ClampsToTheLimits) {
  // A nullopt bound is not applied. Here 800 is raised to the 920 minimum and 1200 is lowered to
  // the 1000 maximum.
  EXPECT_EQ(trellis::clampToLimits(1200, 920.0, std::nullopt), 1200);
  EXPECT_EQ(trellis::clampToLimits(800, 920.0, std::nullopt), 920);
  EXPECT_EQ(trellis::clampToLimits(1200, std::nullopt, 1000.0), 1000);
  EXPECT_EQ(trellis::clampToLimits(1200, std::nullopt, std::nullopt), 1200);
}

TEST(Placement, KeepsAWindowInsideTheWorkArea) {
  using trellis::LogicalRect;
  const LogicalRect area{0, 30, 1920, 1050};
  struct Case {
    const char* what;
    LogicalRect window;
    double marginWidth, marginHeight;
    LogicalRect kept;
  };
  // The size is capped at the area less the margin, then the origin moves so the window lies
  // inside. For example, 1500 + 800 passes 1920, so x becomes 1920 - 800 = 1120 and y becomes 30 +
  // 1050 - 600 = 480. A margin larger than the area gives a zero size, not a negative one.
  const Case cases[] = {
      {"already inside", {100, 100, 800, 600}, 0, 0, {100, 100, 800, 600}},
      {"too large", {0, 0, 4000, 3000}, 0, 0, {0, 30, 1920, 1050}},
      {"too large, with a margin", {0, 0, 4000, 3000}, 200, 100, {0, 30, 1720, 950}},
      {"past the right and bottom edges", {1500, 900, 800, 600}, 0, 0, {1120, 480, 800, 600}},
      {"past the left and top edges", {-50, 0, 800, 600}, 0, 0, {0, 30, 800, 600}},
      {"a margin larger than the area", {10, 40, 800, 600}, 5000, 5000, {10, 40, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(trellis::keepInside(c.window, area, c.marginWidth, c.marginHeight), c.kept) << c.what;
}

}  // namespace

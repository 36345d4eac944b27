/*
 * Checks how a window definition and a display description become a physical size, a physical
 * position and a logical position. The first test runs the shell's real main window through
 * different displays, frames and scales. The second uses bare definitions to pin down the order of
 * limiting, scaling and rounding. Both are tables of literal results, so a change in the
 * arithmetic shows up as a named case.
 */
#include "config/centring.hpp"

#include <gtest/gtest.h>

namespace ravelin {
namespace {

// The expected positions count both side borders but only the top of the frame: at 96 DPI x is
// (1920 - 1216) / 2 = 352 and y is (1040 - 831) / 2 = 104, where 831 is 800 + 31.
constexpr FrameExtents frame_96{-8, -31, 8, 8};
constexpr FrameExtents frame_144{-11, -45, 11, 11};

TEST(CentreWindow, PlacesTheMainWindowOnThePrimaryDisplay) {
  struct Case {
    const char* name;
    CentringInput input;
    Size inner;
    Point position;
    double x, y;
  };
  const Case cases[] = {
      {"96 DPI", {{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}, 1.0, frame_96},
       {1200, 800}, {352, 104}, 352, 104},
      {"150 %", {{0, 0, 2880, 1800}, Rect{0, 0, 2880, 1740}, 1.5, frame_144},
       {1800, 1200}, {529, 247}, 529 / 1.5, 247 / 1.5},
      // Negative offsets truncate toward zero ((728 - 831) / 2 is -51, not -52) and are
      // not clamped to the area.
      {"work area smaller than the window", {{0, 0, 1024, 768}, Rect{0, 0, 1024, 728}, 1.0, frame_96},
       {1200, 800}, {-96, -51}, -96, -51},
      {"no frame", {{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}, 1.0, std::nullopt},
       {1200, 800}, {360, 120}, 360, 120},
      {"no work area: the display area", {{0, 0, 1920, 1080}, std::nullopt, 1.0, frame_96},
       {1200, 800}, {352, 124}, 352, 124},
      {"work area away from the origin", {{0, 0, 3200, 1100}, Rect{1920, 40, 1280, 984}, 1.0, frame_96},
       {1200, 800}, {1952, 116}, 1952, 116},
      {"no scale: 1", {{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}, std::nullopt, frame_96},
       {1200, 800}, {352, 104}, 352, 104},
      {"unusable scale: 1", {{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}, 0.0, frame_96},
       {1200, 800}, {352, 104}, 352, 104},
  };
  // Copied within this expression, because window() points into the temporary configuration, which
  // is gone after the statement.
  const WindowSpec definition = *make_shell_config().window(main_window_label);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Placement p = centre_window(definition, c.input);
    EXPECT_EQ(p.inner_physical, c.inner);
    EXPECT_EQ(p.position_physical, c.position);
    EXPECT_DOUBLE_EQ(p.x, c.x);
    EXPECT_DOUBLE_EQ(p.y, c.y);
  }
}

TEST(CentreWindow, LimitsThenScalesTheInnerSize) {
  struct Case {
    const char* name;
    double width, height;
    std::optional<double> min_width, min_height, max_width, max_height;
    double scale;
    Size inner;
  };
  // Limits are logical and apply before the scale: 800 x 500 is raised to 900 x 600 and then
  // becomes 1350 x 900. In the last row 1751.75 rounds up to 1752 and 1755.25 rounds down to 1755.
  const Case cases[] = {
      {"below the minimum", 800, 500, 900, 600, std::nullopt, std::nullopt, 1.5, {1350, 900}},
      {"above the maximum", 2000, 1500, 900, 600, 1600, 1000, 1.0, {1600, 1000}},
      {"rounded to the nearest pixel", 1001, 1003, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1.75,
       {1752, 1755}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowSpec definition;
    definition.inner_width = c.width;
    definition.inner_height = c.height;
    definition.min_inner_width = c.min_width;
    definition.min_inner_height = c.min_height;
    definition.max_inner_width = c.max_width;
    definition.max_inner_height = c.max_height;
    EXPECT_EQ(centre_window(definition, {{0, 0, 4000, 3000}, std::nullopt, c.scale, std::nullopt}).inner_physical, c.inner);
  }
}

}  // namespace
}  // namespace ravelin

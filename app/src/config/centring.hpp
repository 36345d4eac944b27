#pragma once
// Where a centred window goes when it is created: a pure function of the display, its
// scale and the frame, so that every backend places the window the same way.

#include <optional>

#include "config/shell_config.hpp"
#include "base/geometry_types.hpp"

namespace ravelin {

// The frame around an all-zero client rectangle, as the system reports it
// (left and top are zero or negative).
struct FrameExtents {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct CentringInput {
  Rect display_area;                  // physical pixels
  std::optional<Rect> work_area;      // physical pixels; none: the display area is used
  std::optional<double> scale;        // DPI / 96; none: 1
  std::optional<FrameExtents> frame;  // none: nothing is added for a frame
};

struct Placement {
  Size inner_physical;        // the content area, limited and scaled
  Point position_physical;    // the outer frame's top-left corner
  double x = 0, y = 0;        // the same corner in logical pixels
};

Placement centre_window(const WindowSpec& definition, const CentringInput& input);

}  // namespace ravelin

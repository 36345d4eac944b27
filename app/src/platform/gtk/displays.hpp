#pragma once
// The displays GDK knows, in physical pixels.

#include <vector>

#include "base/error.hpp"
#include "base/geometry_types.hpp"

namespace ravelin {

// Fails while no display is open (before the toolkit has started).
Result<std::vector<Display>> all_displays();
Result<Display> primary_display();
// The pointer's position on the desktop.
Result<Point> pointer_position();

}  // namespace ravelin

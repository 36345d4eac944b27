#include "config/centring.hpp"

#include <algorithm>
#include <cmath>

namespace ravelin {
namespace {

double limit(double value, const std::optional<double>& min, const std::optional<double>& max) {
  if (max) value = std::min(value, *max);
  if (min) value = std::max(value, *min);
  return value;
}

}  // namespace

Placement centre_window(const WindowSpec& definition, const CentringInput& input) {
  // A scale the system could not report sensibly counts as 1, like a missing one.
  double s = input.scale.value_or(1.0);
  if (!(s > 0)) s = 1.0;

  Placement p;
  const double width_logical = limit(definition.inner_width, definition.min_inner_width, definition.max_inner_width);
  const double height_logical = limit(definition.inner_height, definition.min_inner_height, definition.max_inner_height);
  p.inner_physical = {static_cast<std::uint32_t>(std::lround(width_logical * s)),
                      static_cast<std::uint32_t>(std::lround(height_logical * s))};

  // The frame's bottom edge is left out: the position only needs the part above the
  // content area, and the whole width.
  std::int64_t width = p.inner_physical.width, height = p.inner_physical.height;
  if (input.frame) {
    width += std::int64_t{input.frame->right} - input.frame->left;
    height -= input.frame->top;
  }

  const Rect& area = input.work_area.value_or(input.display_area);
  // Signed division truncates toward zero; a window larger than the area gets a
  // negative offset, used as it is.
  p.position_physical = {
      static_cast<std::int32_t>(area.x + (area.width - width) / 2),
      static_cast<std::int32_t>(area.y + (area.height - height) / 2),
  };
  p.x = p.position_physical.x / s;
  p.y = p.position_physical.y / s;
  return p;
}

}  // namespace ravelin

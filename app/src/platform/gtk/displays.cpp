/*
 * Turns GDK's monitor and pointer readings from logical into physical pixels by multiplying with a
 * monitor's whole-number scale factor. Each call asks GDK afresh and stores nothing;
 * primary_display picks from the list all_displays builds.
 */
#include "platform/gtk/displays.hpp"

#include <gtk/gtk.h>

namespace ravelin {
namespace {

// Origin and size are both scaled: at scale 2, 1280x720 at x 1920 becomes 2560x1440 at x 3840.
Rect physical(const GdkRectangle& logical, int scale) {
  return {logical.x * scale, logical.y * scale, logical.width * scale, logical.height * scale};
}

}  // namespace

Result<std::vector<Display>> all_displays() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return fail("no display is open");
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  const int count = gdk_display_get_n_monitors(display);
  std::vector<Display> result;
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area, work;
    gdk_monitor_get_geometry(monitor, &area);
    gdk_monitor_get_workarea(monitor, &work);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    // Without a primary monitor set, the first one counts as primary.
    const bool is_primary = primary ? monitor == primary : i == 0;
    const char* model = gdk_monitor_get_model(monitor);
    result.push_back({physical(area, scale), physical(work, scale), double(scale), is_primary, model ? model : ""});
  }
  // primary_display relies on this when it takes the front of the list unchecked.
  if (result.empty()) return fail("the display has no monitors");
  return result;
}

Result<Point> pointer_position() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return fail("no display is open");
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return fail("the display has no pointer");
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  // The scale is that of the pointer's monitor: (100, 50) at scale 2 gives (200, 100). Without a
  // monitor the position stays unscaled.
  const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return Point{x * scale, y * scale};
}

Result<Display> primary_display() {
  RAVELIN_TRY_SET(auto displays, all_displays());
  for (const auto& d : displays)
    if (d.primary) return d;
  // Reached only when GDK's primary monitor is not among those listed.
  return displays.front();
}

}  // namespace ravelin

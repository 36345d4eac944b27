#include "geometry/window_tracking.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <system_error>
#include <utility>

#include "geometry/geometry_file.hpp"
#include "port/replace_file.hpp"

namespace ravelin {
namespace {

using Aspects = GeometryAspects;

// Entries hold a window's place in the desktop's unit (Window::place_unit); windows and
// displays speak physical pixels. A logical desktop's pixel is the window's scale factor
// in physical pixels, a display's own scale for the display's rectangle.
class PlaceUnits {
 public:
  explicit PlaceUnits(const Window& window)
      : logical_(window.place_unit() == Window::PlaceUnit::logical),
        scale_(logical_ ? valid_scale(window.scale_factor().value_or(1.0)) : 1.0) {}

  Size to_entry(Size s) const { return {scaled(s.width, 1 / scale_), scaled(s.height, 1 / scale_)}; }
  Point to_entry(Point p) const { return {scaled(p.x, 1 / scale_), scaled(p.y, 1 / scale_)}; }
  Size to_window(Size s) const { return {scaled(s.width, scale_), scaled(s.height, scale_)}; }
  Point to_window(Point p) const { return {scaled(p.x, scale_), scaled(p.y, scale_)}; }
  Rect to_entry(const Display& d) const {
    if (!logical_) return d.area;
    const double f = 1 / valid_scale(d.scale);
    return {scaled(d.area.x, f), scaled(d.area.y, f), scaled(d.area.width, f), scaled(d.area.height, f)};
  }

 private:
  static double valid_scale(double scale) { return scale > 0 ? scale : 1.0; }
  template <class T>
  static T scaled(T value, double factor) {
    const double v = std::round(static_cast<double>(value) * factor);
    return static_cast<T>(std::clamp<double>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
  }

  bool logical_;
  double scale_;
};

// Coordinates are 32-bit; edges are added in 64 bits, so that a rectangle reaching
// past the end of the range does not wrap around onto a display.
std::int64_t edge(std::int32_t start, std::uint32_t length) { return std::int64_t{start} + length; }

// Half-open: a corner on the right or bottom edge belongs to the next display.
bool contains(const Rect& display, std::int64_t px, std::int64_t py) {
  return display.x <= px && px < edge(display.x, static_cast<std::uint32_t>(display.width)) &&
         display.y <= py && py < edge(display.y, static_cast<std::uint32_t>(display.height));
}

// Whether a corner of the remembered rectangle lies on the display. A window that
// covers a display's middle with every corner off it does not count.
bool has_corner_on(const WindowGeometry& g, const Rect& display) {
  const std::int64_t right = edge(g.x, g.width);
  const std::int64_t bottom = edge(g.y, g.height);
  return contains(display, g.x, g.y) || contains(display, right, g.y) ||
         contains(display, g.x, bottom) || contains(display, right, bottom);
}

Status show_and_focus(Window& window) {
  if (auto shown = window.show(); !shown) return shown;
  return window.set_focus();
}

// The window goes back to where it was, but only onto a display it would still touch;
// a maximized window is put back where it was before maximizing, so that un-maximizing
// brings back its earlier rectangle. A position that was never seen, or one the window
// could not take, is not given.
Status place_on_displays(Window& window, const WindowGeometry& g, const DisplaysQuery& displays) {
  if (!g.position_known || !window.knows_position()) return {};
  RAVELIN_TRY_SET(auto list, displays());
  const PlaceUnits units(window);
  const Point target = units.to_window(g.maximized ? Point{g.prev_x, g.prev_y} : Point{g.x, g.y});
  for (const auto& display : list)
    if (has_corner_on(g, units.to_entry(display)))
      if (auto moved = window.set_outer_position(target); !moved) return moved;
  return {};
}

Status apply_geometry(Window& window, const WindowGeometry& g, const DisplaysQuery& displays,
                      GeometryAspects aspects) {
  const std::array<std::pair<std::uint32_t, std::function<Status()>>, 6> steps{{
      {Aspects::decorations, [&] { return window.set_decorations(g.decorated); }},
      {Aspects::position, [&] { return place_on_displays(window, g, displays); }},
      {Aspects::size, [&] { return window.set_inner_size(PlaceUnits(window).to_window(Size{g.width, g.height})); }},
      {Aspects::maximized, [&] { return g.maximized ? window.maximize() : Status{}; }},
      {Aspects::fullscreen, [&] { return window.set_fullscreen(g.fullscreen); }},
      {Aspects::visible, [&] { return g.visible ? show_and_focus(window) : Status{}; }},
  }};
  for (const auto& [aspect, step] : steps)
    if (aspects.has(aspect))
      if (auto done = step(); !done) return done;
  return {};
}

// The window's state as a new entry; its previous position is not known.
Result<WindowGeometry> current_geometry(const Window& window) {
  WindowGeometry g;
  const PlaceUnits units(window);
  RAVELIN_TRY_SET(auto size, window.inner_size());
  size = units.to_entry(size);
  g.width = size.width;
  g.height = size.height;
  if (window.knows_position()) {
    RAVELIN_TRY_SET(auto position, window.outer_position());
    position = units.to_entry(position);
    g.x = position.x;
    g.y = position.y;
  } else {
    g.position_known = false;
  }

  struct Flag {
    Result<bool> (Window::*query)() const;
    bool WindowGeometry::*field;
  };
  constexpr std::array<Flag, 4> flags{{
      {&Window::is_maximized, &WindowGeometry::maximized},
      {&Window::is_visible, &WindowGeometry::visible},
      {&Window::is_decorated, &WindowGeometry::decorated},
      {&Window::is_fullscreen, &WindowGeometry::fullscreen},
  }};
  for (const auto& [query, field] : flags) {
    RAVELIN_TRY_SET(auto value, (window.*query)());
    g.*field = value;
  }
  return g;
}

}  // namespace

Status refresh_geometry(const Window& window, WindowGeometry& g, GeometryAspects aspects) {
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  if (aspects.has(Aspects::size | Aspects::position | Aspects::maximized)) {
    RAVELIN_TRY_SET(auto answer, window.is_maximized());
    maximized = answer;
  }
  if (aspects.has(Aspects::size | Aspects::position)) {
    RAVELIN_TRY_SET(auto answer, window.is_minimized());
    minimized = answer;
  }
  if (aspects.has(Aspects::size | Aspects::position | Aspects::fullscreen)) {
    RAVELIN_TRY_SET(auto answer, window.is_fullscreen());
    fullscreen = answer;
  }
  if (aspects.has(Aspects::maximized)) g.maximized = maximized;
  if (aspects.has(Aspects::fullscreen)) g.fullscreen = fullscreen;

  struct Flag {
    std::uint32_t aspect;
    Result<bool> (Window::*query)() const;
    bool WindowGeometry::*field;
  };
  constexpr std::array<Flag, 2> flags{{
      {Aspects::decorations, &Window::is_decorated, &WindowGeometry::decorated},
      {Aspects::visible, &Window::is_visible, &WindowGeometry::visible},
  }};
  for (const auto& [aspect, query, field] : flags) {
    if (!aspects.has(aspect)) continue;
    RAVELIN_TRY_SET(auto value, (window.*query)());
    g.*field = value;
  }

  // A maximized, minimized or full-screen window's rectangle is not the one to come
  // back to.
  if (maximized || minimized || fullscreen) return {};
  const PlaceUnits units(window);
  if (aspects.has(Aspects::size)) {
    RAVELIN_TRY_SET(auto size, window.inner_size());
    if (size.width != 0 && size.height != 0) {
      size = units.to_entry(size);
      g.width = size.width;
      g.height = size.height;
    }
  }
  // A window that cannot know its position keeps the one recorded, if any, as it was.
  if (aspects.has(Aspects::position) && window.knows_position()) {
    RAVELIN_TRY_SET(auto position, window.outer_position());
    position = units.to_entry(position);
    g.x = position.x;
    g.y = position.y;
    g.position_known = true;
  }
  return {};
}

void GeometryTracker::restore(Window& window, const DisplaysQuery& displays) {
  std::lock_guard restoring(restore_guard_);
  table_.with_entries([&](GeometryEntries& entries) {
    auto entry = entries.find(window.label());
    if (entry != entries.end() && entry->second != default_window_geometry) {
      ignore_failure(apply_geometry(window, entry->second, displays, aspects_));
      return;
    }
    auto current = current_geometry(window);
    if (!current) return;
    auto& recorded = entries.insert_or_assign(window.label(), *current).first->second;
    if (!aspects_.has(Aspects::visible) || !window.show()) return;
    // Windows are created hidden. The entry holds the window as shown from the start,
    // in case it goes away without a close request that would refresh the entry.
    recorded.visible = true;
    ignore_failure(window.set_focus());
  });
}

void GeometryTracker::record(const Window& window, const WindowEvent& event) {
  const auto update_entry = [&](auto&& change) {
    table_.with_entries([&](GeometryEntries& entries) {
      if (auto entry = entries.find(window.label()); entry != entries.end()) change(entry->second);
    });
  };
  switch (event.kind) {
    case WindowEventKind::resized: {
      if (restore_guard_.restoring()) return;
      const bool maximized = window.is_maximized().value_or(false);
      const bool minimized = window.is_minimized().value_or(false);
      const bool fullscreen = window.is_fullscreen().value_or(false);
      if (maximized || minimized || fullscreen) return;
      const Size size = PlaceUnits(window).to_entry(event.size);
      update_entry([&](WindowGeometry& g) {
        g.width = size.width;
        g.height = size.height;
      });
      return;
    }
    case WindowEventKind::moved: {
      // Moves of a maximized window are recorded too: the position before maximizing
      // then lives on in prev_x/prev_y. Full screen is left where it came from, which
      // the position keeps.
      if (restore_guard_.restoring() || !window.knows_position()) return;
      if (window.is_minimized().value_or(false) || window.is_fullscreen().value_or(false)) return;
      const Point position = PlaceUnits(window).to_entry(event.position);
      update_entry([&](WindowGeometry& g) {
        // Before the first position seen, the window was where it is now as far as
        // anyone knows.
        g.prev_x = g.position_known ? g.x : position.x;
        g.prev_y = g.position_known ? g.y : position.y;
        g.x = position.x;
        g.y = position.y;
        g.position_known = true;
      });
      return;
    }
    case WindowEventKind::close_requested:
      update_entry([&](WindowGeometry& g) { ignore_failure(refresh_geometry(window, g, aspects_)); });
      return;
    default:
      return;
  }
}

Status GeometryTracker::save(const std::filesystem::path& folder, std::string_view file_name,
                             std::span<const std::shared_ptr<Window>> open_windows) {
  return table_.with_entries([&](GeometryEntries& entries) -> Status {
    for (const auto& window : open_windows) {
      auto entry = entries.find(window->label());
      if (entry == entries.end()) continue;
      if (auto refreshed = refresh_geometry(*window, entry->second, aspects_); !refreshed)
        return refreshed;
    }
    // A file the next start would ignore whole loses every window in it: the previous
    // file is worth more.
    const std::string text = format_geometry(entries);
    if (text.size() > geometry_file_limit)
      return fail("the geometry table's text is larger than the geometry file may be");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail(os_error(error).context("cannot create the geometry folder"));
    return replace_file(folder / std::filesystem::path(file_name), text);
  });
}

void track_window(const std::shared_ptr<GeometryTracker>& tracker, Window& window,
                  const DisplaysQuery& displays) {
  tracker->restore(window, displays);
  tracker->table().with_entries(
      [&](GeometryEntries& entries) { entries.try_emplace(window.label()); });
  // The window owns its listeners, so it outlives every call that reaches this one.
  window.add_listener(
      [tracker, &window](const WindowEvent& event) { tracker->record(window, event); });
}

}  // namespace ravelin

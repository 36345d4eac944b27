#pragma once
// One remembered window and the set of aspects the memory keeps of it.

#include <cstdint>

namespace ravelin {

// Sizes are the content area, positions the outer frame, all in the unit in which the
// desktop lays windows out (Window::place_unit): physical pixels on Windows, logical
// ones with GTK.
struct WindowGeometry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  // Where the window was before the last recorded move; a maximized window goes back
  // there when it is restored.
  std::int32_t prev_x = 0;
  std::int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  // Whether x and y are a place the window was seen at. A window whose desktop never says
  // where it is (Wayland) records none; a position recorded elsewhere stays as it was.
  bool position_known = true;

  friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

// A default-constructed entry is "nothing remembered yet": a window restored from it
// is recorded as it stands instead.
inline constexpr WindowGeometry default_window_geometry{};

// Bits of the aspects remembered and restored.
struct GeometryAspects {
  static constexpr std::uint32_t size = 1;      // width, height
  static constexpr std::uint32_t position = 2;  // x, y, prev_x, prev_y
  static constexpr std::uint32_t maximized = 4;
  static constexpr std::uint32_t visible = 8;  // and whether the window is shown
  static constexpr std::uint32_t decorations = 16;
  static constexpr std::uint32_t fullscreen = 32;
  static constexpr std::uint32_t all = 63;

  std::uint32_t bits = all;

  constexpr bool has(std::uint32_t aspect) const { return (bits & aspect) != 0; }
  friend bool operator==(const GeometryAspects&, const GeometryAspects&) = default;
};

}  // namespace ravelin

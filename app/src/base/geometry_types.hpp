#pragma once
// Plain geometry shared by the shell, the backends and the plug-ins.
// Window geometry and displays are in physical pixels unless a name says otherwise.

#include <cstdint>
#include <string>

namespace ravelin {

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Display {
  Rect area;          // the whole display
  Rect work_area;     // without panels and task bars
  double scale = 1.0; // physical pixels per logical pixel (DPI / 96)
  bool primary = false;
  std::string name;   // the system's name for it; may be empty
  friend bool operator==(const Display&, const Display&) = default;
};

}  // namespace ravelin

#pragma once
// Readable failure messages for points, sizes and rectangles.

#include <ostream>

#include "base/geometry_types.hpp"

namespace ravelin {

inline void PrintTo(const Rect& r, std::ostream* out) {
  *out << "{" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << "}";
}
inline void PrintTo(const Point& p, std::ostream* out) { *out << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const Size& s, std::ostream* out) { *out << s.width << " x " << s.height; }

}  // namespace ravelin

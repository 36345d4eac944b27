#pragma once
// Shared by the geometry tests: readable geometry in failure messages, a file's text.

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "geometry/window_geometry.hpp"

namespace ravelin {

inline void PrintTo(const WindowGeometry& g, std::ostream* out) {
  *out << "{" << g.width << "x" << g.height << " at " << g.x << "," << g.y << " prev " << g.prev_x
       << "," << g.prev_y << (g.maximized ? " maximized" : "") << (g.visible ? " visible" : "")
       << (g.decorated ? " decorated" : "") << (g.fullscreen ? " fullscreen" : "") << "}";
}

// The whole file, or "" when it cannot be read.
inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace ravelin

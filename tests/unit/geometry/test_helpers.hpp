#pragma once
// Shared by the geometry tests: readable geometry in failure messages, a file's text,
// what a folder holds.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/window_geometry.hpp"

namespace ravelin {

inline void PrintTo(const WindowGeometry& g, std::ostream* out) {
  *out << "{" << g.width << "x" << g.height << " at " << g.x << "," << g.y << " prev " << g.prev_x
       << "," << g.prev_y << (g.maximized ? " maximized" : "") << (g.visible ? " visible" : "")
       << (g.decorated ? " decorated" : "") << (g.fullscreen ? " fullscreen" : "")
       << (g.position_known ? "" : " position unknown") << "}";
}

// The whole file, or "" when it cannot be read.
inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names in a folder, sorted; a save leaves nothing in it but its file.
inline std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

}  // namespace ravelin

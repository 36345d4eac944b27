#pragma once
// What the areas' operations share: the window a command is about, and the JSON shapes
// of the shell's plain values.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/geometry_types.hpp"
#include "shell/app.hpp"
#include "shell/command_args.hpp"

namespace ravelin {

inline nlohmann::json to_json(Size s) { return {{"width", s.width}, {"height", s.height}}; }
inline nlohmann::json to_json(Point p) { return {{"x", p.x}, {"y", p.y}}; }

// The window named by the argument `label`, else the caller's own.
inline std::expected<std::shared_ptr<Window>, std::string> target_window(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto named, optional_text(c.operation, c.args, "label"));
  const std::string label = named.value_or(c.window_label);
  auto w = app.window(label);
  if (!w) return std::unexpected("window not found: " + label);
  return w;
}

}  // namespace ravelin

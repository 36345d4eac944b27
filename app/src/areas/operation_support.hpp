#pragma once
// What the areas' operations share: the window a command is about, the JSON shapes of the
// shell's plain values, and the objects one area hands another.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/geometry_types.hpp"
#include "shell/app.hpp"
#include "shell/command_args.hpp"

namespace ravelin {

using json = nlohmann::json;

// The areas' operations answer on the loop thread, where pages' messages arrive.
inline constexpr auto loop = CommandThread::loop;

inline json to_json(Size s) { return {{"width", s.width}, {"height", s.height}}; }
inline json to_json(Point p) { return {{"x", p.x}, {"y", p.y}}; }

// The window named by the argument `label`, else the caller's own.
inline Result<std::shared_ptr<Window>> target_window(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto named, optional_text(c.operation, c.args, "label"));
  const std::string label = named.value_or(c.window_label);
  auto w = app.window(label);
  if (!w) return fail("window not found: " + label);
  return w;
}

// The caller's image named by the argument `key`; null when it names none (images).
Result<std::shared_ptr<const Image>> optional_image(App& app, const Command& c, const char* key);

// What a chosen item of a menu that the window `owner`'s page made does (menus).
MenuHandler menu_chooser(App& app, const std::string& owner);

}  // namespace ravelin

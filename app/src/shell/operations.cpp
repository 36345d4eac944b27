/*
 * Gathers the areas' tables into one list and finds an operation's row by area and name.
 */
#include "shell/operations.hpp"

#include <algorithm>

namespace ravelin {

// The array is static because the returned span only points at it.
std::span<const OperationArea> shell_operation_areas() {
  static const OperationArea areas[] = {
      {"app", app_operations()},
      {"event", event_operations()},
      {"image", image_operations()},
      {"menu", menu_operations()},
      {"path", path_operations()},
      {"resources", resources_operations()},
      {"tray", tray_operations()},
      {"webview", webview_operations()},
      {"window", window_operations()},
  };
  return areas;
}

// The first area with the name decides: an operation it lacks gives null without a look at later
// areas.
const Operation* find_shell_operation(std::string_view area, std::string_view name) {
  for (const auto& a : shell_operation_areas()) {
    if (a.name != area) continue;
    const auto op = std::ranges::find(a.operations, name, &Operation::name);
    return op == a.operations.end() ? nullptr : &*op;
  }
  return nullptr;
}

}  // namespace ravelin

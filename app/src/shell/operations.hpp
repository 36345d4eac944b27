#pragma once
// The shell's own page operations, one table per area. Each row names the operation (the
// part after "<area>:"), the page interface's function for it (window.ravelin.<area>.
// <method>), where it runs and what answers it. The bridge answers exactly these rows,
// the page interface offers exactly these, and the permission table grants exactly these
// (a test holds the three together).

#include <span>
#include <string_view>

#include "shell/plugin.hpp"

namespace ravelin {

class App;

struct Operation {
  std::string_view name;    // "inner_size"
  std::string_view method;  // "innerSize"
  CommandThread thread;
  CommandResult (*run)(App&, const Command&);
};

struct OperationArea {
  std::string_view name;  // "window"
  std::span<const Operation> operations;
};

std::span<const OperationArea> shell_operation_areas();
// Null when the shell has no such area or the area no such operation.
const Operation* find_shell_operation(std::string_view area, std::string_view name);

// The areas' tables, each in the area's own file.
std::span<const Operation> app_operations();
std::span<const Operation> event_operations();
std::span<const Operation> window_operations();
std::span<const Operation> webview_operations();
std::span<const Operation> path_operations();
std::span<const Operation> image_operations();
std::span<const Operation> resources_operations();
std::span<const Operation> menu_operations();
std::span<const Operation> tray_operations();

}  // namespace ravelin

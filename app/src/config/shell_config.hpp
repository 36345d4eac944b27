#pragma once
// The program's whole configuration, compiled in. Nothing here is read at run time
// from a file, the environment or the command line.
//
// Only settings that some part of the program acts on are here. What is not here is
// the toolkit's or the web view's own behaviour, which the program keeps: an opaque
// top-level window with the system's frame and shadow that follows the system's light
// or dark look and may be captured, no tray icon at start, the runtime installed on
// the system with its own defaults (scroll bars, background throttling, no extensions),
// and no content-security policy or extra headers on the local content. The content
// folder and the packaging icons are the build's inputs (RAVELIN_CONTENT_DIR,
// packaging/), not settings of the running program.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin {

inline constexpr std::string_view main_window_label = "main";

struct WindowSpec {
  std::string label;
  bool create_at_start = false;
  std::string start_page;  // path within the compiled-in content
  std::string title;

  // Logical pixels.
  double inner_width = 0;
  double inner_height = 0;
  std::optional<double> min_inner_width, min_inner_height;
  std::optional<double> max_inner_width, max_inner_height;
  std::optional<double> x, y;
  bool centred = false;

  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorated = true;
  bool visible = true;
  bool focus_on_create = true;
  bool focusable = true;
  bool maximized = false;
  bool fullscreen = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool on_all_desktops = false;

  // Web view.
  bool file_drop_events = true;
  bool zoom_hotkeys = false;
  std::optional<std::string> user_agent;
  bool private_browsing = false;
  std::optional<std::string> data_folder;
  std::optional<std::string> browser_arguments;
  std::optional<std::string> proxy;
  bool secure_local_scheme = false;
  std::optional<bool> dev_tools;
  bool scripts_disabled = false;
  bool autofill = true;
};

struct WindowIcon {
  static constexpr std::uint32_t width = 32;
  static constexpr std::uint32_t height = 32;
  std::array<std::uint8_t, width * height * 4> rgba{};  // rows from the top
};

struct ShellConfig {
  std::string product_name;
  std::string version;
  std::string identifier;

  std::vector<WindowSpec> windows;
  bool inject_page_api = false;
  WindowIcon default_window_icon;

  const WindowSpec* window(std::string_view label) const;
};

// The program's configuration, with every value fixed.
ShellConfig make_shell_config();

}  // namespace ravelin

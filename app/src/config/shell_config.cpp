/*
 * Builds the configuration by value from compiled-in constants: make_shell_config fills in the
 * identity strings, the single main window's spec and the icon pixels. The lookup by label then
 * searches that list of specs. The result owns its strings and pixels, so each call gives an
 * independent copy.
 */
#include "config/shell_config.hpp"

#include <algorithm>
#include <cstring>

#include "config/identity.hpp"

namespace ravelin {

// Decoded from app/icons/32x32.png at build time.
extern const std::uint8_t default_window_icon_rgba[WindowIcon::width * WindowIcon::height * 4];

namespace {

// Settings marked "not set" leave the shell's or the web view's own default in force.
WindowSpec main_window() {
  return WindowSpec{
      .label = std::string(main_window_label),
      .create_at_start = true,
      .start_page = "index.html",
      .title = identity::product_name,

      .inner_width = 1200,
      .inner_height = 800,
      .min_inner_width = 900,
      .min_inner_height = 600,
      .max_inner_width = std::nullopt,
      .max_inner_height = std::nullopt,
      .x = std::nullopt,
      .y = std::nullopt,
      .centred = true,

      .resizable = true,
      .maximizable = true,
      .minimizable = true,
      .closable = true,
      .decorated = true,
      .visible = true,
      .focus_on_create = true,
      .focusable = true,
      .maximized = false,
      .fullscreen = false,
      .always_on_top = false,
      .always_on_bottom = false,
      .skip_taskbar = false,
      .on_all_desktops = false,

      .file_drop_events = true,
      .zoom_hotkeys = false,
      .user_agent = std::nullopt,
      .private_browsing = false,
      .data_folder = std::nullopt,
      .browser_arguments = std::nullopt,
      .proxy = std::nullopt,
      .secure_local_scheme = false,
      .dev_tools = std::nullopt,
      .scripts_disabled = false,
      .autofill = true,
  };
}

}  // namespace

const WindowSpec* ShellConfig::window(std::string_view label) const {
  auto it = std::ranges::find(windows, label, &WindowSpec::label);
  // The pointer leads into the windows vector, so it is valid only while this ShellConfig lives
  // and the vector is not changed. Null means that no window has the label; among duplicates the
  // first wins.
  return it == windows.end() ? nullptr : &*it;
}

ShellConfig make_shell_config() {
  ShellConfig c;
  c.product_name = identity::product_name;
  c.version = identity::version;
  c.identifier = identity::identifier;

  c.windows = {main_window()};
  c.inject_page_api = true;
  // Copies 32 * 32 * 4 = 4096 bytes; the source array is declared from the same WindowIcon
  // dimensions, so both sizes agree.
  std::memcpy(c.default_window_icon.rgba.data(), default_window_icon_rgba, c.default_window_icon.rgba.size());
  return c;
}

}  // namespace ravelin

#pragma once
// A tray icon in the system's notification area, as a backend shows it (Port::
// create_tray_icon). Every call is made on the loop thread; the icon goes when destroyed.
// Part of what a backend provides (port.hpp lists it all).

#include <filesystem>
#include <functional>
#include <string>

#include "base/error.hpp"
#include "port/page_values.hpp"

namespace ravelin {

struct TrayHandlers {
  MenuHandler on_menu;                               // an item of its menu was chosen
  std::function<void(std::string_view button)> on_click;  // "left", "right", "middle"
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual Status set_icon(const Image* icon) = 0;       // null: none
  virtual Status set_menu(const MenuLayout* menu) = 0;    // null: none
  virtual Status set_tooltip(const std::string& text) = 0;
  virtual Status set_title(const std::string& text) = 0;
  virtual Status set_visible(bool visible) = 0;
  // Whether a left click opens the menu (else it is reported as a click).
  virtual Status set_menu_on_left_click(bool on) = 0;
  // Where the icon's picture may be written for the system to read.
  virtual Status set_temp_dir(const std::filesystem::path& folder) = 0;
};

}  // namespace ravelin

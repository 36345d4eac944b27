#pragma once
// What the web view is created with, decided once for every backend that can apply it:
// the browser arguments, the settings in the order they are applied, and the texts the
// user sees when the web view runtime is missing.

#include <string>
#include <string_view>
#include <vector>

#include "config/shell_config.hpp"

namespace ravelin {

// One string, arguments separated by single spaces. The window's own
// browser_arguments replace it whole.
std::string browser_arguments(const WindowSpec& definition);

enum class WebViewSetting {
  status_bar,
  default_context_menus,
  zoom_control,
  dev_tools,
  scripts,
  user_agent,
  general_autofill,
  pinch_zoom,
  swipe_navigation,
  non_client_region_support,
};

struct SettingValue {
  WebViewSetting setting;
  bool on = false;
  std::string text;  // user_agent only
  friend bool operator==(const SettingValue&, const SettingValue&) = default;
};

// The settings to apply, in this order. A setting the window leaves to the runtime (the
// user agent when none is set; the browser's accelerator keys, which stay on) is not
// in the list.
std::vector<SettingValue> web_view_settings(const WindowSpec& definition);

// The dialog shown, before any page loads, when no web view runtime is usable.
struct MissingRuntimeDialog {
  std::string title;
  std::string content;  // with the dialog's hyperlink markup
  std::string link;     // the hyperlink's address
};
MissingRuntimeDialog missing_runtime_dialog();

// The description of the window creation's failure once that dialog is closed.
inline constexpr std::string_view missing_runtime_error = "Could not find the webview runtime, make sure it is installed";

}  // namespace ravelin

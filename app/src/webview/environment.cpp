/*
 * Derives from a window's definition the argument string and the settings list for its web view,
 * and builds the text of the missing-runtime dialog. The functions share no state and apply
 * nothing themselves; they return values for the caller to use.
 */
#include "webview/environment.hpp"

namespace ravelin {
namespace {

// Microsoft's download page of the WebView2 runtime.
constexpr std::string_view runtime_download_page = "https://developer.microsoft.com/microsoft-edge/webview2/";

}  // namespace

std::string browser_arguments(const WindowSpec& definition) {
  // Returned before the proxy is looked at: a window with its own arguments has to name its proxy
  // in them.
  if (definition.browser_arguments) return *definition.browser_arguments;
  // Media may play with sound without a gesture in every web view of the program.
  std::string arguments =
      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection"
      " --autoplay-policy=no-user-gesture-required";
  if (definition.proxy) arguments += " --proxy-server=" + *definition.proxy;
  return arguments;
}

std::vector<SettingValue> web_view_settings(const WindowSpec& definition) {
  using enum WebViewSetting;
  // zoom_hotkeys drives both zoom_control here and pinch_zoom below. dev_tools stays off unless
  // the window sets it.
  std::vector<SettingValue> settings{
      {status_bar, false, {}},
      {default_context_menus, true, {}},
      {zoom_control, definition.zoom_hotkeys, {}},
      {dev_tools, definition.dev_tools.value_or(false), {}},
      {scripts, !definition.scripts_disabled, {}},
  };
  // Added between the two groups because the list's order is the order of applying.
  if (definition.user_agent) settings.push_back({user_agent, true, *definition.user_agent});
  settings.insert(settings.end(), {
                                      {general_autofill, definition.autofill, {}},
                                      {pinch_zoom, definition.zoom_hotkeys, {}},
                                      {swipe_navigation, false, {}},
                                      {non_client_region_support, true, {}},
                                  });
  return settings;
}

MissingRuntimeDialog missing_runtime_dialog() {
  // The address goes into the markup twice, as target and as visible text, and once more by itself
  // in the link field.
  const std::string link(runtime_download_page);
  return {
      "Error",
      "Could not find the WebView2 Runtime.\n\n"
      "Make sure it is installed or download it from <a href=\"" + link + "\">" + link + "</a>\n\n"
      "You may have it installed on another user account, but it is not available for this one.\n",
      link,
  };
}

}  // namespace ravelin

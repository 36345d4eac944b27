/*
 * Checks what the shell derives for WebView2 from a window's definition, namely the browser
 * argument string and the ordered list of settings, and the dialog for a missing runtime. The
 * tests start from the main window of the built-in configuration; those that vary an option change
 * a copy, so the shared definition stays as it was. Results are compared whole, so an extra, lost
 * or moved entry fails as surely as a wrong value.
 */
#include "webview/environment.hpp"

#include <gtest/gtest.h>

namespace ravelin {
namespace {

const WindowSpec& main_window() {
  // Static, so that the reference handed out stays valid after the call; the configuration is
  // built once, at the first use.
  static const ShellConfig config = make_shell_config();
  return *config.window(main_window_label);
}

TEST(BrowserArguments, DefaultsProxyAndTheWindowsOwnString) {
  struct Case {
    const char* name;
    std::optional<std::string> arguments, proxy;
    std::string expected;
  };
  const std::string defaults =
      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required";
  const Case cases[] = {
      {"the main window", std::nullopt, std::nullopt, defaults},
      {"a proxy comes last", std::nullopt, "socks5://127.0.0.1:1080",
       defaults + " --proxy-server=socks5://127.0.0.1:1080"},
      {"the window's own arguments replace all three parts", "--lang=de", "http://proxy:8080", "--lang=de"},
  };
  // An unset optional and a set one differ: with arguments set, neither the defaults nor the proxy
  // is added, so "--lang=de" comes back alone although a proxy is given.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowSpec definition = main_window();
    definition.browser_arguments = c.arguments;
    definition.proxy = c.proxy;
    EXPECT_EQ(browser_arguments(definition), c.expected);
  }
}

TEST(WebViewSettings, MainWindowGetsEverySettingInOrder) {
  using enum WebViewSetting;
  const std::vector<SettingValue> expected{
      {status_bar, false, {}},        {default_context_menus, true, {}}, {zoom_control, false, {}},
      {dev_tools, false, {}},         {scripts, true, {}},               {general_autofill, true, {}},
      {pinch_zoom, false, {}},        {swipe_navigation, false, {}},     {non_client_region_support, true, {}},
  };
  EXPECT_EQ(web_view_settings(main_window()), expected);
}

TEST(WebViewSettings, FollowTheWindowsWebViewOptions) {
  WindowSpec definition = main_window();
  // This one option drives two settings, zoom_control and pinch_zoom, and both turn true below.
  definition.zoom_hotkeys = true;
  definition.scripts_disabled = true;
  definition.autofill = false;
  // A user agent adds an entry between scripts and general_autofill, making ten; without one the
  // list has nine and no empty placeholder.
  definition.user_agent = "Agent/1";
  const auto settings = web_view_settings(definition);
  using enum WebViewSetting;
  const std::vector<SettingValue> expected{
      {status_bar, false, {}},      {default_context_menus, true, {}}, {zoom_control, true, {}},
      {dev_tools, false, {}},       {scripts, false, {}},              {user_agent, true, "Agent/1"},
      {general_autofill, false, {}}, {pinch_zoom, true, {}},           {swipe_navigation, false, {}},
      {non_client_region_support, true, {}},
  };
  EXPECT_EQ(settings, expected);
}

TEST(MissingRuntimeDialog, ThreeParagraphsWithTheDownloadLinkAndOneFinalLineBreak) {
  const auto dialog = missing_runtime_dialog();
  EXPECT_EQ(dialog.title, "Error");
  EXPECT_TRUE(dialog.link.starts_with("https://")) << dialog.link;
  // The link comes from the dialog itself, so the address can change without touching this test,
  // but it must appear both as the target and as the visible text.
  EXPECT_EQ(dialog.content,
            "Could not find the WebView2 Runtime.\n\n"
            "Make sure it is installed or download it from <a href=\"" + dialog.link + "\">" + dialog.link + "</a>\n\n"
            "You may have it installed on another user account, but it is not available for this one.\n");
}

}  // namespace
}  // namespace ravelin

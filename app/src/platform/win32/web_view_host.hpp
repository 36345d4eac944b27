#pragma once
// The WebView2 web view inside a window: the environment with the program's arguments,
// language and data folder, created through the runtime found for this process, the
// controller filling the window's content area, and the settings.

#include <windows.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "config/shell_config.hpp"
#include "platform/win32/com.hpp"
#include "platform/win32/web_traffic.hpp"
#include "platform/win32/webview2.hpp"
#include "shell/port.hpp"

namespace ravelin {

// Tells the user that no runtime is usable, with a link to its download page, and
// waits until the dialog is closed.
void show_missing_runtime_dialog();

// The user's display language as a locale name ("en-US", or a neutral "de"); empty
// when the system cannot name it.
std::wstring user_language();

class WebViewHost {
 public:
  // Creates the environment (with `data_folder` as its user data folder, or the
  // runtime's default) and the controller in `parent`, waiting on the loop for both,
  // applies the window's settings and starts the web view's traffic with the program,
  // serving the window's private origin `origin`.
  // `post_to_loop` runs a task later on the loop, from any thread.
  static Result<std::unique_ptr<WebViewHost>> create(HWND parent, const WindowSpec& definition,
                                                     const std::optional<std::filesystem::path>& data_folder,
                                                     const LocalOrigin& origin, WebViewSetup setup,
                                                     WebTraffic::PostToLoop post_to_loop);
  ~WebViewHost() { close(); }
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;

  // Makes the web view fill the parent's content area.
  void fit(HWND parent);
  // Lets the web view place its pop-ups (menus, pickers) after the window moved.
  void parent_moved();
  void focus();
  void navigate(const std::string& url);
  void evaluate_script(const std::string& script);
  void close();

 private:
  WebViewHost() = default;

  ComRef<webview2::ICoreWebView2Controller> controller_;
  ComRef<webview2::ICoreWebView2> web_view_;
  std::shared_ptr<WebTraffic> traffic_;
};

}  // namespace ravelin

#pragma once
// The WebView2 web view inside a window: the environment with the program's arguments,
// language and data folder, created through the runtime found for this process, the
// controller filling the window's content area, and the settings.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "config/shell_config.hpp"
#include "platform/win32/com.hpp"
#include "platform/win32/web_traffic.hpp"
#include "platform/win32/webview2.hpp"
#include "port/port.hpp"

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
  //
  // When the runtime's browser process ends (a crash, the system ending it), the web
  // view is dead for good: it is made again in the same window, with a new environment,
  // and goes to the start page. It is made again at most once a minute; a browser that
  // ends again sooner is left closed, rather than restarted without end.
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
  // What the web view is made from, kept to make it again.
  struct Recipe {
    HWND parent;
    WindowSpec definition;
    std::optional<std::filesystem::path> data_folder;
    LocalOrigin origin;
    WebViewSetup setup;
    WebTraffic::PostToLoop post_to_loop;
  };
  // One web view and what serves it, from one environment.
  struct Parts {
    ComRef<webview2::ICoreWebView2Controller> controller;
    ComRef<webview2::ICoreWebView2> web_view;
    std::shared_ptr<WebTraffic> traffic;
    void close();
  };

  WebViewHost() = default;
  // Makes a web view, waiting on the loop; `on_browser_exited` is called on the loop
  // thread when its browser process has ended.
  static Result<Parts> make(const Recipe& recipe, std::function<void()> on_browser_exited);
  // What the web view of this generation calls when its browser process has ended.
  std::function<void()> browser_exit_handler(std::uint64_t generation);
  void browser_exited(std::uint64_t generation);

  std::shared_ptr<const Recipe> recipe_;
  Parts parts_;
  // The web views made so far; the last one is the current one.
  std::uint64_t generation_ = 0;
  std::optional<std::chrono::steady_clock::time_point> remade_at_;
  // Held weakly by what the web view calls back later: gone with the host.
  std::shared_ptr<WebViewHost*> self_ = std::make_shared<WebViewHost*>(this);
};

}  // namespace ravelin

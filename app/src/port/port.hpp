#pragma once
// What a backend provides, declared in this folder and nowhere else; each backend
// (platform/<name>/) defines it, and platform/README.md is the guide to writing one:
//
//   port.hpp              the Port: event loop, windows with their web view, displays,
//                         folders, the system's handlers and random source
//   window.hpp            the Window a Port creates, its queries, commands, notifications
//   page_values.hpp       the plain values handed to the toolkit: pictures and menus
//   tray_icon.hpp         a tray icon (Port::create_tray_icon)
//   known_folder.hpp      the folders a Port knows (Port::known_folder)
//   instance_channel.hpp  the single-instance lock and hand-off, the working directory
//   read_file.hpp         reading a regular file safely
//   replace_file.hpp      replacing a file whole
//   context_thread.hpp    the start-up thread with its large stack
//
// A fake port under tests/ implements the Port too, so the shell and the plug-ins run
// without a display.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/local_origin.hpp"
#include "config/shell_config.hpp"
#include "origin/origin_response.hpp"
#include "base/error.hpp"
#include "base/geometry_types.hpp"
#include "port/known_folder.hpp"
#include "port/page_values.hpp"
#include "port/tray_icon.hpp"
#include "port/window.hpp"

namespace ravelin {

// Exit status of a fatal start-up failure.
inline constexpr int fatal_status = 101;

// One message from a page to the program.
struct BridgeMessage {
  std::string window_label;
  std::string webview_label;
  std::string page_url;  // established by the backend, never taken from what the page wrote
  std::string body;      // the JSON text the page sent
};

// Answers a bridge message: a JSON result text or an error text. std::nullopt drops the
// message: the page gets no answer at all. Called once, on the loop thread.
using BridgeAnswer = std::optional<std::expected<std::string, std::string>>;
using BridgeResponder = std::function<void(BridgeAnswer)>;

// Answers a request for the private origin. Called once, on the loop thread.
using OriginResponder = std::function<void(OriginResponse)>;

struct WebViewSetup {
  // On the window's private origin: the port's local_origin(), in the secure form when the
  // window's definition asks for it (window_origin).
  std::string start_url;
  // The web view's own folders: the window's data_folder, else the application's
  // identifier; a relative one lies under the user's data and cache folders.
  std::string data_folder;
  // Injected, in this order, into every top-level document before the page's scripts.
  std::vector<std::string> page_scripts;
  // Both are called on the loop thread.
  std::function<void(BridgeMessage, BridgeResponder)> on_message;
  std::function<void(std::string url, OriginResponder)> on_origin_request;
};

class Port {
 public:
  virtual ~Port() = default;

  virtual const LocalOrigin& local_origin() const = 0;

  // Creates the event loop on the calling (main) thread. Runs before the plug-ins'
  // set-up, so it must not start the toolkit: a later launch that hands off ends
  // without having started it.
  virtual Status init_loop() = 0;
  // Starts the toolkit and runs the loop until quit_loop, returning its status;
  // on_ready runs once the loop is running. Fails, without running on_ready, when the
  // toolkit cannot start (no display): a fatal start-up failure.
  virtual Result<int> run_loop(std::function<void()> on_ready) = 0;
  virtual void quit_loop(int status) = 0;
  // Thread-safe: runs the task on the loop thread.
  virtual void post(std::function<void()> task) = 0;
  virtual bool on_loop_thread() const = 0;

  // Creates a window and its web view from the definition, centred as it asks, and
  // starts loading setup.start_url. The window is created hidden: the shell shows it
  // once the plug-ins have seen it, so a remembered geometry is in place before the
  // user sees the window.
  virtual Result<std::shared_ptr<Window>> create_window(const WindowSpec& definition,
                                                        const WindowIcon& icon,
                                                        WebViewSetup setup) = 0;
  virtual Result<std::vector<Display>> displays() const = 0;
  // The mouse pointer's position on the desktop, physical pixels.
  virtual Result<Point> cursor_position() const = 0;
  // Nothing when this system has no such folder.
  virtual std::optional<std::filesystem::path> known_folder(KnownFolder folder) const = 0;

  // Thread-safe: opens the address with the system's default handler.
  virtual Status open_with_system(const std::string& uri) = 0;
  // Thread-safe: shows the file manager with the item selected in its folder.
  virtual Status reveal_in_folder(const std::filesystem::path& item) = 0;

  // Decodes a picture file's bytes (PNG, JPEG, ICO, ...) with the system's image library.
  virtual Result<Image> decode_image(std::span<const std::uint8_t> bytes) const = 0;
  // A new, empty tray icon; its handlers are called on the loop thread.
  virtual Result<std::unique_ptr<TrayIcon>> create_tray_icon(const std::string& id, TrayHandlers handlers) = 0;
  virtual Status random_bytes(std::span<std::uint8_t> out) = 0;

  // Releases what the backend holds so that the process may end at once.
  virtual void cleanup_before_exit() = 0;

  // Some systems end the process as soon as the program has answered the end of the
  // session (Windows, after WM_ENDSESSION), without waiting for the loop to end. Such a
  // backend calls `end` on the loop thread before it answers: the program ends in order
  // there, as at the end of the loop, and the loop then ends with status 0. Given before
  // run_loop. A backend whose system lets the loop end first has no use for it.
  virtual void on_session_end(std::function<void()>) {}
};

}  // namespace ravelin

// Contract for the page scripts: before any of WebViewSetup::page_scripts runs, the
// backend defines the non-enumerable function window.__ravelin_ipc(text), which sends
// `text` to the program and returns a promise that resolves with the parsed JSON result
// or rejects with the error text. A dropped message leaves the promise pending.

#include "platform/gtk/gtk_port.hpp"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>

#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/timeline.hpp"
#include "config/identity.hpp"
#include "platform/gtk/displays.hpp"
#include "platform/gtk/native_window.hpp"
#include "platform/gtk/launch.hpp"
#include "platform/gtk/pictures.hpp"
#include "platform/gtk/reveal.hpp"
#include "platform/gtk/tray.hpp"
#include "webview/data_folder.hpp"

namespace ravelin {
namespace {

// WebKit makes its sandbox's sockets under the user's runtime folder and aborts the
// whole process when it cannot. A runtime folder that is not a usable folder (a stale or
// mistyped XDG_RUNTIME_DIR) is dropped before the toolkit starts, so that GLib falls
// back to the user's cache folder as it does when the variable is unset.
void drop_unusable_runtime_folder() {
  const char* folder = g_getenv("XDG_RUNTIME_DIR");
  if (!folder || !*folder) return;
  struct stat info {};
  if (stat(folder, &info) == 0 && S_ISDIR(info.st_mode) && access(folder, W_OK | X_OK) == 0) return;
  g_unsetenv("XDG_RUNTIME_DIR");
}

// WebKit's sandbox lets the web process reach the compositor only at the socket named
// relative to the runtime folder ($XDG_RUNTIME_DIR/$WAYLAND_DISPLAY); named by a full
// path, as some desktops and launchers name it, the web process finds no display and the
// program ends. Such a socket is given its name in the runtime folder instead, through a
// link there when it lies elsewhere. The link's name is the same for every launch on that
// socket, so launches replace it rather than add to the folder.
void name_wayland_socket_in_runtime_folder() {
  const std::string display = g_getenv("WAYLAND_DISPLAY") ? g_getenv("WAYLAND_DISPLAY") : "";
  if (!display.starts_with('/')) return;
  std::error_code socket_error, folder_error, error;
  const auto socket = std::filesystem::weakly_canonical(display, socket_error);
  const auto folder = std::filesystem::weakly_canonical(g_get_user_runtime_dir(), folder_error);
  if (socket_error || folder_error) return;
  if (socket.parent_path() == folder) {
    g_setenv("WAYLAND_DISPLAY", socket.filename().c_str(), TRUE);
    return;
  }
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(socket.string()));
  const std::string name = std::string(identity::identifier) + "-wayland-" + hash;
  const auto temporary = folder / (name + "." + std::to_string(getpid()));
  std::filesystem::create_symlink(socket, temporary, error);
  if (!error) std::filesystem::rename(temporary, folder / name, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return;
  }
  g_setenv("WAYLAND_DISPLAY", name.c_str(), TRUE);
}

}  // namespace

Result<int> GtkPort::run_loop(std::function<void()> on_ready) {
  drop_unusable_runtime_folder();
  name_wayland_socket_in_runtime_folder();
  // The desktop matches windows to the program's desktop entry by these (WM_CLASS on X11,
  // the app id on Wayland): both are the identifier, as the entry's StartupWMClass is.
  g_set_prgname(identity::identifier);
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot start GTK: cannot open the display");
  gdk_set_program_class(identity::identifier);  // starting GTK sets it from the name, capitalised
  mark_timeline("toolkit started");
  if (quit_requested_) return exit_status_;
  post(std::move(on_ready));
  gtk_main();
  return exit_status_;
}

void GtkPort::quit_loop(int status) {
  if (!on_loop_thread()) {
    post([this, status] { quit_loop(status); });
    return;
  }
  exit_status_ = status;
  quit_requested_ = true;
  if (gtk_main_level() > 0) gtk_main_quit();
}

Result<std::shared_ptr<Window>> GtkPort::create_window(const WindowSpec& definition, const WindowIcon& icon,
                                                       WebViewSetup setup) {
  if (!gdk_display_get_default()) return fail("cannot create the window " + definition.label + ": no display is open");
  RAVELIN_TRY_SET(auto data, prepare_webview_folder(*known_folder(KnownFolder::local_data), setup.data_folder));
  RAVELIN_TRY_SET(auto cache, prepare_webview_folder(*known_folder(KnownFolder::cache), setup.data_folder));

  const std::string start_url = setup.start_url;
  RAVELIN_TRY_SET(auto web_view, WebViewHost::create(definition, {definition.label, data, cache, origin_.scheme}, std::move(setup)));
  // The web process starts with the load: it comes up while the window is made and
  // shown, not after.
  web_view->load(start_url);
  RAVELIN_TRY_SET(auto window, NativeWindow::create(definition, icon, std::move(web_view)));
  windows_.push_back(window);
  return std::shared_ptr<Window>(window);
}

Result<std::vector<Display>> GtkPort::displays() const { return all_displays(); }

Result<Point> GtkPort::cursor_position() const { return pointer_position(); }

// Any thread: the handler is started with the desktop's startup id, so that it comes to the
// front (launch.hpp).
Status GtkPort::open_with_system(const std::string& uri) { return launch_default_handler(uri); }

Status GtkPort::reveal_in_folder(const std::filesystem::path& item) { return reveal_with_file_manager(item); }

Result<Image> GtkPort::decode_image(std::span<const std::uint8_t> bytes) const { return decode_picture(bytes); }

Result<std::unique_ptr<TrayIcon>> GtkPort::create_tray_icon(const std::string& id, TrayHandlers handlers) {
  return make_tray_icon(id, std::move(handlers));
}

void GtkPort::cleanup_before_exit() {
  // Normally the last window is gone by now; one still open is closed with its web view.
  for (auto& weak : windows_)
    if (auto window = weak.lock()) window->close_quietly();
  windows_.clear();
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
}

}  // namespace ravelin

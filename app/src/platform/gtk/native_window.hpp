#pragma once
// A GTK top-level window holding one web view. Queries and commands are in physical
// pixels: GTK's are logical, scaled by the window's scale factor.

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtk/gtk.h>

#include "config/shell_config.hpp"
#include "port/window.hpp"
#include "platform/gtk/web_view_host.hpp"

namespace ravelin {

class NativeWindow final : public Window, public std::enable_shared_from_this<NativeWindow> {
 public:
  // Opens the window around the web view, centred on the primary display as the
  // definition asks. It stays hidden: the shell shows it once the plug-ins have had
  // their say (a remembered geometry is applied before the user sees the window).
  static Result<std::shared_ptr<NativeWindow>> create(const WindowSpec& definition,
                                                       const WindowIcon& icon,
                                                       std::unique_ptr<WebViewHost> web_view);
  ~NativeWindow() override;

  // Destroys the window without notifying anyone (the program is ending).
  void close_quietly();
  GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }
  WebViewHost* web_view() const { return web_view_.get(); }

  const std::string& label() const override { return label_; }
  // GDK lays windows out in logical pixels on every display server.
  PlaceUnit place_unit() const override { return PlaceUnit::logical; }
  bool knows_position() const override;
  Result<Size> inner_size() const override;
  Result<Size> outer_size() const override;
  Result<Point> inner_position() const override;
  Result<Point> outer_position() const override;
  Result<double> scale_factor() const override;
  Result<bool> is_maximized() const override;
  Result<bool> is_minimized() const override;
  Result<bool> is_visible() const override;
  Result<bool> is_decorated() const override;
  Result<bool> is_fullscreen() const override;
  Result<bool> is_focused() const override;
  Result<bool> is_resizable() const override;
  Result<std::string> title() const override;
  Result<bool> is_maximizable() const override;
  Result<bool> is_minimizable() const override;
  Result<bool> is_closable() const override;
  Result<bool> is_enabled() const override;
  Result<bool> is_always_on_top() const override;
  Result<std::string> theme() const override;
  Status set_menu(const MenuLayout* menu, MenuHandler on_choose) override;
  Status popup_menu(const MenuLayout& menu, std::optional<Point> at, MenuHandler on_choose) override;

  Status set_decorations(bool on) override;
  Status set_outer_position(Point position) override;
  Status set_inner_size(Size size) override;
  Status maximize() override;
  Status unmaximize() override;
  Status unminimize() override;
  Status set_fullscreen(bool on) override;
  Status show() override;
  Status set_focus() override;
  void take_activation_token(std::string token) override;

  void evaluate_script(std::string script) override;
  void add_listener(Listener listener) override;

 private:
  NativeWindow(std::string label, GtkWidget* window, std::unique_ptr<WebViewHost> web_view);

  Error destroyed_error() const;
  // Runs a query or a command on the live window; a destroyed one fails.
  template <class F>
  Result<std::invoke_result_t<F>> query(F f) const {
    if (!window_) return std::unexpected(destroyed_error());
    return f();
  }
  template <class F>
  Status command(F f) {
    if (!window_) return std::unexpected(destroyed_error());
    f();
    return {};
  }
  int scale() const;
  void notify(const WindowEvent& event);

  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_settled(gpointer self);
  void wait_until_settled();
  void report_settled();
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_page_full_screen(WebKitWebView*, gpointer self);
  static gboolean on_page_leaves_full_screen(WebKitWebView*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  std::string label_;
  GtkWidget* window_;  // null once destroyed
  std::unique_ptr<WebViewHost> web_view_;
  GdkWindowState state_ = static_cast<GdkWindowState>(0);
  struct Place {
    Point position;
    Size size;
  };
  Place place_now() const;
  // A page's element in full screen: WebKit makes the whole window full screen for it.
  // That is the page's, not the window's: the window reports, and the geometry memory
  // keeps, its own state and rectangle from under it (held here while it lasts).
  std::optional<Place> page_full_screen_;
  std::optional<Point> last_position_;
  std::optional<Size> last_size_;
  guint settle_source_ = 0;
  bool mapping_ = false;  // mapped, and not settled since
  bool came_up_ = false;  // mapped once already
  std::vector<Listener> listeners_;
  GtkWidget* menu_bar_ = nullptr;  // above the web view, in the window's box
  GtkWidget* popup_ = nullptr;     // the last menu popped up, attached to the window
};

}  // namespace ravelin

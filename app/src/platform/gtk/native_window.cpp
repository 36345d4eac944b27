#include "platform/gtk/native_window.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include <gdk/gdkwayland.h>

#include "config/centring.hpp"
#include "platform/gtk/displays.hpp"
#include "platform/gtk/focus_time.hpp"
#include "platform/gtk/menus.hpp"

namespace ravelin {
namespace {

int logical(double physical, double scale) { return static_cast<int>(std::lround(physical / scale)); }

void set_size_limits(GtkWindow* window, const WindowSpec& definition) {
  GdkGeometry limits{};
  int hints = 0;
  if (definition.min_inner_width || definition.min_inner_height) {
    limits.min_width = static_cast<int>(std::lround(definition.min_inner_width.value_or(0)));
    limits.min_height = static_cast<int>(std::lround(definition.min_inner_height.value_or(0)));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (definition.max_inner_width || definition.max_inner_height) {
    limits.max_width = definition.max_inner_width ? static_cast<int>(std::lround(*definition.max_inner_width)) : INT_MAX;
    limits.max_height = definition.max_inner_height ? static_cast<int>(std::lround(*definition.max_inner_height)) : INT_MAX;
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints) gtk_window_set_geometry_hints(window, nullptr, &limits, static_cast<GdkWindowHints>(hints));
}

void apply_flags(GtkWindow* window, const WindowSpec& definition) {
  gtk_window_set_resizable(window, definition.resizable);
  gtk_window_set_decorated(window, definition.decorated);
  gtk_window_set_deletable(window, definition.closable);
  gtk_window_set_accept_focus(window, definition.focusable);
  gtk_window_set_focus_on_map(window, definition.focus_on_create);
  gtk_window_set_keep_above(window, definition.always_on_top);
  gtk_window_set_keep_below(window, definition.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, definition.skip_taskbar);
  if (definition.on_all_desktops) gtk_window_stick(window);
  if (definition.maximized) gtk_window_maximize(window);
  if (definition.fullscreen) gtk_window_fullscreen(window);
}

void set_icon(GtkWindow* window, const WindowIcon& icon) {
  GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                icon.height, icon.width * 4);
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);
  g_bytes_unref(pixels);
}

}  // namespace

NativeWindow::NativeWindow(std::string label, GtkWidget* window, std::unique_ptr<WebViewHost> web_view)
    : label_(std::move(label)), window_(window), web_view_(std::move(web_view)) {}

Result<std::shared_ptr<NativeWindow>> NativeWindow::create(const WindowSpec& definition,
                                                             const WindowIcon& icon,
                                                             std::unique_ptr<WebViewHost> web_view) {
  auto primary = primary_display();
  if (!primary) return fail(std::move(primary).error().context("cannot create the window " + definition.label));

  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, definition.title.c_str());

  // GTK and the window manager add the frame after the window is mapped, so the frame
  // cannot be measured here: the window is centred as if it had none.
  const Placement placement = centre_window(
      definition, {primary->area, primary->work_area, primary->scale, std::nullopt});
  const double scale = primary->scale;
  gtk_window_set_default_size(window, logical(placement.inner_physical.width, scale),
                              logical(placement.inner_physical.height, scale));
  set_size_limits(window, definition);
  if (definition.centred)
    gtk_window_move(window, static_cast<int>(std::lround(placement.x)),
                    static_cast<int>(std::lround(placement.y)));
  else if (definition.x && definition.y)
    gtk_window_move(window, static_cast<int>(std::lround(*definition.x)), static_cast<int>(std::lround(*definition.y)));
  apply_flags(window, definition);
  set_icon(window, icon);

  // The web view fills the window; a page's menu bar goes above it.
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_end(GTK_BOX(box), web_view->widget(), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(widget), box);
  gtk_widget_show(web_view->widget());
  gtk_widget_show(box);

  std::shared_ptr<NativeWindow> self(new NativeWindow(definition.label, widget, std::move(web_view)));
  g_signal_connect(widget, "configure-event", G_CALLBACK(on_configure), self.get());
  g_signal_connect(widget, "map-event", G_CALLBACK(on_map), self.get());
  g_signal_connect(widget, "window-state-event", G_CALLBACK(on_window_state), self.get());
  g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete), self.get());
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), self.get());
  g_signal_connect(self->web_view_->view(), "enter-fullscreen", G_CALLBACK(on_page_full_screen), self.get());
  g_signal_connect(self->web_view_->view(), "leave-fullscreen", G_CALLBACK(on_page_leaves_full_screen), self.get());

  gtk_widget_realize(widget);
  return self;
}

NativeWindow::~NativeWindow() {
  close_quietly();
  g_signal_handlers_disconnect_by_data(web_view_->view(), this);
}

void NativeWindow::close_quietly() {
  if (settle_source_) g_source_remove(std::exchange(settle_source_, 0u));
  if (!window_) return;
  GtkWidget* window = std::exchange(window_, nullptr);
  g_signal_handlers_disconnect_by_data(window, this);
  gtk_widget_destroy(window);
}

Error NativeWindow::destroyed_error() const { return {"the window " + label_ + " has been destroyed"}; }

int NativeWindow::scale() const { return gtk_widget_get_scale_factor(window_); }

void NativeWindow::notify(const WindowEvent& event) {
  // A listener may add another, which hears from the next notification on; the copy
  // also keeps the running listener in place while the list grows.
  const auto listeners = listeners_;
  for (const auto& listener : listeners) listener(event);
}

// The window manager answers one move or maximize with a burst of configure events
// (the frame and the position change apart), so moves and resizes are reported once
// the window has been still for a moment: each report is a place the user saw.
constexpr guint settle_ms = 120;

void NativeWindow::wait_until_settled() {
  if (settle_source_) g_source_remove(settle_source_);
  settle_source_ = g_timeout_add(settle_ms, on_settled, this);
}

gboolean NativeWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  static_cast<NativeWindow*>(data)->wait_until_settled();
  return FALSE;
}

gboolean NativeWindow::on_map(GtkWidget*, GdkEvent*, gpointer data) {
  auto& self = *static_cast<NativeWindow*>(data);
  self.mapping_ = true;
  self.wait_until_settled();
  return FALSE;
}

gboolean NativeWindow::on_settled(gpointer data) {
  auto& self = *static_cast<NativeWindow*>(data);
  self.settle_source_ = 0;
  self.report_settled();
  return G_SOURCE_REMOVE;
}

NativeWindow::Place NativeWindow::place_now() const {
  const int s = scale();
  int x = 0, y = 0, width = 0, height = 0;
  // The outer position is the frame's corner, as the position queries and commands use it.
  gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  return {{x * s, y * s}, {static_cast<std::uint32_t>(width * s), static_cast<std::uint32_t>(height * s)}};
}

void NativeWindow::report_settled() {
  // Under a page's full screen the window has not moved, nor changed its size, by itself.
  if (!window_ || page_full_screen_) return;
  const auto [position, size] = place_now();
  // The first settling after a map is the window manager's. Where it places a window
  // coming up is nobody's move: that is where the window starts from. A window coming
  // back from minimized is where it was, while its frame may still be on the way back
  // (openbox animates it): what is read then is not taken.
  if (std::exchange(mapping_, false)) {
    if (std::exchange(came_up_, true)) return;
    last_position_ = position;
    last_size_ = size;
    return;
  }
  auto keep = shared_from_this();
  if (last_position_ != position) {
    last_position_ = position;
    notify({WindowEventKind::moved, position, {}});
  }
  if (last_size_ != size) {
    last_size_ = size;
    notify({WindowEventKind::resized, {}, size});
  }
}

gboolean NativeWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& self = *static_cast<NativeWindow*>(data);
  self.state_ = event->new_window_state;
  // Only leaving full screen ends the page's: other changes (focus, say) may come between
  // the page's asking and the window's getting there.
  // The window's way back to its own place is reported once it has settled there; a
  // report already on its way would read the full-screen rectangle.
  if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) && !(self.state_ & GDK_WINDOW_STATE_FULLSCREEN) &&
      self.page_full_screen_) {
    self.page_full_screen_.reset();
    self.wait_until_settled();
  }
  return FALSE;
}

// WebKit goes on to make the window full screen. A window already full screen by itself
// stays so when the page leaves.
gboolean NativeWindow::on_page_full_screen(WebKitWebView*, gpointer data) {
  auto& self = *static_cast<NativeWindow*>(data);
  // Its own place is the one it has now, which the last report may not have seen yet.
  if (!(self.state_ & GDK_WINDOW_STATE_FULLSCREEN)) self.page_full_screen_ = self.place_now();
  return FALSE;
}

// WebKit goes on to take the window out of full screen, which ends the page's (the
// window's state change says when it is done); a window that never got there is done now.
gboolean NativeWindow::on_page_leaves_full_screen(WebKitWebView*, gpointer data) {
  auto& self = *static_cast<NativeWindow*>(data);
  if (!(self.state_ & GDK_WINDOW_STATE_FULLSCREEN)) self.page_full_screen_.reset();
  return FALSE;
}

gboolean NativeWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto& self = *static_cast<NativeWindow*>(data);
  auto keep = self.shared_from_this();
  // A move or resize still settling is the window's last one: report it first.
  if (self.settle_source_) {
    g_source_remove(std::exchange(self.settle_source_, 0u));
    self.report_settled();
  }
  self.notify({WindowEventKind::close_requested, {}, {}});
  return FALSE;  // never vetoed: GTK goes on to destroy the window
}

void NativeWindow::on_destroy(GtkWidget* widget, gpointer data) {
  auto& self = *static_cast<NativeWindow*>(data);
  auto keep = self.shared_from_this();
  g_signal_handlers_disconnect_by_data(widget, &self);
  self.window_ = nullptr;
  self.menu_bar_ = self.popup_ = nullptr;  // destroyed with the window
  if (self.settle_source_) g_source_remove(std::exchange(self.settle_source_, 0u));
  self.notify({WindowEventKind::destroyed, {}, {}});
}

// A Wayland client is never told where its window is, nor can it place one: the
// compositor does. Its position reads as 0,0 or the shadow's offset.
bool NativeWindow::knows_position() const {
  return !GDK_IS_WAYLAND_DISPLAY(window_ ? gtk_widget_get_display(window_) : gdk_display_get_default());
}

Result<Size> NativeWindow::inner_size() const {
  return query([&] {
    if (page_full_screen_) return page_full_screen_->size;
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
    return Size{static_cast<std::uint32_t>(width * scale()), static_cast<std::uint32_t>(height * scale())};
  });
}

Result<Size> NativeWindow::outer_size() const {
  return query([&] {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gtk_widget_get_window(window_), &frame);
    return Size{static_cast<std::uint32_t>(frame.width * scale()),
                static_cast<std::uint32_t>(frame.height * scale())};
  });
}

Result<Point> NativeWindow::inner_position() const {
  return query([&] {
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(window_), &x, &y);
    return Point{x * scale(), y * scale()};
  });
}

Result<Point> NativeWindow::outer_position() const {
  return query([&] {
    if (page_full_screen_) return page_full_screen_->position;
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
    return Point{x * scale(), y * scale()};
  });
}

Result<double> NativeWindow::scale_factor() const {
  return query([&] { return static_cast<double>(scale()); });
}

Result<bool> NativeWindow::is_maximized() const {
  return query([&] { return (state_ & GDK_WINDOW_STATE_MAXIMIZED) != 0; });
}

Result<bool> NativeWindow::is_minimized() const {
  return query([&] { return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0; });
}

Result<bool> NativeWindow::is_fullscreen() const {
  return query([&] { return (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0 && !page_full_screen_; });
}

Result<bool> NativeWindow::is_visible() const {
  return query([&] { return gtk_widget_get_visible(window_) != FALSE; });
}

Result<bool> NativeWindow::is_decorated() const {
  return query([&] { return gtk_window_get_decorated(GTK_WINDOW(window_)) != FALSE; });
}

Result<bool> NativeWindow::is_focused() const {
  return query([&] { return gtk_window_is_active(GTK_WINDOW(window_)) != FALSE; });
}

Result<bool> NativeWindow::is_resizable() const {
  return query([&] { return gtk_window_get_resizable(GTK_WINDOW(window_)) != FALSE; });
}

Result<std::string> NativeWindow::title() const {
  return query([&] {
    const char* text = gtk_window_get_title(GTK_WINDOW(window_));
    return std::string(text ? text : "");
  });
}

// GTK has no separate switch for the maximize button: a window that can be resized can
// be maximized. Minimizing is always offered by the window manager.
Result<bool> NativeWindow::is_maximizable() const {
  return query([&] { return gtk_window_get_resizable(GTK_WINDOW(window_)) != FALSE; });
}

Result<bool> NativeWindow::is_minimizable() const {
  return query([&] { return gtk_window_get_type_hint(GTK_WINDOW(window_)) == GDK_WINDOW_TYPE_HINT_NORMAL; });
}

Result<bool> NativeWindow::is_closable() const {
  return query([&] { return gtk_window_get_deletable(GTK_WINDOW(window_)) != FALSE; });
}

Result<bool> NativeWindow::is_enabled() const {
  return query([&] { return gtk_widget_get_sensitive(window_) != FALSE; });
}

Result<bool> NativeWindow::is_always_on_top() const {
  return query([&] { return (state_ & GDK_WINDOW_STATE_ABOVE) != 0; });
}

// The dark look: asked for by the settings, or a theme whose name says so ("Adwaita-dark").
Result<std::string> NativeWindow::theme() const {
  return query([&] {
    GtkSettings* settings = gtk_widget_get_settings(window_);
    gboolean prefer_dark = FALSE;
    gchar* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
    gchar* lower = name ? g_ascii_strdown(name, -1) : nullptr;
    const bool dark_name = lower && g_str_has_suffix(lower, "-dark");
    g_free(lower);
    g_free(name);
    return std::string(prefer_dark || dark_name ? "dark" : "light");
  });
}

Status NativeWindow::set_menu(const MenuLayout* menu, MenuHandler on_choose) {
  return command([&] {
    if (menu_bar_) gtk_widget_destroy(std::exchange(menu_bar_, nullptr));
    if (!menu) return;
    menu_bar_ = NativeMenu(*menu, true, on_choose).handle();
    gtk_box_pack_start(GTK_BOX(gtk_bin_get_child(GTK_BIN(window_))), menu_bar_, FALSE, FALSE, 0);
    gtk_widget_show_all(menu_bar_);
  });
}

Status NativeWindow::popup_menu(const MenuLayout& menu, std::optional<Point> at, MenuHandler on_choose) {
  return command([&] {
    if (popup_) gtk_widget_destroy(popup_);
    popup_ = NativeMenu(menu, false, on_choose).handle();
    gtk_menu_attach_to_widget(GTK_MENU(popup_), window_, nullptr);
    if (!at) {
      gtk_menu_popup_at_pointer(GTK_MENU(popup_), nullptr);
      return;
    }
    // The point is in the web view's content, which lies below any menu bar.
    GtkAllocation content;
    gtk_widget_get_allocation(web_view_->widget(), &content);
    GdkRectangle point{content.x + logical(at->x, scale()), content.y + logical(at->y, scale()), 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(popup_), gtk_widget_get_window(window_), &point, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, nullptr);
  });
}

Status NativeWindow::set_decorations(bool on) {
  return command([&] { gtk_window_set_decorated(GTK_WINDOW(window_), on); });
}

Status NativeWindow::set_outer_position(Point position) {
  return command([&] {
    gtk_window_move(GTK_WINDOW(window_), logical(position.x, scale()), logical(position.y, scale()));
  });
}

Status NativeWindow::set_inner_size(Size size) {
  return command([&] {
    gtk_window_resize(GTK_WINDOW(window_), std::max(1, logical(size.width, scale())),
                      std::max(1, logical(size.height, scale())));
    // GTK applies a resize at its next layout pass, while maximize acts at once: settle
    // the size now, so that a later maximize keeps it as the size to come back to.
    gtk_container_check_resize(GTK_CONTAINER(window_));
  });
}

Status NativeWindow::maximize() {
  return command([&] { gtk_window_maximize(GTK_WINDOW(window_)); });
}

Status NativeWindow::unmaximize() {
  return command([&] { gtk_window_unmaximize(GTK_WINDOW(window_)); });
}

Status NativeWindow::unminimize() {
  return command([&] {
    gtk_window_deiconify(GTK_WINDOW(window_));
    // The window manager confirms later; until then the window counts as restored, so
    // that a focus asked for right after is not skipped.
    state_ = static_cast<GdkWindowState>(state_ & ~GDK_WINDOW_STATE_ICONIFIED);
  });
}

Status NativeWindow::set_fullscreen(bool on) {
  return command([&] {
    if (on)
      gtk_window_fullscreen(GTK_WINDOW(window_));
    else
      gtk_window_unfullscreen(GTK_WINDOW(window_));
  });
}

Status NativeWindow::show() {
  return command([&] { gtk_widget_show(window_); });
}

Status NativeWindow::set_focus() {
  return command([&] { gtk_window_present_with_time(GTK_WINDOW(window_), focus_timestamp(window_)); });
}

// On X11 GTK applies the id to a mapped window at once: it takes the launch's time as the
// user's last action and ends the launch's startup notification (the busy pointer).
void NativeWindow::take_activation_token(std::string token) {
  ignore_failure(command([&] { gtk_window_set_startup_id(GTK_WINDOW(window_), token.c_str()); }));
}

void NativeWindow::evaluate_script(std::string script) {
  if (window_) web_view_->evaluate_script(script);
}

void NativeWindow::add_listener(Listener listener) { listeners_.push_back(std::move(listener)); }

}  // namespace ravelin

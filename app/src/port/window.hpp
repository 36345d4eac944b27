#pragma once
// The abstract window that plug-ins and the bridge talk to. Each backend implements it.
//
// Every query and command may fail; callers decide what a failure means. All calls
// are made on the event-loop thread. Part of what a backend provides (port.hpp lists it all).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/geometry_types.hpp"
#include "port/page_values.hpp"

namespace ravelin {

enum class WindowEventKind { moved, resized, close_requested, destroyed, other };

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::other;
  Point position;  // moved: the new outer position
  Size size;       // resized: the new content-area size
};

class Window {
 public:
  using Listener = std::function<void(const WindowEvent&)>;

  virtual ~Window() = default;

  virtual const std::string& label() const = 0;

  // What the desktop lets a window know of its place, and in which unit it lays windows
  // out; the window memory records a window's place in that unit.
  //
  // A desktop that lays windows out in logical pixels (physical ones divided by the
  // window's scale factor) gives the same place to a window whatever its scale: GTK's
  // desktops do, on X11, under Xwayland and on Wayland alike, while the physical pixels
  // of one window differ between them (a program under Xwayland draws at scale 1 and the
  // compositor enlarges it). Windows lays windows out in physical pixels.
  enum class PlaceUnit { physical, logical };
  virtual PlaceUnit place_unit() const { return PlaceUnit::physical; }
  // False where the desktop places the window and never says where (Wayland): the
  // position queries then answer something that is not the window's place, and a
  // position set is ignored.
  virtual bool knows_position() const { return true; }

  // Queries, physical pixels.
  virtual Result<Size> inner_size() const = 0;
  virtual Result<Size> outer_size() const = 0;
  virtual Result<Point> inner_position() const = 0;
  virtual Result<Point> outer_position() const = 0;
  virtual Result<double> scale_factor() const = 0;
  virtual Result<bool> is_maximized() const = 0;
  virtual Result<bool> is_minimized() const = 0;
  virtual Result<bool> is_visible() const = 0;
  virtual Result<bool> is_decorated() const = 0;
  virtual Result<bool> is_fullscreen() const = 0;
  virtual Result<bool> is_focused() const = 0;
  virtual Result<bool> is_resizable() const = 0;
  virtual Result<std::string> title() const = 0;

  // Commands.
  virtual Status set_decorations(bool on) = 0;
  virtual Status set_outer_position(Point position) = 0;
  virtual Status set_inner_size(Size size) = 0;
  virtual Status maximize() = 0;
  virtual Status unmaximize() = 0;
  virtual Status unminimize() = 0;
  virtual Status set_fullscreen(bool on) = 0;
  virtual Status show() = 0;
  virtual Status set_focus() = 0;
  // Applies the desktop's permission to take the focus that a later launch forwarded (an
  // X11 startup-notification id or a Wayland activation token): the window's next
  // set_focus may use it, and the desktop learns that the launch has been answered. A
  // system without such tokens ignores it.
  virtual void take_activation_token(std::string token) = 0;

  // Queries that the page interface answers.
  virtual Result<bool> is_maximizable() const = 0;
  virtual Result<bool> is_minimizable() const = 0;
  virtual Result<bool> is_closable() const = 0;
  virtual Result<bool> is_enabled() const = 0;
  virtual Result<bool> is_always_on_top() const = 0;
  // "light" or "dark": the system's preference for the window's look.
  virtual Result<std::string> theme() const = 0;
  // The window's menu bar (null: none), and a menu popped up at a point of the window's
  // content (physical pixels; none: at the pointer). A chosen item calls `on_choose`.
  virtual Status set_menu(const MenuLayout* menu, MenuHandler on_choose) = 0;
  virtual Status popup_menu(const MenuLayout& menu, std::optional<Point> at, MenuHandler on_choose) = 0;

  // Runs a script in the window's current top-level document.
  virtual void evaluate_script(std::string script) = 0;

  // Notifications arrive on the event-loop thread, in the order listeners were added.
  virtual void add_listener(Listener listener) = 0;
};

}  // namespace ravelin

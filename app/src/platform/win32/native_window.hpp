#pragma once
// A top-level Win32 window holding one web view. Positions and sizes are physical
// pixels: the process is aware of each monitor's DPI.

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "config/shell_config.hpp"
#include "platform/win32/menus.hpp"
#include "platform/win32/web_view_host.hpp"
#include "port/window.hpp"

namespace ravelin {

class NativeWindow final : public Window, public std::enable_shared_from_this<NativeWindow> {
 public:
  // Opens the window hidden, centred on the primary display as the definition asks,
  // with the icon; the shell shows it once the plug-ins have had their say.
  // `end_session` ends the program in order when the system ends the session.
  static Result<std::shared_ptr<NativeWindow>> create(const WindowSpec& definition, const WindowIcon& icon,
                                                     std::function<void()> end_session);
  ~NativeWindow() override;

  HWND handle() const { return window_; }
  // Puts the web view into the window's content area; it follows the window's size.
  void host(std::unique_ptr<WebViewHost> web_view);
  // Destroys the window without notifying anyone (the program is ending).
  void close_quietly();

  const std::string& label() const override { return label_; }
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
  NativeWindow(const WindowSpec& definition);

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);

  Error destroyed_error() const;
  template <class F>
  Result<std::invoke_result_t<F>> query(F f) const {
    if (!window_) return std::unexpected(destroyed_error());
    return f();
  }
  Status command_done(BOOL ok, const char* what);
  DWORD style() const { return static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)); }
  DWORD ex_style() const { return static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)); }
  double scale() const;
  // The frame's rectangle as the user sees it.
  RECT frame_rect() const;
  void notify(const WindowEvent& event);
  // Reports the position and size once settled, when they differ from the last ones
  // reported.
  void report_changes();
  void take_place_as_reported();
  void limit_size(MINMAXINFO& limits) const;

  std::string label_;
  HWND window_ = nullptr;  // null once destroyed
  std::optional<double> min_width_, min_height_, max_width_, max_height_;  // logical pixels
  std::unique_ptr<WebViewHost> web_view_;
  std::vector<Listener> listeners_;
  std::function<void()> end_session_;
  std::optional<Point> last_position_;
  std::optional<Size> last_size_;
  // Full screen: the frame and placement to come back to.
  bool fullscreen_ = false;
  LONG_PTR windowed_style_ = 0;
  WINDOWPLACEMENT windowed_placement_{};
  HICON icon_ = nullptr;
  // The page's menu bar, and the menu to pop up (shown after the page has its answer:
  // a pop-up menu holds the thread until it closes).
  std::unique_ptr<NativeMenu> menu_bar_;
  MenuHandler menu_bar_handler_;
  std::unique_ptr<NativeMenu> popup_;
  MenuHandler popup_handler_;
  std::optional<Point> popup_at_;
  void show_popup();
  void choose(UINT command);
};

}  // namespace ravelin

/*
 * Puts an icon in the notification area and reports clicks and menu choices to the handlers. The
 * setters record their state in one NOTIFYICONDATAW, which is sent to the shell while the icon is
 * shown and in full when it is added. Clicks come back as messages to the icon's own window, whose
 * procedure finds the object through the window's user data.
 */
#include "platform/win32/tray.hpp"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>

#include "platform/win32/menus.hpp"
#include "platform/win32/pictures.hpp"
#include "platform/win32/system_error.hpp"

namespace ravelin {
namespace {

constexpr wchar_t tray_class[] = L"ravelin-tray";
constexpr UINT tray_message = WM_APP + 4;
constexpr UINT tray_commands = 1;

class NativeTrayIcon final : public TrayIcon {
 public:
  static Result<std::unique_ptr<TrayIcon>> create(TrayHandlers handlers) {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = &NativeTrayIcon::procedure;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = tray_class;
    RegisterClassExW(&c);  // fails harmlessly once registered
    HWND window = CreateWindowExW(0, tray_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) return std::unexpected(last_error("cannot create the tray icon's window"));
    auto icon = std::unique_ptr<NativeTrayIcon>(new NativeTrayIcon(window, std::move(handlers)));
    // Until this is set, the procedure finds a null pointer and leaves messages to the default
    // handling. The address stays good when the unique_ptr moves, as the object itself does not.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(icon.get()));
    return std::unique_ptr<TrayIcon>(std::move(icon));
  }

  // The icon leaves the notification area first, while the window it is registered under still
  // exists.
  ~NativeTrayIcon() override {
    if (shown_) Shell_NotifyIconW(NIM_DELETE, &data_);
    DestroyWindow(window_);
    if (data_.hIcon) DestroyIcon(data_.hIcon);
  }

  // The new icon is made before the old one is destroyed, so a failure leaves the current picture
  // in place. Null clears the picture.
  Status set_icon(const Image* icon) override {
    HICON made = icon ? icon_of(*icon) : nullptr;
    if (icon && !made) return std::unexpected(last_error("cannot make the tray icon's picture"));
    if (data_.hIcon) DestroyIcon(data_.hIcon);
    data_.hIcon = made;
    return update(NIF_ICON);
  }

  Status set_menu(const MenuLayout* menu) override {
    menu_ = menu ? std::make_unique<MenuLayout>(*menu) : nullptr;
    return {};
  }

  Status set_tooltip(const std::string& text) override {
    const std::wstring wide = widen(text);
    // Longer text is cut to leave room for the terminator: a field of 128 units keeps 127.
    const std::size_t length = std::min(wide.size(), std::size(data_.szTip) - 1);
    std::copy_n(wide.begin(), length, data_.szTip);
    data_.szTip[length] = L'\0';
    return update(NIF_TIP);
  }

  // The notification area shows no title beside an icon; the tooltip is what it shows.
  Status set_title(const std::string&) override { return {}; }

  Status set_visible(bool visible) override {
    // Adding an icon twice or removing an absent one would fail, so a repeated request succeeds
    // without a call. `shown_` changes only once the shell has agreed.
    if (visible == shown_) return {};
    if (!Shell_NotifyIconW(visible ? NIM_ADD : NIM_DELETE, &data_))
      return fail(visible ? "cannot add the tray icon to the notification area" : "cannot remove the tray icon");
    shown_ = visible;
    return {};
  }

  Status set_menu_on_left_click(bool on) override {
    menu_on_left_ = on;
    return {};
  }

  // The picture is handed to the system as an icon handle: no file is written.
  Status set_temp_dir(const std::filesystem::path&) override { return {}; }

 private:
  NativeTrayIcon(HWND window, TrayHandlers handlers) : window_(window), handlers_(std::move(handlers)) {
    data_.cbSize = sizeof data_;
    data_.hWnd = window;
    // The shell tells icons apart by window and number together; each icon has its own window, so
    // the same number serves them all.
    data_.uID = 1;
    data_.uFlags = NIF_MESSAGE;
    data_.uCallbackMessage = tray_message;
  }

  // Flags add up and are not cleared, so what was set while hidden goes out with the later
  // NIM_ADD.
  Status update(UINT flag) {
    data_.uFlags |= flag;
    if (shown_ && !Shell_NotifyIconW(NIM_MODIFY, &data_)) return fail("cannot change the tray icon");
    return {};
  }

  void show_menu() {
    NativeMenu menu(*menu_, false, tray_commands);
    POINT p{};
    GetCursorPos(&p);
    // Without the foreground, the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(window_);
    const UINT command = static_cast<UINT>(TrackPopupMenuEx(menu.handle(), TPM_RETURNCMD | TPM_RIGHTBUTTON, p.x, p.y, window_, nullptr));
    // TPM_RETURNCMD makes the choice the return value, with 0 when the menu was dismissed.
    if (auto id = menu.item(command); command && id && handlers_.on_menu) handlers_.on_menu(*id);
  }

  // With a menu set, right and middle clicks open it, and a left click does so only if
  // `menu_on_left_` is true. A click that opens no menu goes to on_click.
  void clicked(UINT mouse) {
    const bool left = mouse == WM_LBUTTONUP;
    if (menu_ && (!left || menu_on_left_)) return show_menu();
    if (handlers_.on_click) handlers_.on_click(left ? "left" : mouse == WM_RBUTTONUP ? "right" : "middle");
  }

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == tray_message)
      if (auto* self = reinterpret_cast<NativeTrayIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        // The low word of lparam is the mouse message. Only button releases count, so the press
        // before one is not reported as a second click.
        const UINT mouse = LOWORD(lparam);
        if (mouse == WM_LBUTTONUP || mouse == WM_RBUTTONUP || mouse == WM_MBUTTONUP) self->clicked(mouse);
        return 0;
      }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  HWND window_;
  TrayHandlers handlers_;
  NOTIFYICONDATAW data_{};
  std::unique_ptr<MenuLayout> menu_;
  bool shown_ = false;
  bool menu_on_left_ = true;
};

}  // namespace

Result<std::unique_ptr<TrayIcon>> make_tray_icon(const std::string&, TrayHandlers handlers) {
  return NativeTrayIcon::create(std::move(handlers));
}

}  // namespace ravelin

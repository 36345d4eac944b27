/*
 * Runs a top-level Win32 window around one web view and turns its messages into the events that
 * listeners hear. The creation call hands the object's address to the window, whose procedure
 * finds it again in the window's user data and passes messages to handle_message. Moves and sizes
 * first restart a timer, and a report goes out once it fires, if the place differs from the last
 * one recorded. Menu choices, from the bar or a pop-up, meet in choose. A null window_ marks a
 * destroyed window, and the queries and setters answer with an error from then on.
 */
#include "platform/win32/native_window.hpp"

#include <dwmapi.h>

#include <cmath>
#include <string_view>
#include <utility>

#include "config/centring.hpp"
#include "platform/win32/displays.hpp"
#include "platform/win32/system_error.hpp"

namespace ravelin {
namespace {

// Command numbers of the menu bar's items and of a pop-up menu's.
constexpr UINT bar_commands = 1;
// Kept well apart from the bar's numbers, since choose receives a bare number and asks both menus
// about it. It still fits the 16 bits that WM_COMMAND has for a command.
constexpr UINT popup_commands = 0x8000;
// Posted by popup_menu to itself, so that the menu opens from the message loop and not inside the
// call that asked for it.
constexpr UINT popup_message = WM_APP + 3;
// Posted when the window is shown; its handling makes the place reached by then the one that later
// moves are compared with.
constexpr UINT came_up_message = WM_APP + 5;

constexpr wchar_t window_class[] = L"ravelin-window";
constexpr UINT_PTR settle_timer = 1;
// A further move or size within this time starts the wait again: with moves at 0, 40 and 80 ms,
// the report comes at about 180 ms.
constexpr UINT settle_ms = 100;

// Without decorations the maximizable and minimizable settings have no effect, as a bare pop-up
// has no buttons. With them, a window that cannot be resized loses its maximize box too, whatever
// maximizable says.
DWORD style_for(const WindowSpec& definition) {
  if (!definition.decorated) return WS_POPUP | (definition.resizable ? WS_THICKFRAME : 0);
  DWORD style = WS_OVERLAPPEDWINDOW;
  if (!definition.resizable) style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
  if (!definition.maximizable) style &= ~WS_MAXIMIZEBOX;
  if (!definition.minimizable) style &= ~WS_MINIMIZEBOX;
  return style;
}

DWORD ex_style_for(const WindowSpec& definition) {
  DWORD ex_style = 0;
  if (definition.skip_taskbar) ex_style |= WS_EX_TOOLWINDOW;
  if (definition.always_on_top) ex_style |= WS_EX_TOPMOST;
  return ex_style;
}

// The user's choice for applications' colours (Settings > Personalisation > Colours).
bool apps_use_dark_theme() {
  // Starts as light, and the result of the read is checked as well: a missing or unreadable value
  // means the light theme.
  DWORD light = 1, size = sizeof light;
  const LSTATUS read = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                    L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  return read == ERROR_SUCCESS && light == 0;
}

// DWMWA_USE_IMMERSIVE_DARK_MODE: the frame and title bar drawn dark (Windows 10 20H1 on).
constexpr DWORD dark_frame_attribute = 20;

// The frame follows the applications' colours; the system draws it light otherwise.
void match_frame_to_theme(HWND window) {
  const BOOL dark = apps_use_dark_theme();
  // The attribute takes a four-byte BOOL, hence the BOOL variable above and not a bool. The result
  // is ignored: where the system does not know the attribute, the frame keeps its usual look.
  DwmSetWindowAttribute(window, dark_frame_attribute, &dark, sizeof dark);
}

// Rounds to the nearest pixel, halves away from zero: 333 logical pixels at a scale of 1.5 are
// 499.5, which gives 500.
LONG physical(double logical, double scale) { return static_cast<LONG>(std::lround(logical * scale)); }

// The window's frame: whole width, and the height above and below the content.
SIZE frame_size(const FrameExtents& frame) { return {frame.right - frame.left, frame.bottom - frame.top}; }

// Copies the pixels into a colour bitmap, pairs it with a blank mask and builds the icon from
// both. The pixel array must hold exactly width x height x 4 bytes, because the copy runs by its
// length and not by the bitmap's. Returns null on failure; otherwise the caller owns the icon.
HICON make_icon(const WindowIcon& icon) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(icon.width);
  info.bmiHeader.biHeight = -static_cast<LONG>(icon.height);  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP color = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!color) return nullptr;
  auto* out = static_cast<BYTE*>(bits);
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {  // RGBA to the BGRA of a DIB
    out[i] = icon.rgba[i + 2];
    out[i + 1] = icon.rgba[i + 1];
    out[i + 2] = icon.rgba[i];
    out[i + 3] = icon.rgba[i + 3];
  }
  // One bit per pixel, with rows padded to 16 bits as CreateBitmap wants them: a width of 20 takes
  // (20 + 15) / 16 = 2 words, so 4 bytes a row. The zero bits mask nothing out, which leaves
  // transparency to the alpha channel.
  const std::vector<BYTE> empty_mask(icon.height * ((icon.width + 15) / 16) * 2, 0);
  HBITMAP mask = CreateBitmap(static_cast<int>(icon.width), static_cast<int>(icon.height), 1, 1, empty_mask.data());
  ICONINFO parts{TRUE, 0, 0, mask, color};
  HICON result = CreateIconIndirect(&parts);
  // CreateIconIndirect makes its own copies of both bitmaps, so these are deleted whether or not
  // it succeeded.
  DeleteObject(mask);
  DeleteObject(color);
  return result;
}

}  // namespace

NativeWindow::NativeWindow(const WindowSpec& definition)
    : label_(definition.label),
      min_width_(definition.min_inner_width),
      min_height_(definition.min_inner_height),
      max_width_(definition.max_inner_width),
      max_height_(definition.max_inner_height) {}

Result<std::shared_ptr<NativeWindow>> NativeWindow::create(const WindowSpec& definition, const WindowIcon& icon,
                                                         std::function<void()> end_session) {
  // A window class may be registered just once per process under one name, so the static
  // initializer does it on the first call and later windows share it.
  static const bool registered = [] {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = &NativeWindow::procedure;
    c.hInstance = GetModuleHandleW(nullptr);
    c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    c.lpszClassName = window_class;
    return RegisterClassExW(&c) != 0;
  }();
  if (!registered) return std::unexpected(last_error("cannot register the window class"));
  const DWORD style = style_for(definition), ex_style = ex_style_for(definition);

  // Centred on the primary display's work area, in its DPI, with the frame of a
  // standard overlapped window.
  HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  const Display display = monitor_display(primary);
  const std::optional<UINT> dpi = monitor_dpi(primary);
  const UINT effective_dpi = dpi.value_or(standard_dpi);
  CentringInput input{display.area, display.work_area, std::nullopt, std::nullopt};
  // When the monitor's DPI cannot be read the scale stays empty for the centring, and further down
  // it counts as 1.0.
  if (dpi) input.scale = static_cast<double>(*dpi) / standard_dpi;
  if (definition.decorated) input.frame = frame_extents(WS_OVERLAPPEDWINDOW, 0, effective_dpi);
  const Placement placement = centre_window(definition, input);

  // CreateWindowExW takes the size of the whole window, so the frame of the style really used is
  // added to the content: 800 x 600 inside a frame of 16 x 39 makes 816 x 639.
  const SIZE frame = frame_size(frame_extents(style, ex_style, effective_dpi).value_or(FrameExtents{}));
  const int width = static_cast<int>(placement.inner_physical.width) + frame.cx;
  const int height = static_cast<int>(placement.inner_physical.height) + frame.cy;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  const double scale = input.scale.value_or(1.0);
  // Centring wins over a given position, and a position counts only with both coordinates.
  // Otherwise CW_USEDEFAULT stays and the system decides.
  if (definition.centred) {
    x = placement.position_physical.x;
    y = placement.position_physical.y;
  } else if (definition.x && definition.y) {
    x = physical(*definition.x, scale);
    y = physical(*definition.y, scale);
  }

  // The object must belong to a shared_ptr before the window is created: messages arrive during
  // CreateWindowExW, and the procedure calls shared_from_this for them.
  std::shared_ptr<NativeWindow> self(new NativeWindow(definition));
  self->end_session_ = std::move(end_session);
  const std::wstring title = widen(definition.title);
  HWND window = CreateWindowExW(ex_style, window_class, title.c_str(), style, x, y, width, height, nullptr,
                                nullptr, GetModuleHandleW(nullptr), self.get());
  if (!window) {
    // A creation that fails late has already set window_ in WM_NCCREATE. Clearing it keeps the
    // destructor from destroying a window that is gone.
    self->window_ = nullptr;
    return std::unexpected(last_error("cannot create the window " + definition.label));
  }

  match_frame_to_theme(window);
  // WM_SETICON does not hand the icon over to the window, so it is kept in icon_ and destroyed
  // after the window. Without an icon the window still opens.
  if ((self->icon_ = make_icon(icon))) {
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(self->icon_));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(self->icon_));
  }
  return self;
}

NativeWindow::~NativeWindow() {
  // The window has to go before the icon it shows. Clearing the user data there also matters here:
  // a message that still reached this object would call shared_from_this when no shared_ptr is
  // left, which throws.
  close_quietly();
  if (icon_) DestroyIcon(icon_);
}

void NativeWindow::host(std::unique_ptr<WebViewHost> web_view) {
  web_view_ = std::move(web_view);
  // The first fit is done here, because the next WM_SIZE may be long in coming. After the window's
  // destruction the view is just stored.
  if (web_view_ && window_) web_view_->fit(window_);
}

void NativeWindow::close_quietly() {
  if (!window_) return;
  // Cut off first, so that the messages sent by DestroyWindow go to the default procedure and no
  // listener hears of the closing.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  web_view_.reset();
  // window_ is already null while DestroyWindow runs, so a call made in the meantime finds the
  // window destroyed. A second close_quietly returns at once.
  DestroyWindow(std::exchange(window_, nullptr));
}

LRESULT CALLBACK NativeWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // The pointer that create passed as the last argument of CreateWindowExW. window_ is set here
    // because further messages come before that call returns its handle.
    auto* created = reinterpret_cast<NativeWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    created->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* self = reinterpret_cast<NativeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Some messages come without an object: WM_GETMINMAXINFO precedes WM_NCCREATE, and WM_NCDESTROY
  // follows the clearing of the user data.
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  // A listener may drop the last outside reference while the message is handled, on destruction
  // above all. This one keeps the object alive until handle_message has returned.
  auto keep = self->shared_from_this();
  return self->handle_message(message, wparam, lparam);
}

LRESULT NativeWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  // A copy, since window_ becomes null if the window is destroyed while a message is handled, and
  // the calls below still need the handle.
  HWND window = window_;
  switch (message) {
    case WM_GETMINMAXINFO:
      limit_size(*reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    // A drag, a resize by the frame or a maximize sends a stream of moves and sizes:
    // they are reported once the window has been still for a moment.
    case WM_MOVE:
      if (web_view_) web_view_->parent_moved();
      // Setting a timer that is already running restarts it, so a long drag keeps putting off the
      // report.
      SetTimer(window, settle_timer, settle_ms, nullptr);
      break;
    case WM_SIZE:
      // A minimized window has no content area to speak of; the view keeps its former size until
      // the window is restored.
      if (web_view_ && wparam != SIZE_MINIMIZED) web_view_->fit(window);
      SetTimer(window, settle_timer, settle_ms, nullptr);
      break;
    case WM_WINDOWPOSCHANGED:
      // Shown: whatever the code that shows it does next (the window memory maximizes
      // it, say) belongs to its coming up, which is over when the loop takes the next
      // message.
      if (reinterpret_cast<const WINDOWPOS*>(lparam)->flags & SWP_SHOWWINDOW) PostMessageW(window, came_up_message, 0, 0);
      break;  // the default procedure sends WM_MOVE and WM_SIZE
    case came_up_message:
      // Placing and showing the window has set the timer like any move. It is stopped before the
      // new place is recorded, so nothing is reported for it.
      KillTimer(window, settle_timer);
      take_place_as_reported();
      return 0;
    case WM_TIMER:
      if (wparam != settle_timer) break;
      // A Win32 timer repeats until it is killed; one report is wanted for each time the window
      // settles.
      KillTimer(window, settle_timer);
      report_changes();
      return 0;
    case WM_SETFOCUS:
      // Keyboard focus lands on the outer window, for instance on a switch back to it, and is
      // passed on so that typing reaches the page.
      if (web_view_) web_view_->focus();
      break;
    case WM_DPICHANGED: {
      const RECT& suggested = *reinterpret_cast<const RECT*>(lparam);
      // The system suggests a rectangle scaled for the new monitor. Taking it sends WM_SIZE in
      // turn, which fits the web view again.
      SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      // A move or resize still settling is the window's last one: reported first.
      if (KillTimer(window, settle_timer)) report_changes();
      notify({WindowEventKind::close_requested, {}, {}});
      DestroyWindow(window);  // never vetoed
      return 0;
    case WM_SETTINGCHANGE:
      // Sent to every top-level window when the user changes the colours.
      if (lparam && std::wstring_view(reinterpret_cast<const wchar_t*>(lparam)) == L"ImmersiveColorSet")
        match_frame_to_theme(window);
      break;
    case WM_ENDSESSION:
      // The system ends the process once this is answered (a log-off, a shutdown, an
      // installer's restart): the program ends in order first, as closing it would.
      if (wparam) {
        if (KillTimer(window, settle_timer)) report_changes();
        if (end_session_) end_session_();
      }
      return 0;
    case WM_COMMAND:
      // Both are zero for a choice from a menu. Accelerators put 1 in the high word and controls
      // pass their handle in lparam; those go to the default procedure.
      if (HIWORD(wparam) == 0 && lparam == 0) {
        choose(LOWORD(wparam));
        return 0;
      }
      break;
    case popup_message:
      show_popup();
      return 0;
    case WM_DESTROY:
      // The window destroys its menu bar itself.
      if (menu_bar_) menu_bar_->release();
      // The order counts: the object is detached so that later messages bypass it, the web view
      // goes while its parent still exists, and window_ is null before listeners are told, so a
      // query from one of them gets the destroyed error.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      web_view_.reset();
      window_ = nullptr;
      notify({WindowEventKind::destroyed, {}, {}});
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Turns the logical limits on the content into physical limits on the whole window, at the DPI it
// has now. A minimum width of 400 at a scale of 1.5 becomes 600 plus the frame's width. A limit
// that is not set leaves the system's own value in place.
void NativeWindow::limit_size(MINMAXINFO& limits) const {
  const UINT dpi = window_dpi(window_);
  const double s = static_cast<double>(dpi) / standard_dpi;
  const SIZE frame = frame_size(frame_extents(style(), ex_style(), dpi).value_or(FrameExtents{}));
  if (min_width_) limits.ptMinTrackSize.x = physical(*min_width_, s) + frame.cx;
  if (min_height_) limits.ptMinTrackSize.y = physical(*min_height_, s) + frame.cy;
  if (max_width_) limits.ptMaxTrackSize.x = physical(*max_width_, s) + frame.cx;
  if (max_height_) limits.ptMaxTrackSize.y = physical(*max_height_, s) + frame.cy;
}

void NativeWindow::notify(const WindowEvent& event) {
  // By index, up to the listeners there were: one added meanwhile hears the next event.
  for (std::size_t i = 0, n = listeners_.size(); i < n; ++i) listeners_[i](event);
}

void NativeWindow::report_changes() {
  // A minimized window sits far off the desktop; that is no place of the user's.
  if (!window_ || IsIconic(window_)) return;
  // Where the window is put while hidden is nobody's move.
  if (!IsWindowVisible(window_)) return take_place_as_reported();
  const auto position = outer_position();
  const auto size = inner_size();
  // An empty last_position_ differs from any position, so the first report goes out if nothing has
  // been recorded before. The new value is stored before listeners run, so that a report started
  // by one of them does not repeat it.
  if (position && *position != last_position_) {
    last_position_ = *position;
    notify({WindowEventKind::moved, *position, {}});
  }
  // window_ is looked at again because a listener told of the move may have destroyed the window.
  if (size && window_ && *size != last_size_) {
    last_size_ = *size;
    notify({WindowEventKind::resized, {}, *size});
  }
}

// Where the window is put while hidden and as it comes up (the window memory places it,
// then shows it, maximized perhaps) is nobody's move: where it has come up is where its
// moves count from.
void NativeWindow::take_place_as_reported() {
  if (auto position = outer_position()) last_position_ = *position;
  if (auto size = inner_size()) last_size_ = *size;
}

Error NativeWindow::destroyed_error() const { return {"the window " + label_ + " has been destroyed"}; }

// Turns a Win32 success flag into a Status. The text in what is completed by the window's name, as
// in "set the position of the window main".
Status NativeWindow::command_done(BOOL ok, const char* what) {
  if (!ok) return std::unexpected(last_error(std::string(what) + " of the window " + label_));
  return {};
}

double NativeWindow::scale() const { return static_cast<double>(window_dpi(window_)) / standard_dpi; }

Result<Size> NativeWindow::inner_size() const {
  return query([&] {
    RECT r{};
    GetClientRect(window_, &r);
    return Size{static_cast<std::uint32_t>(r.right - r.left), static_cast<std::uint32_t>(r.bottom - r.top)};
  });
}

Result<Size> NativeWindow::outer_size() const {
  return query([&] {
    const RECT r = frame_rect();
    return Size{static_cast<std::uint32_t>(r.right - r.left), static_cast<std::uint32_t>(r.bottom - r.top)};
  });
}

Result<Point> NativeWindow::inner_position() const {
  return query([&] {
    POINT origin{0, 0};
    // The content's top left corner is 0, 0 in its own coordinates; converted to the screen's, it
    // gives the position without frame or title bar.
    ClientToScreen(window_, &origin);
    return Point{origin.x, origin.y};
  });
}

Result<Point> NativeWindow::outer_position() const {
  return query([&] {
    const RECT r = frame_rect();
    return Point{r.left, r.top};
  });
}

RECT NativeWindow::frame_rect() const {
  RECT r{};
  GetWindowRect(window_, &r);
  // A maximized window's resize border hangs over the edges of the work area, out of
  // sight: what the user sees of the frame is the work area.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // With a window rectangle from -8, -8 to 1928, 1048 and a work area from 0, 0 to 1920, 1040, the
  // result is the work area itself. If the monitor cannot be read, the full rectangle stands.
  if (IsZoomed(window_) && GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor))
    IntersectRect(&r, &r, &monitor.rcWork);
  return r;
}

Result<double> NativeWindow::scale_factor() const {
  return query([&] { return scale(); });
}

Result<bool> NativeWindow::is_maximized() const {
  return query([&] { return IsZoomed(window_) != FALSE; });
}

Result<bool> NativeWindow::is_minimized() const {
  return query([&] { return IsIconic(window_) != FALSE; });
}

Result<bool> NativeWindow::is_visible() const {
  return query([&] { return IsWindowVisible(window_) != FALSE; });
}

Result<bool> NativeWindow::is_decorated() const {
  // Full screen hides the frame for a while; the window keeps its decorations.
  return query([&] { return ((fullscreen_ ? windowed_style_ : style()) & WS_CAPTION) == WS_CAPTION; });
}

Result<bool> NativeWindow::is_fullscreen() const {
  return query([&] { return fullscreen_; });
}

Result<bool> NativeWindow::is_focused() const {
  // The foreground window is a top-level one, so this holds too while the keyboard focus is inside
  // the web view.
  return query([&] { return GetForegroundWindow() == window_; });
}

Result<bool> NativeWindow::is_resizable() const {
  return query([&] { return (style() & WS_THICKFRAME) != 0; });
}

Result<bool> NativeWindow::is_maximizable() const {
  return query([&] { return (style() & WS_MAXIMIZEBOX) != 0; });
}

Result<bool> NativeWindow::is_minimizable() const {
  return query([&] { return (style() & WS_MINIMIZEBOX) != 0; });
}

// Closing is offered while the window menu's Close item is enabled.
Result<bool> NativeWindow::is_closable() const {
  return query([&] {
    HMENU menu = GetSystemMenu(window_, FALSE);
    if (!menu) return true;
    const UINT state = GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND);
    // A result of -1 means that the menu has no Close item. That counts as closable, like having
    // no window menu at all.
    return state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED)) == 0;
  });
}

Result<bool> NativeWindow::is_enabled() const {
  return query([&] { return IsWindowEnabled(window_) != FALSE; });
}

Result<bool> NativeWindow::is_always_on_top() const {
  return query([&] { return (ex_style() & WS_EX_TOPMOST) != 0; });
}

Result<std::string> NativeWindow::theme() const {
  return query([&] { return std::string(apps_use_dark_theme() ? "dark" : "light"); });
}

// Replaces the menu bar; a null menu takes it away. The new one is built and attached before the
// old is let go, so on failure the old bar and its handler stay in use.
Status NativeWindow::set_menu(const MenuLayout* menu, MenuHandler on_choose) {
  if (!window_) return std::unexpected(destroyed_error());
  auto built = menu ? std::make_unique<NativeMenu>(*menu, true, bar_commands) : nullptr;
  if (built && !built->handle()) return std::unexpected(last_error("cannot create the menu"));
  if (!SetMenu(window_, built ? built->handle() : nullptr)) return std::unexpected(last_error("cannot set the window's menu"));
  DrawMenuBar(window_);
  menu_bar_ = std::move(built);
  menu_bar_handler_ = std::move(on_choose);
  return {};
}

// Stores the menu, its handler and its place, then returns before anything is shown. A success
// therefore means that the menu was built, not that something was chosen.
Status NativeWindow::popup_menu(const MenuLayout& menu, std::optional<Point> at, MenuHandler on_choose) {
  if (!window_) return std::unexpected(destroyed_error());
  auto built = std::make_unique<NativeMenu>(menu, false, popup_commands);
  if (!built->handle()) return std::unexpected(last_error("cannot create the menu"));
  popup_ = std::move(built);
  popup_handler_ = std::move(on_choose);
  popup_at_ = at;
  PostMessageW(window_, popup_message, 0, 0);
  return {};
}

void NativeWindow::show_popup() {
  if (!popup_) return;
  POINT p{};
  if (popup_at_) {
    // A given point is relative to the content area, while TrackPopupMenuEx wants screen
    // coordinates; the cursor's position already is in those.
    p = {popup_at_->x, popup_at_->y};
    ClientToScreen(window_, &p);
  } else {
    GetCursorPos(&p);
  }
  // Unless its owner is in the foreground, a pop-up menu does not close when the user clicks
  // elsewhere.
  SetForegroundWindow(window_);
  const UINT command = static_cast<UINT>(
      TrackPopupMenuEx(popup_->handle(), TPM_RETURNCMD | TPM_RIGHTBUTTON, p.x, p.y, window_, nullptr));
  // TPM_RETURNCMD makes the choice the return value and sends no WM_COMMAND. Zero means that the
  // menu was dismissed.
  if (command) choose(command);
}

// Asks the menu bar first and the pop-up second, and runs the handler of the one that knows the
// number. A number known to neither is ignored.
void NativeWindow::choose(UINT command) {
  if (menu_bar_ && menu_bar_handler_)
    if (auto id = menu_bar_->item(command)) return menu_bar_handler_(*id);
  if (popup_ && popup_handler_)
    if (auto id = popup_->item(command)) return popup_handler_(*id);
}

Result<std::string> NativeWindow::title() const {
  return query([&] {
    // One more character for the terminating null, which the returned count leaves out: "hello"
    // needs a buffer of 6 and is cut back to 5.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window_)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window_, text.data(), static_cast<int>(text.size()))));
    return narrow(text.c_str());
  });
}

Status NativeWindow::set_decorations(bool on) {
  if (!window_) return std::unexpected(destroyed_error());
  const DWORD current = style();
  // Swaps WS_POPUP for the whole group of overlapped-window bits or back; bits outside the two,
  // such as visibility, are carried over.
  const DWORD wanted = on ? (current & ~WS_POPUP) | WS_OVERLAPPEDWINDOW : (current & ~WS_OVERLAPPEDWINDOW) | WS_POPUP;
  if (wanted == current) return {};
  SetWindowLongPtrW(window_, GWL_STYLE, static_cast<LONG_PTR>(wanted));
  // The frame is cached, so a changed style shows only after SWP_FRAMECHANGED; place, size and
  // order are left alone.
  return command_done(SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE),
                      "set the decorations");
}

Status NativeWindow::set_outer_position(Point position) {
  if (!window_) return std::unexpected(destroyed_error());
  return command_done(SetWindowPos(window_, nullptr, position.x, position.y, 0, 0,
                                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE),
                      "set the position");
}

Status NativeWindow::set_inner_size(Size size) {
  if (!window_) return std::unexpected(destroyed_error());
  // SetWindowPos sizes the whole window, so the frame at the window's present style and DPI is
  // added to the wanted content size.
  const SIZE frame = frame_size(frame_extents(style(), ex_style(), window_dpi(window_)).value_or(FrameExtents{}));
  return command_done(SetWindowPos(window_, nullptr, 0, 0, static_cast<int>(size.width) + frame.cx,
                                   static_cast<int>(size.height) + frame.cy,
                                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE),
                      "set the size");
}

Status NativeWindow::maximize() {
  if (!window_) return std::unexpected(destroyed_error());
  // ShowWindow returns whether the window was visible before, not whether it worked, so there is
  // no result to check.
  ShowWindow(window_, SW_MAXIMIZE);
  return {};
}

Status NativeWindow::unmaximize() {
  if (!window_) return std::unexpected(destroyed_error());
  // SW_RESTORE would also bring back a minimized window, hence the test first.
  if (IsZoomed(window_)) ShowWindow(window_, SW_RESTORE);
  return {};
}

Status NativeWindow::unminimize() {
  if (!window_) return std::unexpected(destroyed_error());
  // Tested because SW_RESTORE on a maximized window would take it out of that state.
  if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  return {};
}

Status NativeWindow::set_fullscreen(bool on) {
  if (!window_) return std::unexpected(destroyed_error());
  if (on == fullscreen_) return {};
  if (on) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    windowed_placement_.length = sizeof windowed_placement_;
    // Both reads come before any change, so a failure leaves the window as it was.
    if (!GetWindowPlacement(window_, &windowed_placement_) ||
        !GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor))
      return std::unexpected(last_error("cannot make the window " + label_ + " full-screen"));
    windowed_style_ = GetWindowLongPtrW(window_, GWL_STYLE);
    // Set before the style changes, so that is_decorated answers from the saved style once the
    // caption is gone.
    fullscreen_ = true;
    SetWindowLongPtrW(window_, GWL_STYLE, windowed_style_ & ~static_cast<LONG_PTR>(WS_CAPTION | WS_THICKFRAME));
    // The whole monitor and not its work area, so that the taskbar is covered as well.
    const RECT& r = monitor.rcMonitor;
    return command_done(SetWindowPos(window_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                     SWP_FRAMECHANGED | SWP_NOOWNERZORDER),
                        "make full-screen");
  }
  fullscreen_ = false;
  // The style comes back before the placement, so that the window takes its old place with its old
  // frame; the last call makes the system redraw that frame.
  SetWindowLongPtrW(window_, GWL_STYLE, windowed_style_);
  SetWindowPlacement(window_, &windowed_placement_);
  return command_done(SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER),
                      "leave full screen");
}

Status NativeWindow::show() {
  if (!window_) return std::unexpected(destroyed_error());
  ShowWindow(window_, SW_SHOW);
  return {};
}

Status NativeWindow::set_focus() {
  if (!window_) return std::unexpected(destroyed_error());
  if (GetForegroundWindow() == window_) return {};
  if (SetForegroundWindow(window_)) return {};
  // The system lets a process take the foreground after a key press of its own: one
  // press and release of the left Alt key. (Never sent to a window already in front,
  // which would enter its menu mode and stall until the next key.)
  const WORD scan = static_cast<WORD>(MapVirtualKeyW(VK_MENU, MAPVK_VK_TO_VSC));
  INPUT keys[2]{};
  for (auto& key : keys) {
    key.type = INPUT_KEYBOARD;
    key.ki.wVk = VK_LMENU;
    key.ki.wScan = scan;
    key.ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
  }
  // The first entry is the press and the second the release; without the release the system would
  // take Alt as still held.
  keys[1].ki.dwFlags |= KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
  return command_done(SetForegroundWindow(window_), "bring to the front");
}

// Windows gives a launch no such token: set_focus's Alt-key press stands in for it.
void NativeWindow::take_activation_token(std::string) {}

void NativeWindow::evaluate_script(std::string script) {
  // Before host and after the window's destruction there is no view, and the script is dropped
  // without a word.
  if (web_view_) web_view_->evaluate_script(script);
}

void NativeWindow::add_listener(Listener listener) { listeners_.push_back(std::move(listener)); }

}  // namespace ravelin

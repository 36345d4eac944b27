#pragma once
// A port without a display: windows are plain records, the loop is a queue on the
// thread that runs it. Faults are injected per operation.
//
// It keeps the contract the real backends keep (tests/contract runs it against them):
// a window's moves and resizes are reported once the window has settled, on the loop,
// one report for all the changes made meanwhile, and only what really changed; where a
// window is placed while hidden and until it has settled after coming up is not
// reported. A window made on its own, without a port, has no loop to settle on: it
// settles at the end of each change.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "port/port.hpp"

namespace ravelin::testing {

// The display a fake window lives on unless it is given another.
inline const Display fake_display{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0, true, "fake"};

class FakeWindow : public Window {
 public:
  FakeWindow(std::string label, const WindowSpec& definition, const Display& display = fake_display);

  // Current state; tests set it directly to stage a scene (nothing is reported then).
  Size inner;
  Point outer{0, 0};
  bool maximized = false, minimized = false, visible = true, decorated = true,
       fullscreen = false, focused = false;
  std::string window_title;
  bool maximizable = true, minimizable = true, closable = true, enabled = true, always_on_top = false;
  std::string window_theme = "light";
  // The menu bar and the last menu popped up, with the handlers their items call.
  std::optional<MenuLayout> menu_bar, popped_up;
  std::optional<Point> popped_up_at;
  MenuHandler menu_bar_handler, popup_handler;
  double scale = 1.0;
  // What the desktop it stands for tells a window (a Wayland one lays windows out in
  // logical pixels and never tells their position).
  PlaceUnit unit = PlaceUnit::physical;
  bool position_known = true;

  // Operation names ("inner_size", "set_outer_position", ...) that fail.
  std::set<std::string> failing;
  // Every command carried out, e.g. "set_outer_position 10 20", "maximize".
  std::vector<std::string> log;
  std::vector<std::string> scripts;  // evaluate_script calls
  // When set, commands raise the notifications a real window would (moves, resizes).
  bool notify_on_commands = true;

  // What a user or the system does to the window.
  void user_move(Point p);
  void user_resize(Size s);
  void request_close();  // close requested, then destroyed

  const std::string& label() const override { return label_; }
  PlaceUnit place_unit() const override { return unit; }
  bool knows_position() const override { return position_known; }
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
  friend class FakePort;
  struct Frame {
    std::uint32_t left, top, right, bottom;
  };

  Status check(const std::string& op) const;
  // Checks, logs and carries out a command; what it changed is reported as a real
  // window would report it.
  Status command(const std::string& name, std::string line, const std::function<void()>& act);
  Frame frame() const;
  Size within_limits(Size size) const;
  void leave_normal_state();
  void back_to_normal_state();
  // The window has changed: report it once it has settled.
  void changed();
  void settle();
  void notify(const WindowEvent& event);

  std::string label_;
  Display display_;
  bool resizable_;
  Size min_inner_, max_inner_;
  bool destroyed_ = false;
  // What listeners were last told; the window coming up sets it without a report.
  Point reported_position_;
  Size reported_size_;
  bool coming_up_ = false;  // shown, and not settled since
  // The rectangle to come back to from maximized or full screen.
  std::optional<std::pair<Point, Size>> normal_;
  // Runs a task on the loop; empty for a window without a port.
  std::function<void(std::function<void()>)> post_;
  bool settle_pending_ = false;
  std::vector<Listener> listeners_;
};

// A tray icon's state, kept by the port after the icon is gone.
struct FakeTrayState {
  std::string id;
  TrayHandlers handlers;
  std::optional<Image> icon;
  std::optional<MenuLayout> menu;
  std::string tooltip, title;
  bool visible = false, menu_on_left_click = true, alive = true;
  std::filesystem::path temp_dir;
};

struct FakeTray : TrayIcon {
  std::shared_ptr<FakeTrayState> state;
  explicit FakeTray(std::shared_ptr<FakeTrayState> s) : state(std::move(s)) {}
  ~FakeTray() override { state->alive = false; }

  Status set_icon(const Image* i) override { return state->icon = i ? std::optional(*i) : std::nullopt, Status{}; }
  Status set_menu(const MenuLayout* m) override { return state->menu = m ? std::optional(*m) : std::nullopt, Status{}; }
  Status set_tooltip(const std::string& t) override { return state->tooltip = t, Status{}; }
  Status set_title(const std::string& t) override { return state->title = t, Status{}; }
  Status set_visible(bool v) override { return state->visible = v, Status{}; }
  Status set_menu_on_left_click(bool on) override { return state->menu_on_left_click = on, Status{}; }
  Status set_temp_dir(const std::filesystem::path& f) override { return state->temp_dir = f, Status{}; }
};

class FakePort : public Port {
 public:
  FakePort();

  // Scene and faults.
  LocalOrigin origin{"ravelin", "", "localhost"};
  std::optional<Error> init_error;
  std::optional<Error> loop_error;  // the toolkit cannot start
  std::optional<Error> create_window_error;
  Result<std::vector<Display>> display_list = std::vector<Display>{fake_display};
  std::map<KnownFolder, std::filesystem::path> folders;
  std::optional<Error> open_error;
  Result<Point> cursor = Point{0, 0};
  // Pictures "decode" to this; the bytes are kept.
  Result<Image> decoded = Image{1, 1, {1, 2, 3, 4}};
  std::optional<Error> reveal_error;
  // Runs on the loop thread right after the shell's ready handling.
  std::function<void(FakePort&)> after_ready;

  // What happened.
  std::vector<std::shared_ptr<FakeWindow>> created;
  std::vector<WebViewSetup> setups;
  std::vector<std::string> opened;  // open_with_system
  std::vector<std::filesystem::path> revealed;
  mutable std::vector<std::vector<std::uint8_t>> decoded_bytes;
  std::vector<std::shared_ptr<FakeTrayState>> trays;  // every tray icon made
  int cleanups = 0;
  bool loop_started = false;

  std::shared_ptr<FakeWindow> window(const std::string& label) const;
  // Runs posted tasks until `done` holds or the timeout passes (loop thread only).
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);

  const LocalOrigin& local_origin() const override { return origin; }
  Status init_loop() override;
  Result<int> run_loop(std::function<void()> on_ready) override;
  void quit_loop(int status) override;
  // Runs what has been posted, without waiting.
  void run_pending();
  void post(std::function<void()> task) override;
  bool on_loop_thread() const override;
  Result<std::shared_ptr<Window>> create_window(const WindowSpec& definition, const WindowIcon& icon,
                                                WebViewSetup setup) override;
  Result<std::vector<Display>> displays() const override { return display_list; }
  Result<Point> cursor_position() const override { return cursor; }
  std::optional<std::filesystem::path> known_folder(KnownFolder folder) const override;
  Status open_with_system(const std::string& uri) override;
  Status reveal_in_folder(const std::filesystem::path& item) override;
  Result<Image> decode_image(std::span<const std::uint8_t> bytes) const override;
  Result<std::unique_ptr<TrayIcon>> create_tray_icon(const std::string& id, TrayHandlers handlers) override;
  Status random_bytes(std::span<std::uint8_t> out) override;
  void cleanup_before_exit() override { ++cleanups; }
  void on_session_end(std::function<void()> end) override { session_end_ = std::move(end); }
  // The system ends the session, as Windows does: the process may end once this returns.
  void end_session() {
    if (session_end_) session_end_();
  }

 private:
  bool run_one(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait);

  std::thread::id loop_thread_;
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
  std::optional<int> quit_status_;
  std::function<void()> session_end_;
};

}  // namespace ravelin::testing

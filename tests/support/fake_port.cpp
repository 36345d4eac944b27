/*
 * Stands in for a desktop port in tests, with windows held as plain fields and a mutex-guarded
 * task queue as the loop. A window command passes a fault check, is logged, changes the fields,
 * then asks the window to settle; settling compares position and size with what listeners last
 * heard and reports only differences. Windows created by the port settle in a queued task, so
 * their reports arrive only when the loop is run or pumped, while a window without a port settles
 * at once. Tests inject errors beforehand and read the recorded calls afterwards.
 */
#include "support/fake_port.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <tuple>

#include "base/loop_thread.hpp"

namespace ravelin::testing {
namespace {

// Rounds to the nearest pixel, halves away from zero: 801 at scale 1.25 is 1001.25 and gives 1001,
// while 3 at 1.5 gives 5.
std::uint32_t physical(double logical, double scale) {
  return static_cast<std::uint32_t>(std::lround(logical * scale));
}

}  // namespace

FakeWindow::FakeWindow(std::string label, const WindowSpec& definition, const Display& display)
    : inner{physical(definition.inner_width, display.scale), physical(definition.inner_height, display.scale)},
      visible(definition.visible),
      decorated(definition.decorated),
      window_title(definition.title),
      scale(display.scale),
      label_(std::move(label)),
      display_(display),
      resizable_(definition.resizable),
      min_inner_{physical(definition.min_inner_width.value_or(0), display.scale),
                 physical(definition.min_inner_height.value_or(0), display.scale)},
      max_inner_{definition.max_inner_width ? physical(*definition.max_inner_width, display.scale) : UINT32_MAX,
                 definition.max_inner_height ? physical(*definition.max_inner_height, display.scale) : UINT32_MAX},
      reported_position_(outer),
      reported_size_(inner) {}

// Destruction is tested first, so a closed window fails every checked operation, whatever
// `failing` holds.
Status FakeWindow::check(const std::string& op) const {
  if (destroyed_) return fail("the window " + label_ + " has been destroyed");
  if (failing.contains(op)) return fail("fake failure: " + op);
  return {};
}

// A title bar and thin borders, as a window manager draws them; none without decorations
// or in full screen.
FakeWindow::Frame FakeWindow::frame() const {
  if (!decorated || fullscreen) return {0, 0, 0, 0};
  // In the order left, top, right, bottom: an 800x600 content area makes an 802x621 outer window.
  return {1, 20, 1, 1};
}

// Clamps each axis by itself. std::clamp requires every minimum to be no greater than its maximum.
Size FakeWindow::within_limits(Size size) const {
  return {std::clamp(size.width, min_inner_.width, max_inner_.width),
          std::clamp(size.height, min_inner_.height, max_inner_.height)};
}

// Must run before the caller sets its flag. Going from maximized to full screen saves nothing new,
// so the rectangle from before the first change survives.
void FakeWindow::leave_normal_state() {
  if (!maximized && !fullscreen) normal_ = {outer, inner};
}

// The caller clears its own flag first; while the other flag still holds, the rectangle stays
// saved. A window staged as maximized through its field has none saved and stays where it is.
void FakeWindow::back_to_normal_state() {
  if (maximized || fullscreen || !normal_) return;
  std::tie(outer, inner) = *std::exchange(normal_, std::nullopt);
}

// Changes made before the queued task runs share one settle: moves to 10 0 and then 20 0 give a
// single report of 20 0.
void FakeWindow::changed() {
  if (!post_) return settle();
  if (std::exchange(settle_pending_, true)) return;
  post_([this] { settle(); });
}

void FakeWindow::settle() {
  // Cleared before listeners run, so a change made by a listener queues a settle of its own
  // instead of being taken for one already pending.
  settle_pending_ = false;
  if (destroyed_) return;
  // Where a window is placed while hidden and as it comes up is nobody's move: where it
  // has settled then counts as reported.
  if (!visible || std::exchange(coming_up_, false)) {
    reported_position_ = outer;
    reported_size_ = inner;
    return;
  }
  if (outer != reported_position_) {
    // Updated before notifying: without a port, a listener that changes the window re-enters
    // settle, which must not report this same move again.
    reported_position_ = outer;
    notify({WindowEventKind::moved, outer, {}});
  }
  if (inner != reported_size_) {
    reported_size_ = inner;
    notify({WindowEventKind::resized, {}, inner});
  }
}

void FakeWindow::notify(const WindowEvent& event) {
  // A listener added meanwhile hears from the next notification on.
  auto listeners = listeners_;
  // Walking the copy keeps the iteration valid when a listener calls add_listener, which may
  // reallocate the original vector.
  for (auto& l : listeners) l(event);
}

void FakeWindow::user_move(Point p) {
  outer = p;
  changed();
}

void FakeWindow::user_resize(Size s) {
  inner = within_limits(s);
  changed();
}

// Listeners can still query the window during close_requested; by the time destroyed is sent, its
// queries fail. A second call does nothing.
void FakeWindow::request_close() {
  if (destroyed_) return;
  // A change still settling is the window's last one: it is reported first.
  if (settle_pending_) settle();
  notify({WindowEventKind::close_requested, {}, {}});
  visible = false;
  destroyed_ = true;
  notify({WindowEventKind::destroyed, {}, {}});
}

// The method's name doubles as its key in `failing`. An expression with commas inside braces needs
// its own parentheses, or the preprocessor splits it into several arguments.
#define FAKE_QUERY(type, name, expr)                  \
  Result<type> FakeWindow::name() const {             \
    RAVELIN_TRY(check(#name)); \
    return expr;                                      \
  }
FAKE_QUERY(Size, inner_size, inner)
FAKE_QUERY(Size, outer_size,
           (Size{inner.width + frame().left + frame().right, inner.height + frame().top + frame().bottom}))
FAKE_QUERY(Point, inner_position, (Point{outer.x + std::int32_t(frame().left), outer.y + std::int32_t(frame().top)}))
FAKE_QUERY(Point, outer_position, outer)
FAKE_QUERY(double, scale_factor, scale)
FAKE_QUERY(bool, is_maximized, maximized)
FAKE_QUERY(bool, is_minimized, minimized)
FAKE_QUERY(bool, is_visible, visible)
FAKE_QUERY(bool, is_decorated, decorated)
FAKE_QUERY(bool, is_fullscreen, fullscreen)
FAKE_QUERY(bool, is_focused, focused)
FAKE_QUERY(bool, is_resizable, resizable_)
FAKE_QUERY(std::string, title, window_title)
FAKE_QUERY(bool, is_maximizable, maximizable)
FAKE_QUERY(bool, is_minimizable, minimizable)
FAKE_QUERY(bool, is_closable, closable)
FAKE_QUERY(bool, is_enabled, enabled)
FAKE_QUERY(bool, is_always_on_top, always_on_top)
FAKE_QUERY(std::string, theme, window_theme)
#undef FAKE_QUERY

Status FakeWindow::set_menu(const MenuLayout* menu, MenuHandler on_choose) {
  RAVELIN_TRY(check("set_menu"));
  // Copies the layout, so tests can inspect it after the caller's is gone; null removes the bar.
  // Menu calls bypass command() and leave no log line.
  menu_bar = menu ? std::optional(*menu) : std::nullopt;
  menu_bar_handler = std::move(on_choose);
  return {};
}

Status FakeWindow::popup_menu(const MenuLayout& menu, std::optional<Point> at, MenuHandler on_choose) {
  RAVELIN_TRY(check("popup_menu"));
  popped_up = menu;
  popped_up_at = at;
  popup_handler = std::move(on_choose);
  return {};
}

// A failed check leaves both log and state untouched. With notify_on_commands off, the change
// stays unreported until something else makes the window settle, and the difference is reported
// then.
Status FakeWindow::command(const std::string& name, std::string line, const std::function<void()>& act) {
  RAVELIN_TRY(check(name));
  log.push_back(std::move(line));
  act();
  if (notify_on_commands) changed();
  return {};
}

Status FakeWindow::set_decorations(bool on) {
  return command("set_decorations", std::string("set_decorations ") + (on ? "1" : "0"), [&] { decorated = on; });
}

Status FakeWindow::set_outer_position(Point p) {
  return command("set_outer_position", "set_outer_position " + std::to_string(p.x) + " " + std::to_string(p.y),
                 [&] { outer = p; });
}

// The log keeps the requested size, while the window takes the clamped one: with a 400x300
// minimum, asking for 200x500 logs 200 500 and gives 400x500.
Status FakeWindow::set_inner_size(Size sz) {
  return command("set_inner_size", "set_inner_size " + std::to_string(sz.width) + " " + std::to_string(sz.height),
                 [&] { inner = within_limits(sz); });
}

// A maximized window's frame fills the work area.
Status FakeWindow::maximize() {
  return command("maximize", "maximize", [&] {
    leave_normal_state();
    maximized = true;
    // In full screen only the flag changes; the content goes on covering the display.
    if (fullscreen) return;
    const Rect& area = display_.work_area;
    const Frame f = frame();
    outer = {area.x, area.y};
    // On the default display's 1920x1040 work area, a decorated window gets 1918x1019 of content.
    // The size limits are not applied here.
    inner = {static_cast<std::uint32_t>(area.width) - f.left - f.right,
             static_cast<std::uint32_t>(area.height) - f.top - f.bottom};
  });
}

Status FakeWindow::unmaximize() {
  return command("unmaximize", "unmaximize", [&] {
    maximized = false;
    back_to_normal_state();
  });
}

Status FakeWindow::unminimize() {
  return command("unminimize", "unminimize", [&] { minimized = false; });
}

// A full-screen window's content covers the whole display.
Status FakeWindow::set_fullscreen(bool on) {
  return command("set_fullscreen", std::string("set_fullscreen ") + (on ? "1" : "0"), [&] {
    if (!on) {
      fullscreen = false;
      back_to_normal_state();
      return;
    }
    leave_normal_state();
    fullscreen = true;
    const Rect& area = display_.area;
    outer = {area.x, area.y};
    inner = {static_cast<std::uint32_t>(area.width), static_cast<std::uint32_t>(area.height)};
  });
}

// A window that comes up settles, as a real one does once the system has shown it;
// what it settles at is where its moves count from.
Status FakeWindow::show() {
  return command("show", "show", [&] {
    if (std::exchange(visible, true)) return;
    // Set before changed(), which settles at once when there is no port. The call here also lets
    // the window settle when notify_on_commands is off.
    coming_up_ = true;
    changed();
  });
}

void FakeWindow::take_activation_token(std::string token) { log.push_back("take_activation_token " + token); }

Status FakeWindow::set_focus() {
  return command("set_focus", "set_focus", [&] { focused = true; });
}

void FakeWindow::evaluate_script(std::string script) { scripts.push_back(std::move(script)); }

void FakeWindow::add_listener(Listener listener) { listeners_.push_back(std::move(listener)); }

// The constructing thread counts as the loop thread until init_loop or run_loop rebinds it, so a
// test can pump without starting the loop.
FakePort::FakePort() : loop_thread_(std::this_thread::get_id()) {}

std::shared_ptr<FakeWindow> FakePort::window(const std::string& label) const {
  for (auto& w : created)
    if (w->label() == label) return w;
  return nullptr;
}

Status FakePort::init_loop() {
  if (init_error) return std::unexpected(*init_error);
  loop_thread_ = std::this_thread::get_id();
  return {};
}

// Expects the lock held and returns with it held. It is released around the task because tasks may
// call post or quit_loop, which lock the same non-recursive mutex. False means that no task ran.
bool FakePort::run_one(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait) {
  if (tasks_.empty() && !posted_.wait_for(lock, wait, [&] { return !tasks_.empty() || quit_status_; }))
    return false;
  if (tasks_.empty()) return false;
  auto task = std::move(tasks_.front());
  tasks_.pop_front();
  lock.unlock();
  task();
  lock.lock();
  return true;
}

Result<int> FakePort::run_loop(std::function<void()> on_ready) {
  if (loop_error) return std::unexpected(*loop_error);
  loop_thread_ = std::this_thread::get_id();
  loop_started = true;
  // Both callbacks run before the lock is taken and before this loop takes any task, so they may
  // post or quit. After a quit, tasks still queued are left unrun.
  on_ready();
  if (after_ready) after_ready(*this);
  std::unique_lock lock(mutex_);
  while (!quit_status_) run_one(lock, std::chrono::milliseconds(50));
  return *quit_status_;
}

bool FakePort::pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  assert_loop_thread(on_loop_thread());
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  while (true) {
    // `done` runs unlocked so that it may use the port. It is tested before the deadline, so even
    // a zero timeout checks it once.
    lock.unlock();
    if (done()) return true;
    lock.lock();
    if (std::chrono::steady_clock::now() >= deadline) return false;
    run_one(lock, std::chrono::milliseconds(10));
  }
}

// Also runs tasks posted by the tasks it runs, so one that keeps reposting itself would never let
// this return.
void FakePort::run_pending() {
  std::unique_lock lock(mutex_);
  while (run_one(lock, std::chrono::milliseconds(0))) {
  }
}

void FakePort::quit_loop(int status) {
  std::lock_guard lock(mutex_);
  // The first status wins; later calls only wake the waiter.
  if (!quit_status_) quit_status_ = status;
  posted_.notify_all();
}

void FakePort::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  posted_.notify_all();
}

bool FakePort::on_loop_thread() const { return std::this_thread::get_id() == loop_thread_; }

Result<std::shared_ptr<Window>> FakePort::create_window(const WindowSpec& definition, const WindowIcon&,
                                                        WebViewSetup setup) {
  if (create_window_error) return std::unexpected(*create_window_error);
  // Picks the last display marked primary, otherwise the first; the default serves when the list
  // is an error or empty.
  Display display = fake_display;
  if (display_list && !display_list->empty()) {
    display = display_list->front();
    for (const auto& d : *display_list)
      if (d.primary) display = d;
  }
  auto w = std::make_shared<FakeWindow>(definition.label, definition, display);
  w->visible = false;  // a port creates every window hidden
  // The window settles on the loop, if it is still there by then.
  w->post_ = [this, weak = std::weak_ptr<FakeWindow>(w)](std::function<void()> settle) {
    post([weak, settle = std::move(settle)] {
      if (auto alive = weak.lock()) settle();
    });
  };
  // Both vectors grow together, so setups[i] belongs to created[i]. Closed windows stay in the
  // list.
  created.push_back(w);
  setups.push_back(std::move(setup));
  return w;
}

std::optional<std::filesystem::path> FakePort::known_folder(KnownFolder folder) const {
  auto it = folders.find(folder);
  if (it == folders.end()) return std::nullopt;
  return it->second;
}

Status FakePort::reveal_in_folder(const std::filesystem::path& item) {
  std::lock_guard lock(mutex_);
  if (reveal_error) return std::unexpected(*reveal_error);
  revealed.push_back(item);
  return {};
}

Result<Image> FakePort::decode_image(std::span<const std::uint8_t> bytes) const {
  decoded_bytes.emplace_back(bytes.begin(), bytes.end());
  return decoded;
}

Result<std::unique_ptr<TrayIcon>> FakePort::create_tray_icon(const std::string& id, TrayHandlers handlers) {
  auto state = std::make_shared<FakeTrayState>();
  state->id = id;
  state->handlers = std::move(handlers);
  // Shared with the icon, so a test can call the handlers and see `alive` turn false once the icon
  // is destroyed.
  trays.push_back(state);
  return std::unique_ptr<TrayIcon>(std::make_unique<FakeTray>(state));
}

Status FakePort::open_with_system(const std::string& uri) {
  std::lock_guard lock(mutex_);
  if (open_error) return std::unexpected(*open_error);
  opened.push_back(uri);
  return {};
}

Status FakePort::random_bytes(std::span<std::uint8_t> out) {
  // Static, hence shared by all ports: the lock serialises their use of the one random_device.
  static std::mutex source_mutex;
  static std::random_device source;
  std::lock_guard lock(source_mutex);
  for (auto& byte : out) byte = static_cast<std::uint8_t>(source());
  return {};
}

}  // namespace ravelin::testing

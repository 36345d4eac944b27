#include "support/fake_port.hpp"

#include <chrono>

namespace ravelin::testing {

FakeWindow::FakeWindow(std::string label, const WindowSpec& definition)
    : inner{static_cast<std::uint32_t>(definition.inner_width), static_cast<std::uint32_t>(definition.inner_height)},
      visible(definition.visible),
      decorated(definition.decorated),
      window_title(definition.title),
      label_(std::move(label)) {}

Status FakeWindow::check(const std::string& op) const {
  if (failing.contains(op)) return fail("fake failure: " + op);
  return {};
}

void FakeWindow::notify(const WindowEvent& event) {
  auto listeners = listeners_;  // a listener may add another
  for (auto& l : listeners) l(event);
}

void FakeWindow::user_move(Point p) {
  outer = p;
  notify({WindowEventKind::moved, p, {}});
}

void FakeWindow::user_resize(Size s) {
  inner = s;
  notify({WindowEventKind::resized, {}, s});
}

void FakeWindow::request_close() {
  notify({WindowEventKind::close_requested, {}, {}});
  visible = false;
  notify({WindowEventKind::destroyed, {}, {}});
}

#define FAKE_QUERY(type, name, expr)                  \
  Result<type> FakeWindow::name() const {             \
    RAVELIN_TRY(check(#name)); \
    return expr;                                      \
  }
FAKE_QUERY(Size, inner_size, inner)
FAKE_QUERY(Size, outer_size, (Size{inner.width + 2, inner.height + 21}))
FAKE_QUERY(Point, inner_position, (Point{outer.x + 1, outer.y + 20}))
FAKE_QUERY(Point, outer_position, outer)
FAKE_QUERY(double, scale_factor, scale)
FAKE_QUERY(bool, is_maximized, maximized)
FAKE_QUERY(bool, is_minimized, minimized)
FAKE_QUERY(bool, is_visible, visible)
FAKE_QUERY(bool, is_decorated, decorated)
FAKE_QUERY(bool, is_fullscreen, fullscreen)
FAKE_QUERY(bool, is_focused, focused)
FAKE_QUERY(bool, is_resizable, true)
FAKE_QUERY(std::string, title, window_title)
#undef FAKE_QUERY

Status FakeWindow::set_decorations(bool on) {
  if (auto s = check("set_decorations"); !s) return s;
  decorated = on;
  log.push_back(std::string("set_decorations ") + (on ? "1" : "0"));
  return {};
}

Status FakeWindow::set_outer_position(Point p) {
  if (auto s = check("set_outer_position"); !s) return s;
  log.push_back("set_outer_position " + std::to_string(p.x) + " " + std::to_string(p.y));
  outer = p;
  if (notify_on_commands) notify({WindowEventKind::moved, p, {}});
  return {};
}

Status FakeWindow::set_inner_size(Size sz) {
  if (auto s = check("set_inner_size"); !s) return s;
  log.push_back("set_inner_size " + std::to_string(sz.width) + " " + std::to_string(sz.height));
  inner = sz;
  if (notify_on_commands) notify({WindowEventKind::resized, {}, sz});
  return {};
}

Status FakeWindow::maximize() {
  if (auto s = check("maximize"); !s) return s;
  log.push_back("maximize");
  maximized = true;
  if (notify_on_commands) {
    notify({WindowEventKind::moved, {0, 0}, {}});
    notify({WindowEventKind::resized, {}, {1920, 1040}});
  }
  return {};
}

Status FakeWindow::unmaximize() {
  if (auto s = check("unmaximize"); !s) return s;
  log.push_back("unmaximize");
  maximized = false;
  return {};
}

Status FakeWindow::unminimize() {
  if (auto s = check("unminimize"); !s) return s;
  log.push_back("unminimize");
  minimized = false;
  return {};
}

Status FakeWindow::set_fullscreen(bool on) {
  if (auto s = check("set_fullscreen"); !s) return s;
  log.push_back(std::string("set_fullscreen ") + (on ? "1" : "0"));
  fullscreen = on;
  return {};
}

Status FakeWindow::show() {
  if (auto s = check("show"); !s) return s;
  log.push_back("show");
  visible = true;
  return {};
}

Status FakeWindow::set_focus() {
  if (auto s = check("set_focus"); !s) return s;
  log.push_back("set_focus");
  focused = true;
  return {};
}

void FakeWindow::evaluate_script(std::string script) { scripts.push_back(std::move(script)); }

void FakeWindow::add_listener(Listener listener) { listeners_.push_back(std::move(listener)); }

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

int FakePort::run_loop(std::function<void()> on_ready) {
  loop_thread_ = std::this_thread::get_id();
  loop_started = true;
  on_ready();
  if (after_ready) after_ready(*this);
  std::unique_lock lock(mutex_);
  while (!quit_status_) run_one(lock, std::chrono::milliseconds(50));
  return *quit_status_;
}

bool FakePort::pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  while (true) {
    lock.unlock();
    if (done()) return true;
    lock.lock();
    if (std::chrono::steady_clock::now() >= deadline) return false;
    run_one(lock, std::chrono::milliseconds(10));
  }
}

void FakePort::run_pending() {
  std::unique_lock lock(mutex_);
  while (run_one(lock, std::chrono::milliseconds(0))) {
  }
}

void FakePort::quit_loop(int status) {
  std::lock_guard lock(mutex_);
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
  auto w = std::make_shared<FakeWindow>(definition.label, definition);
  w->visible = false;  // a port creates every window hidden
  created.push_back(w);
  setups.push_back(std::move(setup));
  return w;
}

std::optional<std::filesystem::path> FakePort::known_folder(KnownFolder folder) const {
  auto it = folders.find(folder);
  if (it == folders.end()) return std::nullopt;
  return it->second;
}

Status FakePort::open_with_system(const std::string& uri) {
  std::lock_guard lock(mutex_);
  if (open_error) return std::unexpected(*open_error);
  opened.push_back(uri);
  return {};
}

Status FakePort::random_bytes(std::span<std::uint8_t> out) {
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(0xA0 + i);
  return {};
}

}  // namespace ravelin::testing

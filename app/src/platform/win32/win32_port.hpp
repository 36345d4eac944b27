#pragma once
// The Windows backend: Win32 windows with WebView2 web views, the thread's message loop
// as the event loop, in a single-threaded COM apartment as WebView2 requires.

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/web_view_host.hpp"
#include "port/port.hpp"

namespace ravelin {

class NativeWindow;

class Win32Port final : public Port {
 public:
  Win32Port();
  ~Win32Port() override;

  const LocalOrigin& local_origin() const override { return origin_; }

  Status init_loop() override;
  Result<int> run_loop(std::function<void()> on_ready) override;
  void quit_loop(int status) override;
  void post(std::function<void()> task) override;
  bool on_loop_thread() const override;

  Result<std::shared_ptr<Window>> create_window(const WindowSpec& definition, const WindowIcon& icon,
                                                WebViewSetup setup) override;
  Result<std::vector<Display>> displays() const override;
  Result<Point> cursor_position() const override;
  std::optional<std::filesystem::path> known_folder(KnownFolder folder) const override;

  Status open_with_system(const std::string& uri) override;
  Status reveal_in_folder(const std::filesystem::path& item) override;
  Result<Image> decode_image(std::span<const std::uint8_t> bytes) const override;
  Result<std::unique_ptr<TrayIcon>> create_tray_icon(const std::string& id, TrayHandlers handlers) override;
  Status random_bytes(std::span<std::uint8_t> out) override;
  void cleanup_before_exit() override;
  void on_session_end(std::function<void()> end) override { session_end_ = std::move(end); }

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void wake_loop();
  void run_tasks();

  LocalOrigin origin_{"http", "https", "ravelin.localhost"};
  std::thread::id loop_thread_;
  bool com_initialised_ = false;
  // Whether a web view runtime was usable when the loop was created.
  bool runtime_available_ = false;
  // Tasks from any thread reach the loop through a message-only window: a message to a
  // window is dispatched by every message loop of the thread, the modal ones of a window
  // drag or a dialog included, where a thread's own messages would be lost. One message
  // at a time wakes the loop, however many tasks wait: a thread's queue holds at most
  // 10,000 messages, and the web view posts to it too.
  HWND tasks_window_ = nullptr;
  std::mutex tasks_mutex_;
  std::deque<std::function<void()>> tasks_;
  bool wake_pending_ = false;  // a wake-up is on its way to the loop
  int exit_status_ = 0;
  bool quit_requested_ = false;
  std::vector<std::weak_ptr<NativeWindow>> windows_;
  std::function<void()> session_end_;
};

}  // namespace ravelin

// The Windows channel: the lock is the named mutex "<id>-sim"; the first instance keeps
// a hidden window of class "<id>-sic" titled "<id>-siw", to which a later launch sends
// its payload with WM_COPYDATA. Messages to that window are dispatched by the main
// thread's message loop, so hand-offs arrive on the loop thread.

#include <windows.h>

#include <chrono>
#include <string>

#include "port/instance_channel.hpp"
#include "platform/win32/system_error.hpp"

namespace ravelin {
namespace {

// The longest hand-off taken. A launch's command line and its working directory hold at
// most 32,767 UTF-16 units each, about 200 KiB together as UTF-8 at worst: a longer
// message is no hand-off, and is refused before anything of it is read.
constexpr DWORD largest_handoff = DWORD{1} << 20;

LRESULT CALLBACK handoff_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  using Receiver = InstanceChannel::Receiver;
  switch (message) {
    case WM_CREATE:
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
      return 0;
    case WM_DESTROY:
      delete reinterpret_cast<Receiver*>(SetWindowLongPtrW(window, GWLP_USERDATA, 0));
      return 0;
    case WM_COPYDATA: {
      const auto& data = *reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      auto* receiver = reinterpret_cast<Receiver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (data.dwData == HANDOFF_DATA_KIND && data.cbData > largest_handoff) return 0;
      // A message of another kind is acknowledged and ignored.
      if (data.dwData == HANDOFF_DATA_KIND && receiver && *receiver)
        (*receiver)(std::string_view(static_cast<const char*>(data.lpData), data.lpData ? data.cbData : 0));
      return 1;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// A launch started together with the first one (a double click) may find the lock
// taken before the first has made its hand-off window: it looks again for a while
// before it runs on its own.
constexpr auto handoff_window_search = std::chrono::seconds(2);
constexpr DWORD search_interval_ms = 20;

HWND find_handoff_window(const std::wstring& class_name, const std::wstring& title) {
  const auto until = std::chrono::steady_clock::now() + handoff_window_search;
  for (;;) {
    if (HWND found = FindWindowW(class_name.c_str(), title.c_str())) return found;
    if (std::chrono::steady_clock::now() >= until) return nullptr;
    Sleep(search_interval_ms);
  }
}

class NativeInstanceChannel final : public InstanceChannel {
 public:
  explicit NativeInstanceChannel(std::chrono::milliseconds wait) : wait_(wait) {}
  ~NativeInstanceChannel() override {
    stop_answering();
    if (!lock_) return;
    if (owner_) ReleaseMutex(lock_);
    CloseHandle(lock_);
  }

  InstanceRole acquire(const std::string& identifier, std::string_view payload, Receiver receiver) override;
  void stop_answering() override;

 private:
  std::chrono::milliseconds wait_;
  HANDLE lock_ = nullptr;
  bool owner_ = false;  // the first instance owns the lock; the others only hold a handle
  HWND window_ = nullptr;
};

InstanceRole NativeInstanceChannel::acquire(const std::string& identifier, std::string_view payload,
                                           Receiver receiver) {
  const std::wstring lock_name = widen(identifier + "-sim");
  const std::wstring class_name = widen(identifier + "-sic");
  const std::wstring title = widen(identifier + "-siw");
  HMODULE program = GetModuleHandleW(nullptr);

  lock_ = CreateMutexW(nullptr, TRUE, lock_name.c_str());
  owner_ = GetLastError() != ERROR_ALREADY_EXISTS;
  if (owner_) {
    // A lock that could not be made at all counts as a first start too.
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = handoff_procedure;
    c.hInstance = program;
    c.lpszClassName = class_name.c_str();
    RegisterClassExW(&c);  // a failure shows as the window's below
    // Never seen: no size, layered and drawn by nobody, lets the mouse through, never
    // activates, no taskbar button.
    window_ = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TRANSPARENT | WS_EX_LAYERED | WS_EX_TOOLWINDOW,
                              class_name.c_str(), title.c_str(), 0, 0, 0, 0, 0, nullptr, nullptr, program,
                              new Receiver(std::move(receiver)));
    if (window_) SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    return InstanceRole::first;
  }

  HWND running = find_handoff_window(class_name, title);
  // Without a hand-off window this process runs on its own; the handle it got stays
  // open as long as the channel (until the process ends), and it owns nothing.
  if (!running) return InstanceRole::independent;
  // The running instance brings its window to the front while it handles the message;
  // the system lets it only if this launch, which the user just started, passes the
  // foreground on.
  DWORD running_process = 0;
  if (GetWindowThreadProcessId(running, &running_process)) AllowSetForegroundWindow(running_process);
  COPYDATASTRUCT data{HANDOFF_DATA_KIND, static_cast<DWORD>(payload.size()), const_cast<char*>(payload.data())};
  DWORD_PTR answer = 0;
  // A hung instance would hold a plain SendMessageW for ever: the wait is bounded, and
  // a hung or slow instance has been asked all the same. One whose window went away
  // meanwhile is ending and took nothing.
  if (!SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                           static_cast<UINT>(wait_.count()), &answer) &&
      GetLastError() == ERROR_INVALID_WINDOW_HANDLE)
    return InstanceRole::independent;
  return InstanceRole::handed_off;
}

void NativeInstanceChannel::stop_answering() {
  // The lock stays: later launches find no window and run on their own.
  if (window_) DestroyWindow(std::exchange(window_, nullptr));
}

}  // namespace

std::unique_ptr<InstanceChannel> make_instance_channel(std::chrono::milliseconds wait) {
  return std::make_unique<NativeInstanceChannel>(wait);
}

std::string current_directory() {
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return {};
  std::wstring folder(length, L'\0');
  const DWORD written = GetCurrentDirectoryW(length, folder.data());
  if (written == 0 || written >= length) return {};
  folder.resize(written);
  // A folder name that is not valid UTF-16 comes out as bytes that the payload's
  // encoder sends as an empty working directory.
  return narrow(folder.c_str());
}

}  // namespace ravelin

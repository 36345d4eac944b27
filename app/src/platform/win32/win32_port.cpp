#include "platform/win32/win32_port.hpp"

#include <bcrypt.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <iostream>
#include <limits>
#include <utility>

#include "config/identity.hpp"
#include "platform/win32/displays.hpp"
#include "platform/win32/pictures.hpp"
#include "platform/win32/reveal.hpp"
#include "platform/win32/runtime_discovery.hpp"
#include "platform/win32/tray.hpp"
#include "platform/win32/system_error.hpp"
#include "platform/win32/native_window.hpp"
#include "webview/data_folder.hpp"
#include "webview/environment.hpp"

namespace ravelin {
namespace {

constexpr wchar_t tasks_class[] = L"ravelin-tasks";
constexpr UINT run_task_message = WM_APP + 1;
// A wake-up the loop thread could not post comes by this timer: timers take no room in
// the queue.
constexpr UINT_PTR wake_timer = 1;
constexpr UINT wake_retry_ms = 10;
// Another thread tries again for about two seconds, while the loop makes room.
constexpr int wake_attempts = 200;
// The tasks run per wake-up, so that input and painting get their turn in between.
constexpr int tasks_per_wake_up = 100;

struct FolderSource {
  KnownFolder folder;
  const KNOWNFOLDERID& id;
};

const FolderSource folder_sources[] = {
    {KnownFolder::roaming_data, FOLDERID_RoamingAppData},
    {KnownFolder::local_data, FOLDERID_LocalAppData},
    {KnownFolder::home, FOLDERID_Profile},
    {KnownFolder::desktop, FOLDERID_Desktop},
    {KnownFolder::documents, FOLDERID_Documents},
    {KnownFolder::downloads, FOLDERID_Downloads},
    {KnownFolder::music, FOLDERID_Music},
    {KnownFolder::pictures, FOLDERID_Pictures},
    {KnownFolder::videos, FOLDERID_Videos},
    {KnownFolder::public_share, FOLDERID_Public},
    {KnownFolder::templates, FOLDERID_Templates},
    {KnownFolder::fonts, FOLDERID_Fonts},
};

// The system's random source: ProcessPrng where bcryptprimitives.dll has it (Windows 10
// on), else BCryptGenRandom with the preferred generator.
Status system_random(std::span<std::uint8_t> out) {
  using ProcessPrng = BOOL(WINAPI*)(PBYTE, SIZE_T);
  static const auto process_prng = [] {
    HMODULE module = LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module ? reinterpret_cast<ProcessPrng>(reinterpret_cast<void*>(GetProcAddress(module, "ProcessPrng")))
                  : nullptr;
  }();
  if (process_prng) {
    process_prng(out.data(), out.size());  // documented never to fail
    return {};
  }
  while (!out.empty()) {
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(out.size(), std::numeric_limits<ULONG>::max()));
    const NTSTATUS status = BCryptGenRandom(nullptr, out.data(), chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) return std::unexpected(system_error("BCryptGenRandom failed", static_cast<DWORD>(status)));
    out = out.subspan(chunk);
  }
  return {};
}

}  // namespace

Win32Port::Win32Port() : loop_thread_(std::this_thread::get_id()) {}

Win32Port::~Win32Port() {
  if (tasks_window_) DestroyWindow(tasks_window_);
  if (com_initialised_) CoUninitialize();
}

Status Win32Port::init_loop() {
  loop_thread_ = std::this_thread::get_id();
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(com)) return std::unexpected(hresult_error("cannot set up COM on the main thread", com));
  com_initialised_ = true;

  WNDCLASSEXW c{};
  c.cbSize = sizeof c;
  c.lpfnWndProc = &Win32Port::procedure;
  c.hInstance = GetModuleHandleW(nullptr);
  c.lpszClassName = tasks_class;
  RegisterClassExW(&c);  // fails harmlessly when a second port registers it again
  tasks_window_ = CreateWindowExW(0, tasks_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
  if (!tasks_window_) return std::unexpected(last_error("cannot create the event loop's window"));
  SetWindowLongPtrW(tasks_window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

  // The current folder is no place to load a library from.
  SetDllDirectoryW(L"");
  // Whether a web view runtime is there is asked once, now; it is never started here,
  // so a launch that hands off to the running instance ends without it.
  runtime_available_ = available_runtime_version().has_value();
  return {};
}

Result<int> Win32Port::run_loop(std::function<void()> on_ready) {
  if (quit_requested_) return exit_status_;
  // The taskbar groups the windows with the installer's shortcut, which carries the
  // identifier, however the program was started: set before any window shows.
  SetCurrentProcessExplicitAppUserModelID(widen(identity::identifier).c_str());
  post(std::move(on_ready));
  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return std::unexpected(last_error("cannot read the window messages"));
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return exit_status_;
}

void Win32Port::quit_loop(int status) {
  if (!on_loop_thread()) {
    post([this, status] { quit_loop(status); });
    return;
  }
  exit_status_ = status;
  quit_requested_ = true;
  PostQuitMessage(status);
}

void Win32Port::post(std::function<void()> task) {
  bool wake = false;
  {
    std::lock_guard lock(tasks_mutex_);
    tasks_.push_back(std::move(task));
    wake = !std::exchange(wake_pending_, true);
  }
  if (wake) wake_loop();
}

// A wake-up that cannot be posted (the thread's queue is full) is reported, and its tasks
// keep their place: the loop thread has a timer wake it instead; another thread tries
// again while the loop empties its queue, and when that fails too, the next task posted
// wakes the loop.
void Win32Port::wake_loop() {
  if (PostMessageW(tasks_window_, run_task_message, 0, 0)) return;
  std::cerr << last_error("cannot wake the event loop").message << "\n";
  bool woken = false;
  if (on_loop_thread()) {
    woken = SetTimer(tasks_window_, wake_timer, wake_retry_ms, nullptr) != 0;
  } else {
    for (int attempt = 0; attempt < wake_attempts && !woken; ++attempt) {
      Sleep(wake_retry_ms);
      woken = PostMessageW(tasks_window_, run_task_message, 0, 0);
    }
  }
  if (woken) return;
  std::cerr << last_error("cannot wake the event loop").message << "\n";
  std::lock_guard lock(tasks_mutex_);
  wake_pending_ = false;
}

void Win32Port::run_tasks() {
  KillTimer(tasks_window_, wake_timer);
  // Tasks posted from here on need a wake-up of their own: one of them may run a modal
  // loop that waits for another.
  {
    std::lock_guard lock(tasks_mutex_);
    wake_pending_ = false;
  }
  for (int run = 0; run < tasks_per_wake_up; ++run) {
    std::function<void()> task;
    {
      std::lock_guard lock(tasks_mutex_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
  bool wake = false;
  {
    std::lock_guard lock(tasks_mutex_);
    wake = !tasks_.empty() && !std::exchange(wake_pending_, true);
  }
  if (wake) wake_loop();
}

LRESULT CALLBACK Win32Port::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == run_task_message || (message == WM_TIMER && wparam == wake_timer))
    if (auto* self = reinterpret_cast<Win32Port*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      self->run_tasks();
      return 0;
    }
  return DefWindowProcW(window, message, wparam, lparam);
}

bool Win32Port::on_loop_thread() const { return std::this_thread::get_id() == loop_thread_; }

Result<std::shared_ptr<Window>> Win32Port::create_window(const WindowSpec& definition, const WindowIcon& icon,
                                                         WebViewSetup setup) {
  // The data folder is prepared first, even when no runtime will use it. Without a
  // local data folder the runtime chooses its own.
  std::optional<std::filesystem::path> data_folder;
  if (auto local = known_folder(KnownFolder::local_data)) {
    RAVELIN_TRY_SET(data_folder, prepare_webview_folder(*local, setup.data_folder));
  }
  if (!runtime_available_) {
    show_missing_runtime_dialog();
    return fail(std::string(missing_runtime_error));
  }

  RAVELIN_TRY_SET(const auto origin, window_origin(origin_, definition.secure_local_scheme));
  RAVELIN_TRY_SET(auto window, NativeWindow::create(definition, icon, [this] {
                    if (session_end_) session_end_();
                  }));
  const std::string start_url = setup.start_url;
  RAVELIN_TRY_SET(auto web_view,
                  WebViewHost::create(window->handle(), definition, data_folder, origin, std::move(setup),
                                      [this](std::function<void()> task) { post(std::move(task)); }));
  web_view->navigate(start_url);
  window->host(std::move(web_view));
  windows_.push_back(window);
  return std::shared_ptr<Window>(window);
}

Result<std::vector<Display>> Win32Port::displays() const { return all_displays(); }

Result<Point> Win32Port::cursor_position() const {
  POINT p{};
  if (!GetCursorPos(&p)) return std::unexpected(last_error("cannot read the cursor's position"));
  return Point{p.x, p.y};
}

std::optional<std::filesystem::path> Win32Port::known_folder(KnownFolder folder) const {
  // WebView2 keeps its caches in its profile; what else would be cached goes to the
  // user's temporary folder, which the system may clean.
  if (folder == KnownFolder::program) {
    const auto file = program_file();
    return file ? std::optional(file->parent_path()) : std::nullopt;
  }
  if (folder == KnownFolder::cache || folder == KnownFolder::temp) {
    wchar_t path[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, path);
    if (length == 0 || length > MAX_PATH) return std::nullopt;
    return std::filesystem::path(path, path + length);
  }
  for (const auto& source : folder_sources) {
    if (source.folder != folder) continue;
    PWSTR path = nullptr;
    std::optional<std::filesystem::path> result;
    if (SUCCEEDED(SHGetKnownFolderPath(source.id, KF_FLAG_DEFAULT, nullptr, &path))) result = std::filesystem::path(path);
    CoTaskMemFree(path);
    return result;
  }
  return std::nullopt;
}

Status Win32Port::open_with_system(const std::string& uri) {
  // The shell's handlers may use COM; a worker thread sets it up for itself.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring file = widen(uri);
  // The address's default action (no verb, no flags), in a normal window; the handler's
  // process is not kept. A failure is the system's own text and number.
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  Status opened;
  if (!ShellExecuteExW(&info)) {
    const DWORD error = GetLastError();
    opened = fail(os_error(system_message(error), error));
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return opened;
}

// Called on a pool worker.
Status Win32Port::reveal_in_folder(const std::filesystem::path& item) { return reveal_with_file_manager(item); }

Result<Image> Win32Port::decode_image(std::span<const std::uint8_t> bytes) const { return decode_picture(bytes); }

Result<std::unique_ptr<TrayIcon>> Win32Port::create_tray_icon(const std::string& id, TrayHandlers handlers) {
  return make_tray_icon(id, std::move(handlers));
}

Status Win32Port::random_bytes(std::span<std::uint8_t> out) { return system_random(out); }

void Win32Port::cleanup_before_exit() {
  // Normally the last window is gone by now; one still open is closed with its web view.
  for (auto& weak : windows_)
    if (auto window = weak.lock()) window->close_quietly();
  windows_.clear();
}

}  // namespace ravelin

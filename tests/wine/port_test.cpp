// What the Win32 backend does beyond the contract suite that every backend keeps
// (tests/contract): posted tasks inside a modal loop, woken once for many, and when the
// loop's queue is full, the window's place and icon, the
// private origin's answers when the shell fails to make one, files past MAX_PATH, and
// the instance channel.
// The tests' stand-in runtime is registered while they run.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "port/instance_channel.hpp"
#include "port/read_file.hpp"
#include "port/replace_file.hpp"
#include "platform/win32/win32_port.hpp"
#include "platform/win32/native_window.hpp"
#include "webview/data_folder.hpp"

extern "C" BOOL(WINAPI* __imp_PostMessageW)(HWND, UINT, WPARAM, LPARAM);

namespace ravelin {
namespace {

TEST(Win32PortLoop, TasksPostedFromWorkersRunInsideAModalLoop) {
  Win32Port port;
  ASSERT_TRUE(port.init_loop());
  bool ran = false, timed_out = false;
  const auto status = port.run_loop([&] {
    std::thread([&] { port.post([&] { ran = true; }); }).detach();
    // A modal loop (a window drag, a dialog) dispatches window messages and drops the
    // thread's own; a timer message ends this one if the task never comes.
    const UINT_PTR timer = SetTimer(nullptr, 0, 5000, nullptr);
    MSG message;
    while (!ran && GetMessageW(&message, nullptr, 0, 0)) {
      if (message.message == WM_TIMER && message.wParam == timer) {
        timed_out = true;
        break;
      }
      DispatchMessageW(&message);
    }
    KillTimer(nullptr, timer);
    port.quit_loop(0);
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(timed_out);
}

// Stands in for PostMessageW in this program's import table while it lives: counts the
// posts to the loop's tasks window and fails the next `failing` of them as a thread's
// full message queue does (Wine's queues have no limit).
class TasksWindowPosts {
 public:
  TasksWindowPosts() {
    real_ = __imp_PostMessageW;
    patch(&post);
  }
  ~TasksWindowPosts() { patch(real_); }
  static inline std::atomic<int> count{0}, failing{0};

 private:
  using Function = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
  static void patch(Function function) {
    DWORD was = 0;
    VirtualProtect(&__imp_PostMessageW, sizeof function, PAGE_READWRITE, &was);
    __imp_PostMessageW = function;
    VirtualProtect(&__imp_PostMessageW, sizeof function, was, &was);
  }
  static BOOL WINAPI post(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    wchar_t name[32] = {};
    if (GetClassNameW(window, name, 32) && std::wstring(name) == L"ravelin-tasks") {
      ++count;
      if (failing > 0) {
        --failing;
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
      }
    }
    return real_(window, message, wparam, lparam);
  }
  static inline Function real_ = nullptr;
};

TEST(Win32PortLoop, ManyTasksPostedTogetherWakeTheLoopOnceAndRunInOrder) {
  Win32Port port;
  ASSERT_TRUE(port.init_loop());
  TasksWindowPosts posts;
  std::vector<int> ran;
  int wake_ups = -1;
  const auto status = port.run_loop([&] {
    posts.count = 0;
    std::thread([&] {
      for (int i = 0; i < 20000; ++i) port.post([&, i] { ran.push_back(i); });
    }).join();
    wake_ups = posts.count;
    port.post([&] { port.quit_loop(0); });
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(wake_ups, 1);
  ASSERT_EQ(ran.size(), 20000u);
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(ran[i], i);
}

TEST(Win32PortLoop, AWakeUpThatCannotBePostedIsReportedAndItsTasksStillRun) {
  Win32Port port;
  ASSERT_TRUE(port.init_loop());
  TasksWindowPosts posts;
  std::vector<std::string> ran;
  // Ends a loop whose tasks never came.
  std::atomic<bool> done = false;
  std::thread watchdog([&, loop = GetCurrentThreadId()] {
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!done) PostThreadMessageW(loop, WM_QUIT, 0, 0);
  });
  // A post on the loop thread outside the loop's tasks: from a timer's procedure.
  static std::function<void()> on_tick;
  on_tick = [&] {
    posts.failing = 1;
    port.post([&] {
      ran.push_back("posted on the loop");
      port.quit_loop(0);
    });
  };
  testing::internal::CaptureStderr();
  const auto status = port.run_loop([&] {
    posts.failing = 1;
    std::thread([&] {
      port.post([&] {
        ran.push_back("posted by a worker");
        SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR timer, DWORD) {
          KillTimer(nullptr, timer);
          on_tick();
        });
      });
    }).join();
  });
  const std::string errors = testing::internal::GetCapturedStderr();
  done = true;
  watchdog.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"posted by a worker", "posted on the loop"}));
  const std::string error = "cannot wake the event loop: ";
  const auto first = errors.find(error);
  ASSERT_NE(first, std::string::npos) << errors;
  EXPECT_NE(errors.find(error, first + 1), std::string::npos) << errors;
  EXPECT_NE(errors.find("(os error 1816)"), std::string::npos) << errors;
}

TEST(NativeWindow, OpensHiddenWithItsIconCentredOnThePrimaryWorkAreaAroundItsFrame) {
  Win32Port port;
  ASSERT_TRUE(port.init_loop());
  WindowSpec definition;
  definition.label = "main";
  definition.title = "Ravelin test";
  definition.inner_width = 320;
  definition.inner_height = 240;
  definition.centred = true;
  auto created = port.create_window(definition, WindowIcon{},
                                    WebViewSetup{"http://ravelin.localhost/index.html", "com.example.ravelin-test", {}, {}, {}});
  ASSERT_TRUE(created) << created.error().message;
  auto window = std::dynamic_pointer_cast<NativeWindow>(*created);

  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor));
  RECT frame{0, 0, 0, 0};
  ASSERT_TRUE(AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0));
  const RECT& work = monitor.rcWork;
  // The whole frame's width, and only the part above the content in the height.
  const Point centred{work.left + (work.right - work.left - (320 + frame.right - frame.left)) / 2,
                      work.top + (work.bottom - work.top - (240 - frame.top)) / 2};

  EXPECT_FALSE(window->is_visible().value_or(true));
  EXPECT_EQ(window->inner_size().value_or(Size{}), (Size{320, 240}));
  EXPECT_EQ(window->outer_position().value_or(Point{}), centred);
  EXPECT_EQ(window->outer_size().value_or(Size{}),
            (Size{static_cast<std::uint32_t>(320 + frame.right - frame.left),
                  static_cast<std::uint32_t>(240 + frame.bottom - frame.top)}));
  EXPECT_TRUE(SendMessageW(window->handle(), WM_GETICON, ICON_BIG, 0)) << "no window icon";
}

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Win32WebTraffic, ARequestWhoseResponderIsLetGoOffTheLoopIsAnsweredWith500OnTheLoop) {
  // The stand-in runtime logs to, and raises what, the files named before it loads.
  const auto folder = std::filesystem::temp_directory_path() / ("ravelin-traffic-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  const auto log = folder / "webview2.log", drive = folder / "drive.txt";
  std::filesystem::remove(log);
  std::ofstream(drive) << "resource http://ravelin.localhost/dropped\n";
  SetEnvironmentVariableW(L"RAVELIN_WEBVIEW2_LOG", log.c_str());
  SetEnvironmentVariableW(L"RAVELIN_WEBVIEW2_DRIVE", drive.c_str());

  Win32Port port;
  ASSERT_TRUE(port.init_loop());
  WindowSpec definition;
  definition.label = "main";
  definition.title = "Ravelin test";
  WebViewSetup setup{"http://ravelin.localhost/index.html", "com.example.ravelin-test", {}, {}, {}};
  // What makes the answer fails on its own thread, after the request was handed over, and
  // lets the responder go there uncalled.
  std::thread maker;
  setup.on_origin_request = [&maker](std::string, OriginResponder respond) {
    maker = std::thread([respond = std::move(respond)] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
  };
  std::thread watch;
  Result<std::shared_ptr<Window>> created;
  const auto status = port.run_loop([&] {
    created = port.create_window(definition, WindowIcon{}, std::move(setup));
    ASSERT_TRUE(created) << created.error().message;
    watch = std::thread([&] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (read_text(log).find("WebResourceResponse ") == std::string::npos && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      port.quit_loop(0);
    });
  });
  watch.join();
  maker.join();
  port.cleanup_before_exit();
  EXPECT_EQ(status, 0);

  std::istringstream lines(read_text(log));
  std::optional<nlohmann::json> answer;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.find("off the web view's thread"), std::string::npos) << line;
    EXPECT_EQ(line.find("released without"), std::string::npos) << line;
    if (line.starts_with("WebResourceResponse ")) answer = nlohmann::json::parse(line.substr(20));
  }
  ASSERT_TRUE(answer) << "the request was never answered: " << read_text(log);
  EXPECT_EQ((*answer)["status"], 500);
  EXPECT_EQ((*answer)["on_web_view_thread"], true);
  const std::string body = (*answer)["body"];
  std::string text;
  for (std::size_t i = 0; i + 1 < body.size(); i += 2) text += static_cast<char>(std::stoi(body.substr(i, 2), nullptr, 16));
  EXPECT_EQ(text, "no answer was made for the request");
}

// The user's folders may lie deeper than MAX_PATH (260 characters): the program's own
// file calls take such paths as they are. (Wine sets no such limit; Windows takes them
// from programs that declare long-path awareness, as ravelin.exe's manifest does.)
TEST(Win32Files, TheProgramsFilesAndFoldersPastMaxPath) {
  const auto root = std::filesystem::temp_directory_path() / ("ravelin-long-" + std::to_string(GetCurrentProcessId()));
  const auto deep = root / std::string(120, 'a') / std::string(120, 'b');
  ASSERT_GT(deep.native().size(), std::size_t{MAX_PATH});
  ASSERT_TRUE(prepare_webview_folder(deep, "com.example.ravelin"));
  EXPECT_TRUE(std::filesystem::is_directory(deep / "com.example.ravelin"));
  const auto file = deep / ".window-state.json";
  ASSERT_TRUE(replace_file(file, "{}"));
  ASSERT_TRUE(replace_file(file, "{\"main\": {}}"));
  EXPECT_EQ(read_regular_file(file, 100).value_or("unread"), "{\"main\": {}}");
  // (The C runtime's remove_all stops at MAX_PATH under Wine: removed by the system's calls.)
  DeleteFileW(file.c_str());
  RemoveDirectoryW((deep / "com.example.ravelin").c_str());
  for (auto folder = deep; folder != root.parent_path(); folder = folder.parent_path()) RemoveDirectoryW(folder.c_str());
  EXPECT_FALSE(std::filesystem::exists(root));
}

TEST(NativeInstanceChannel, HandsThePayloadToTheRunningInstanceUntilItCloses) {
  const std::string id = "com.example.ravelin-channel-test";
  std::vector<std::string> received;
  auto first = make_instance_channel();
  ASSERT_EQ(first->acquire(id, "unused", [&](std::string_view p) { received.emplace_back(p); }), InstanceRole::first);

  const std::string payload("C:\\work|app.exe|--flag\0", 23);
  EXPECT_EQ(make_instance_channel()->acquire(id, payload, {}), InstanceRole::handed_off);
  EXPECT_EQ(received, std::vector<std::string>{payload});

  // A message of another kind is acknowledged and ignored.
  HWND window = FindWindowW(L"com.example.ravelin-channel-test-sic", L"com.example.ravelin-channel-test-siw");
  ASSERT_TRUE(window);
  char other[] = "x";
  COPYDATASTRUCT data{7, sizeof other, other};
  EXPECT_EQ(SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1);
  EXPECT_EQ(received.size(), 1u);

  // A channel that stops answering keeps the lock: later launches run on their own
  // until it is gone.
  first->stop_answering();
  first->stop_answering();
  EXPECT_FALSE(FindWindowW(L"com.example.ravelin-channel-test-sic", nullptr));
  EXPECT_EQ(make_instance_channel()->acquire(id, payload, {}), InstanceRole::independent);
  first.reset();
  EXPECT_EQ(make_instance_channel()->acquire(id, payload, {}), InstanceRole::first);
}

TEST(NativeInstanceChannel, APayloadOverOneMebibyteIsRefusedUnread) {
  const std::string id = "com.example.ravelin-bound-test";
  std::vector<std::size_t> received;
  auto first = make_instance_channel();
  ASSERT_EQ(first->acquire(id, "unused", [&](std::string_view p) { received.push_back(p.size()); }), InstanceRole::first);
  HWND window = FindWindowW(L"com.example.ravelin-bound-test-sic", L"com.example.ravelin-bound-test-siw");
  ASSERT_TRUE(window);
  std::string payload((std::size_t{1} << 20) + 1, '|');
  // (bytes sent, the receiver's answer)
  const std::pair<std::size_t, LRESULT> cases[] = {{payload.size() - 1, 1}, {payload.size(), 0}};
  for (const auto& [size, answer] : cases) {
    COPYDATASTRUCT data{HANDOFF_DATA_KIND, static_cast<DWORD>(size), payload.data()};
    EXPECT_EQ(SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), answer) << size;
  }
  EXPECT_EQ(received, std::vector<std::size_t>{payload.size() - 1});
}

TEST(NativeInstanceChannel, ALaunchThatFindsTheLockBeforeTheHandOffWindowWaitsForTheWindow) {
  const std::wstring id = L"com.example.ravelin-late-window-test";
  const std::wstring class_name = id + L"-sic", title = id + L"-siw";
  HANDLE held = CreateMutexW(nullptr, TRUE, (id + L"-sim").c_str());
  ASSERT_TRUE(held);
  // The first instance: it holds the lock and makes its hand-off window a moment later,
  // on a thread of its own that answers one hand-off.
  std::atomic<DWORD> listening = 0;  // the thread's id, once its queue is there
  std::atomic<bool> handed = false;
  std::thread first([&] {
    MSG message{};
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, for the quit below
    listening = GetCurrentThreadId();
    Sleep(500);
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = class_name.c_str();
    c.lpfnWndProc = [](HWND window, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
      if (message != WM_COPYDATA) return DefWindowProcW(window, message, wparam, lparam);
      PostQuitMessage(0);
      return 1;
    };
    RegisterClassExW(&c);
    HWND window = CreateWindowExW(0, class_name.c_str(), title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    while (window && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    handed = message.message == WM_QUIT && message.wParam == 0;
    DestroyWindow(window);
  });
  while (!listening) Sleep(1);
  EXPECT_EQ(make_instance_channel()->acquire("com.example.ravelin-late-window-test", "payload", {}),
            InstanceRole::handed_off);
  // A launch that ran on its own leaves the thread waiting.
  PostThreadMessageW(listening, WM_QUIT, 1, 0);
  first.join();
  EXPECT_TRUE(handed);
  CloseHandle(held);
}

TEST(NativeInstanceChannel, ALockWithoutAHandOffWindowLeavesAnIndependentInstance) {
  const std::string id = "com.example.ravelin-independent-test";
  HANDLE held = CreateMutexW(nullptr, TRUE, L"com.example.ravelin-independent-test-sim");
  ASSERT_TRUE(held);
  EXPECT_EQ(make_instance_channel()->acquire(id, "payload", {}), InstanceRole::independent);
  CloseHandle(held);
}

}  // namespace
}  // namespace ravelin

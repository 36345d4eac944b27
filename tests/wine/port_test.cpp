// What the Win32 backend does beyond the contract suite that every backend keeps
// (tests/contract): posted tasks inside a modal loop, the window's place and icon, and
// the instance channel. The tests' stand-in runtime is registered while they run.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/instance_channel.hpp"
#include "platform/win32/win32_port.hpp"
#include "platform/win32/win32_window.hpp"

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

TEST(Win32Window, OpensHiddenWithItsIconCentredOnThePrimaryWorkAreaAroundItsFrame) {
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
  auto window = std::dynamic_pointer_cast<Win32Window>(*created);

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

TEST(Win32InstanceChannel, HandsThePayloadToTheRunningInstanceUntilItCloses) {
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

TEST(Win32InstanceChannel, ALaunchThatFindsTheLockBeforeTheHandOffWindowWaitsForTheWindow) {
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

TEST(Win32InstanceChannel, ALockWithoutAHandOffWindowLeavesAnIndependentInstance) {
  const std::string id = "com.example.ravelin-independent-test";
  HANDLE held = CreateMutexW(nullptr, TRUE, L"com.example.ravelin-independent-test-sim");
  ASSERT_TRUE(held);
  EXPECT_EQ(make_instance_channel()->acquire(id, "payload", {}), InstanceRole::independent);
  CloseHandle(held);
}

}  // namespace
}  // namespace ravelin

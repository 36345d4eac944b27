// The Win32 port and window under Wine: the loop and its posts, the window's placement,
// limits, notifications and states, displays, folders, random bytes and the instance
// channel. WebView2Loader.dll beside the test is the tests' stand-in.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/instance_channel.hpp"
#include "platform/win32/win32_port.hpp"
#include "platform/win32/win32_window.hpp"

namespace ravelin {
namespace {

// Runs the thread's messages until done() holds or the limit passes.
bool pump_until(const std::function<bool()>& done, DWORD limit_ms = 5000) {
  const DWORD until = GetTickCount() + limit_ms;
  while (!done() && GetTickCount() < until) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(5);
  }
  return done();
}

TEST(Win32PortLoop, RunsReadyThenTasksPostedFromAnyThreadAndEndsWithTheQuitStatus) {
  Win32Port port;
  ASSERT_TRUE(port.init_loop());
  std::vector<std::string> order;
  std::thread worker;
  const int status = port.run_loop([&] {
    order.push_back("ready");
    port.post([&] { order.push_back("posted on the loop"); });
    order.push_back("ready done");
    worker = std::thread([&] {
      port.post([&] {
        order.push_back(port.on_loop_thread() ? "posted from a worker, run on the loop" : "wrong thread");
        port.quit_loop(7);
      });
    });
  });
  worker.join();
  EXPECT_EQ(status, 7);
  EXPECT_EQ(order, (std::vector<std::string>{"ready", "ready done", "posted on the loop",
                                             "posted from a worker, run on the loop"}));
}

TEST(Win32PortLoop, TasksPostedFromWorkersRunInsideAModalLoop) {
  Win32Port port;
  ASSERT_TRUE(port.init_loop());
  bool ran = false, timed_out = false;
  const int status = port.run_loop([&] {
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

class Win32WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(port.init_loop());
    auto created = port.create_window(definition(), WindowIcon{}, WebViewSetup{"http://ravelin.localhost/index.html",
                                                                               "com.example.ravelin-test", {}, {}, {}});
    ASSERT_TRUE(created) << created.error().message;
    window = std::dynamic_pointer_cast<Win32Window>(*created);
    window->add_listener([this](const WindowEvent& e) { events.push_back(e); });
  }

  // 320 x 240 logical pixels, at least 200 x 150, centred.
  static WindowSpec definition() {
    WindowSpec s;
    s.label = "main";
    s.title = "Ravelin test";
    s.inner_width = 320;
    s.inner_height = 240;
    s.min_inner_width = 200;
    s.min_inner_height = 150;
    s.centred = true;
    return s;
  }

  std::vector<WindowEventKind> kinds() const {
    std::vector<WindowEventKind> out;
    for (const auto& e : events) out.push_back(e.kind);
    return out;
  }

  Win32Port port;
  std::shared_ptr<Win32Window> window;
  std::vector<WindowEvent> events;
};

TEST_F(Win32WindowTest, OpensHiddenWithTheContentSizeCentredOnThePrimaryWorkArea) {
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
  EXPECT_EQ(window->scale_factor().value_or(0), 1.0);
  EXPECT_EQ(window->title().value_or(""), "Ravelin test");
  EXPECT_TRUE(window->is_decorated().value_or(false));
  EXPECT_TRUE(window->is_resizable().value_or(false));
  EXPECT_TRUE(SendMessageW(window->handle(), WM_GETICON, ICON_BIG, 0)) << "no window icon";

  ASSERT_TRUE(window->show());
  EXPECT_TRUE(window->is_visible().value_or(false));
  EXPECT_TRUE(events.empty()) << "showing the window was reported as a move or resize";
}

TEST_F(Win32WindowTest, ReportsRealMovesAndResizesOnceAndKeepsTheMinimumSize) {
  ASSERT_TRUE(window->show());
  const Point start = window->outer_position().value_or(Point{});
  ASSERT_TRUE(window->set_outer_position(start));
  EXPECT_TRUE(events.empty()) << "a move to where the window was is no move";

  ASSERT_TRUE(window->set_outer_position({40, 30}));
  ASSERT_TRUE(window->set_inner_size({500, 400}));
  ASSERT_TRUE(window->set_inner_size({100, 100}));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, WindowEventKind::moved);
  EXPECT_EQ(events[0].position, (Point{40, 30}));
  EXPECT_EQ(events[1].kind, WindowEventKind::resized);
  EXPECT_EQ(events[1].size, (Size{500, 400}));
  EXPECT_EQ(events[2].size, (Size{200, 150})) << "the content area went below its minimum";
  EXPECT_EQ(window->inner_size().value_or(Size{}), (Size{200, 150}));
}

TEST_F(Win32WindowTest, StatesFollowTheCommands) {
  ASSERT_TRUE(window->show());
  ASSERT_TRUE(window->maximize());
  EXPECT_TRUE(window->is_maximized().value_or(false));
  ASSERT_TRUE(window->unmaximize());
  EXPECT_FALSE(window->is_maximized().value_or(true));
  EXPECT_EQ(window->inner_size().value_or(Size{}), (Size{320, 240}));

  ShowWindow(window->handle(), SW_MINIMIZE);
  EXPECT_TRUE(window->is_minimized().value_or(false));
  events.clear();
  ASSERT_TRUE(window->unminimize());
  EXPECT_FALSE(window->is_minimized().value_or(true));
  EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const WindowEvent& e) { return e.kind == WindowEventKind::moved; }))
      << "minimizing and restoring moved the window";

  const Size windowed = window->inner_size().value_or(Size{});
  ASSERT_TRUE(window->set_fullscreen(true));
  EXPECT_TRUE(window->is_fullscreen().value_or(false));
  EXPECT_TRUE(window->is_decorated().value_or(false)) << "full screen is no loss of the decorations";
  ASSERT_TRUE(window->set_fullscreen(false));
  EXPECT_FALSE(window->is_fullscreen().value_or(true));
  EXPECT_EQ(window->inner_size().value_or(Size{}), windowed);

  ASSERT_TRUE(window->set_decorations(false));
  EXPECT_FALSE(window->is_decorated().value_or(true));
  ASSERT_TRUE(window->set_decorations(true));
  EXPECT_TRUE(window->is_decorated().value_or(false));
}

TEST_F(Win32WindowTest, ClosingRaisesCloseRequestedThenDestroyedAndEndsTheWindow) {
  ASSERT_TRUE(window->show());
  events.clear();
  PostMessageW(window->handle(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(pump_until([&] { return !events.empty() && events.back().kind == WindowEventKind::destroyed; }));
  EXPECT_EQ(kinds(), (std::vector{WindowEventKind::close_requested, WindowEventKind::destroyed}));
  EXPECT_FALSE(window->inner_size());
  EXPECT_FALSE(window->maximize());
}

TEST(Win32Port, ReportsTheDisplaysFoldersAndRandomBytesOfTheSystem) {
  Win32Port port;
  ASSERT_TRUE(port.init_loop());

  auto displays = port.displays();
  ASSERT_TRUE(displays) << displays.error().message;
  ASSERT_EQ(displays->size(), 1u);
  const Display& display = displays->front();
  EXPECT_TRUE(display.primary);
  EXPECT_EQ(display.area, (Rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
  EXPECT_EQ(display.scale, 1.0);

  const struct {
    KnownFolder folder;
    std::wstring ends_with;
  } folders[] = {{KnownFolder::roaming_data, L"AppData\\Roaming"}, {KnownFolder::local_data, L"AppData\\Local"}};
  for (const auto& f : folders) {
    const auto path = port.known_folder(f.folder);
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->wstring().ends_with(f.ends_with)) << path->string();
    EXPECT_TRUE(std::filesystem::is_directory(*path)) << path->string();
  }

  std::array<std::uint8_t, 32> first{}, second{};
  ASSERT_TRUE(port.random_bytes(first));
  ASSERT_TRUE(port.random_bytes(second));
  EXPECT_NE(first, second);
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

TEST(Win32InstanceChannel, ALockWithoutAHandOffWindowLeavesAnIndependentInstance) {
  const std::string id = "com.example.ravelin-independent-test";
  HANDLE held = CreateMutexW(nullptr, TRUE, L"com.example.ravelin-independent-test-sim");
  ASSERT_TRUE(held);
  EXPECT_EQ(make_instance_channel()->acquire(id, "payload", {}), InstanceRole::independent);
  CloseHandle(held);
}

}  // namespace
}  // namespace ravelin
